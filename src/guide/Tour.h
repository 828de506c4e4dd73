#pragma once

#include "navigation/Tool.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mirelto {

class Defaults;
class GuideCenter;

// One boxed point of a tour page. `text` carries RichText markers.
struct TourPoint {
    QString icon;
    QString title;
    QString text;
    QStringList code;
    QStringList keys;
    // Title and address of each link button.
    std::vector<std::pair<QString, QString>> links;
};

struct TourPage {
    int id = 0;
    // The picture's name in "Empty/light" and "Empty/dark".
    QString art;
    QString title;
    QString text;
    std::vector<TourPoint> points;
    // A button that ends the tour and opens this tool.
    std::optional<Tool> tool;
    // A button that opens this documentation page.
    std::optional<QString> docs;
    // A button that opens the settings window on this tab.
    std::optional<QString> settingsTab;
};

namespace Tour {

// The six pages of the first-run tour, built anew on every call in the
// interface language, the agent set-up lines with the MCP address set now.
std::vector<TourPage> pages();
// The same in a given interface language.
std::vector<TourPage> pages(const QString& lang);

// Where the agent lines point, asked at each build of the pages. The MCP
// service lives above this folder: the application hands this in before its
// first window; until then the lines name no address.
void setMcpAddress(std::function<QString()> address);

// The agent set-up lines for an MCP endpoint address.
QString claudeLine(const QString& url);
QStringList configLines(const QString& url);

// Marks the tour done so that it no longer opens by itself, and closes it.
void finish(GuideCenter& guide, Defaults& defaults);

inline constexpr const char* doneKey = "guide.tourDone";

} // namespace Tour

} // namespace mirelto
