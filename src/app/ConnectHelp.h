#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

// What the waiting pages say until an app or a web page connects: the
// texts and the setup cards with their exact lines.
namespace ConnectHelp {

struct Card {
    QString icon;
    QColor (*tint)() = nullptr;
    QString title;
    QStringList lines;
};

// The browser kit's single-file build on the npm registry's file server.
QString browserScriptUrl();

// The address the "Any device" card shows for an interface address.
QString shownAddress(const std::optional<QString>& ipv4);

// In place of the title and the listening text when the link could not
// listen: the error the footer shows, and what to do.
QString listenerFailedTitle();
QString listenerFailed(quint16 port, const QString& error);

QString appTitle();
QString appListening(quint16 port);
std::vector<Card> appCards(quint16 port, const QString& address);

QString webTitle();
QString webListening(quint16 port);
QString webNote();
std::vector<Card> webCards();

} // namespace ConnectHelp

} // namespace mirelto
