#pragma once

#include "account/Account.h"
#include "share/ShareItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace mirelto {

struct ShareResult {
    QString id;
    // Link mode only.
    std::optional<QString> link;
    QDateTime expires;
};

// Sending and opening shares with the account's keys, through its transport.
// Both throw to the view that awaits them.
namespace ShareTransfer {

// Refuses, before anything is sealed or sent, an item that no receiver
// could read: a payload past the size limit, too many requests or rules.
Task<ShareResult> send(Account& account, ShareItem item, std::vector<AccountDeviceKey> recipients, bool link,
                       qint64 expiresIn, std::optional<qint64> maxViews, bool requireLogin);
Task<OpenedShare> open(Account& account, QString id, std::optional<QByteArray> key);

// Account::describe(), and the cipher's own text for its failures.
QString describe(std::exception_ptr failure);

} // namespace ShareTransfer

} // namespace mirelto
