#pragma once

#include "api/ApiCollection.h"
#include "api/ApiHistoryEntry.h"
#include "api/ApiResponse.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringMatcher>

#include <optional>
#include <vector>

namespace mirelto {

class ApiClient;

// The rules of the API client's sidebar that hold apart from its widgets:
// what the filter lets through, which collection sections show, the marks
// and pills of the rows, and the texts built for them.
namespace ApiSidebarLogic {

// The case-insensitive form of a text in the user's locale, for
// containment tests. Turkish and Azerbaijani dotted and dotless i follow
// their locale; elsewhere full Unicode case folding applies.
QString fold(const QString& text);

// The filter text exactly as typed (a single space is a filter), with its
// folded form made once.
class Filter {
public:
    Filter() = default;
    explicit Filter(QString query);
    const QString& query() const { return query_; }
    bool empty() const { return query_.isEmpty(); }
    // Whether the folded text holds the filter; always true when empty.
    bool inFolded(const QString& folded) const { return query_.isEmpty() || matcher_.indexIn(folded) >= 0; }
    bool in(const QString& text) const { return inFolded(fold(text)); }
    // Whether every text this filter lets through also passed `wider`: the
    // filter holds all of it (typing on narrows the rows).
    bool narrows(const Filter& wider) const { return !wider.empty() && folded_.contains(wider.folded_); }

private:
    QString query_;
    QString folded_;
    // Set up once for the many texts tested against it.
    QStringMatcher matcher_;
};

// A request passes when the filter is empty or is found in its title, its
// URL or its method.
bool matches(const ApiRequest& request, const Filter& filter);
// A collection's header shows unless a filter is set that none of its
// requests passes and that its name does not contain.
bool sectionShown(bool anyRequestMatches, bool nameMatches, const Filter& filter);
// Rows show under an expanded header, and under every header while a
// filter is set (the stored flag is left alone).
bool rowsShown(bool open, const Filter& filter);

// The send-state mark of a request row.
enum class Mark { none, sending, passed, failed };
Mark mark(const ApiClient& client, const QString& requestId);
// Red for an error, a status above 399 or a failed check; else green.
bool failed(const ApiResponse& response);
QColor resultColor(const ApiResponse& response);

// The collections a saved request can move to: all but the first one that
// holds it, in store order (all when none holds it).
std::vector<const ApiCollection*> moveTargets(const std::vector<ApiCollection>& collections,
                                              const QString& requestId);
// The store's folder with every occurrence of the home folder written "~".
QString storagePath(const QString& folder, const QString& home);
// What the rename field starts with: the draft's stored name (possibly
// empty), a saved request's name or else its title.
QString renameText(const ApiRequest& request, bool draft);
// A collection's name as its header shows it ("Untitled" for none).
QString collectionTitle(const QString& name);

// The status pill of a history row: the status in its colour, "ERR" for an
// error without one, nothing otherwise.
struct StatusPill {
    QString text;
    QColor color;
    bool operator==(const StatusPill&) const = default;
};
std::optional<StatusPill> statusPill(const ApiHistoryEntry& entry);
// "dd.MM HH:mm:ss" in local time.
QString historyTime(const QDateTime& date);
// Whole milliseconds, the fraction dropped: "312 ms".
QString duration(double ms);

// The short label of a method: "DEL" and "OPT" for exactly "DELETE" and
// "OPTIONS", else the method as stored.
QString methodLabel(const QString& method);

// A text made fit for one line of a row: breaks and controls neutralised,
// and a very long text cut in its middle, so that eliding it in the middle
// still shows its true start and end.
QString rowText(const QString& text);

} // namespace ApiSidebarLogic

} // namespace mirelto
