/*
 * Decides what the sidebar shows from the client's requests, collections, responses and history. A
 * typed filter is folded once when it is built, and each text tested against it goes through the
 * same fold(), so both sides compare in one form. The marks and result colours share failed() as
 * their single rule for success. The other functions shorten or tidy values for display and leave
 * what is stored alone.
 */
#include "api/ApiSidebarLogic.h"

#include "api/ApiClient.h"
#include "localisation/L10n.h"
#include "ui/LineText.h"
#include "ui/Theme.h"

#include <QLocale>

namespace mirelto::ApiSidebarLogic {

namespace {

// In these languages "I" pairs with dotless "ı" and "İ" with "i", which locale-independent folding
// does not follow.
bool dottedILocale()
{
    const QLocale::Language l = QLocale().language();
    return l == QLocale::Turkish || l == QLocale::Azerbaijani;
}

} // namespace

QString fold(const QString& text)
{
    if (dottedILocale())
        return QLocale().toLower(text);
    return text.toCaseFolded();
}

// Members are initialised in the order they are declared, so fold() reads the filled `query_` and
// the matcher gets the finished `folded_`. Reordering the declarations would break this.
Filter::Filter(QString query) : query_(std::move(query)), folded_(fold(query_)), matcher_(folded_) {}

bool matches(const ApiRequest& request, const Filter& filter)
{
    if (filter.empty())
        return true;
    return filter.in(request.title()) || filter.in(request.url) || filter.in(request.method);
}

bool sectionShown(bool anyRequestMatches, bool nameMatches, const Filter& filter)
{
    return filter.empty() || anyRequestMatches || nameMatches;
}

bool rowsShown(bool open, const Filter& filter)
{
    return open || !filter.empty();
}

bool failed(const ApiResponse& response)
{
    // A redirect status such as 302 does not fail, and neither does a status of 0 by itself;
    // without an HTTP response it is the error that counts.
    if (response.error || response.status > 399)
        return true;
    return std::any_of(response.checks.begin(), response.checks.end(), [](const ApiCheckResult& c) { return !c.ok; });
}

Mark mark(const ApiClient& client, const QString& requestId)
{
    if (client.sending().contains(requestId))
        return Mark::sending;
    if (const ApiResponse* r = client.response(requestId))
        return failed(*r) ? Mark::failed : Mark::passed;
    return Mark::none;
}

QColor resultColor(const ApiResponse& response)
{
    return failed(response) ? Theme::red() : Theme::green();
}

std::vector<const ApiCollection*> moveTargets(const std::vector<ApiCollection>& collections,
                                              const QString& requestId)
{
    const ApiCollection* own = nullptr;
    for (const ApiCollection& c : collections) {
        if (std::any_of(c.requests.begin(), c.requests.end(), [&](const ApiRequest& r) { return r.id == requestId; })) {
            own = &c;
            break;
        }
    }
    // The pointers refer into `collections`, so they hold only while that vector stays alive and
    // unchanged.
    std::vector<const ApiCollection*> out;
    for (const ApiCollection& c : collections) {
        if (!own || c.id != own->id)
            out.push_back(&c);
    }
    return out;
}

QString storagePath(const QString& folder, const QString& home)
{
    // Replacing an empty home would insert "~" around every character, and replacing "/" would
    // turn each separator into "~".
    if (home.isEmpty() || home == u"/")
        return folder;
    QString out = folder;
    return out.replace(home, QStringLiteral("~"));
}

QString renameText(const ApiRequest& request, bool draft)
{
    if (draft || !request.name.isEmpty())
        return request.name;
    return request.title();
}

QString collectionTitle(const QString& name)
{
    return name.isEmpty() ? L10n::tr("Untitled", "Без названия") : name;
}

std::optional<StatusPill> statusPill(const ApiHistoryEntry& entry)
{
    // The status is tested first, so an entry with both a status and an error shows the number.
    if (entry.status)
        return StatusPill{QString::number(*entry.status), Theme::status(entry.status, *entry.status > 399)};
    if (entry.error)
        return StatusPill{QStringLiteral("ERR"), Theme::red()};
    return std::nullopt;
}

QString historyTime(const QDateTime& date)
{
    return date.toLocalTime().toString(QStringLiteral("dd.MM HH:mm:ss"));
}

QString duration(double ms)
{
    // Dropping the fraction, as a cast does; a value no integer can hold
    // shows as 0 rather than as whatever the cast would make of it.
    const double whole = std::trunc(ms);
    const qint64 n = std::isfinite(whole) && std::abs(whole) < 9e15 ? qint64(whole) : 0;
    return QString::number(n) + QStringLiteral(" ms");
}

QString methodLabel(const QString& method)
{
    if (method == u"DELETE")
        return QStringLiteral("DEL");
    if (method == u"OPTIONS")
        return QStringLiteral("OPT");
    return method;
}

QString rowText(const QString& text)
{
    constexpr qsizetype half = 1000;
    // Up to 2000 UTF-16 units are kept whole. A text of 2500 keeps units 0 to 999 and 1500 to
    // 2499, with an ellipsis for the 500 between.
    if (text.size() <= 2 * half)
        return LineText::plain(text);
    qsizetype head = half;
    // A cut between the halves of a surrogate pair would leave a broken character, so the head
    // gives up its last unit.
    if (text.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = text.size() - half;
    // Likewise the tail skips a low surrogate whose partner was cut off.
    if (text.at(tail).isLowSurrogate())
        ++tail;
    return LineText::plain(QStringView(text).first(head), half) + QChar(0x2026)
        + LineText::plain(QStringView(text).sliced(tail), half);
}

} // namespace mirelto::ApiSidebarLogic
