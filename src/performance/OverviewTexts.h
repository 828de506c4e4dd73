#pragma once

#include "performance/OverviewStats.h"
#include "store/SessionInfo.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace mirelto {

// The texts and colours of the traffic overview page, apart from its widgets.
namespace OverviewTexts {

// One figure tile of the page.
struct Tile {
    QString icon;
    QColor colour;
    QString title;
    QString value;
    QString subtitle;
};

// The right end of the histogram: now, or with a session loaded the latest
// end of its entries (now when it has none), so a session keeps one picture.
QDateTime reference(const std::vector<const NetEntry*>& entries, bool session, const QDateTime& now);
// "Live · since 14:03:07" or "Session · name · since …".
QString header(const OverviewStats& stats, const std::optional<SessionInfo>& session);
std::vector<Tile> tiles(const OverviewStats& stats);
// part × 100 ÷ max(whole, 1), rounded toward zero; finite whatever it is given.
qint64 percent(double part, double whole);
// Truncated toward zero and clamped to the 64-bit range; 0 when not finite.
qint64 whole(double bytes);
QString statusLabel(const QString& key);
QColor statusColour(const QString& key);
QColor down();
QColor up();
// "Started per 2s", "Bytes per 2s", "7 requests".
QString requestsSubtitle(double bucket);
QString bandwidthSubtitle(double bucket);
QString statusSubtitle(const OverviewStats& stats);
// "12 req · 40%".
QString rankDetail(const OverviewRank& rank, double total);
// The path of a URL ("/" without one) and its host (empty without one).
QString pathOf(const QString& url);
QString hostOf(const QString& url);

} // namespace OverviewTexts

} // namespace mirelto
