/*
 * Turns the computed traffic figures into the strings, tile contents and colours the overview
 * shows. The functions keep no state of their own and can be called in any order. Doubles pass
 * through whole or percent before they are printed as numbers, so a huge or non-finite figure
 * still gives a valid integer. The time from reference serves as the right end of the histogram,
 * and the status functions work on the class keys that OverviewStats produces.
 */
#include "performance/OverviewTexts.h"

#include "localisation/L10n.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace mirelto::OverviewTexts {

// Takes the latest end, not the end of the entry that started last: starts at 1000 and 1200 ms
// with durations of 500 and 100 ms end at 1500 and 1300, so the result is 1500.
QDateTime reference(const std::vector<const NetEntry*>& entries, bool session, const QDateTime& now)
{
    // Past this test there is at least one entry, which the dereference of latest below relies on.
    if (!session || entries.empty())
        return now;
    std::optional<double> latest;
    for (const NetEntry* e : entries) {
        // An unset or non-finite duration counts as zero, so the entry ends where it starts. A NaN
        // let through as the first end would stay the latest, since no comparison with it is true.
        const double ms = e->durationMs && std::isfinite(*e->durationMs) ? *e->durationMs : 0;
        const double end = double(e->started.toMSecsSinceEpoch()) + ms;
        if (!latest || end > *latest)
            latest = end;
    }
    // The clamp keeps the cast in range; converting a double beyond the 64-bit range to qint64 is
    // undefined.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(*latest, -9.2e18, 9.2e18)), Qt::UTC);
}

QString header(const OverviewStats& stats, const std::optional<SessionInfo>& session)
{
    QString text = session ? L10n::tr("Session", "Сессия") + QStringLiteral(" \u00B7 ") + session->name
                           : L10n::tr("Live", "Вживую");
    // Without a start time the text ends after the session name or the live label.
    if (stats.started)
        text += QStringLiteral(" \u00B7 ") + L10n::tr("since ", "с ") + Pretty::formatter(false).format(*stats.started);
    return text;
}

// With part 1 and whole 3 this gives 33. A whole of 0 is raised to 1, so 0 of 0 gives 0 instead of
// a division by zero.
qint64 percent(double part, double whole)
{
    const double p = std::trunc(part * 100 / std::max(whole, 1.0));
    return std::isfinite(p) ? qint64(std::clamp(p, -1e15, 1e15)) : 0;
}

// The limit lies a little inside the qint64 range because the largest qint64 rounds up to 2^63 as
// a double, which no longer fits.
qint64 whole(double bytes)
{
    return std::isfinite(bytes) ? qint64(std::clamp(std::trunc(bytes), -9.2e18, 9.2e18)) : 0;
}

std::vector<Tile> tiles(const OverviewStats& s)
{
    const QString pending = QString::number(s.pending);
    const QString finished = QString::number(s.finished);
    // Errors are measured against finished requests, so pending ones do not dilute the share: 3
    // errors among 40 finished give 7, cut down from 7.5.
    const QString share = QString::number(percent(double(s.errors), double(s.finished)));
    const QString domains = QString::number(s.domainCount);
    std::vector<Tile> out;
    out.push_back({Symbols::name("arrow.up.arrow.down"), Theme::accent(), L10n::tr("Requests", "Запросы"),
                   QString::number(s.requests),
                   s.pending < 1 ? L10n::tr("all finished", "все завершены")
                                 : L10n::tr(L10nText::of("{1} in progress", pending), L10nText::of("{1} в процессе", pending))});
    out.push_back({Symbols::name("waveform.path.ecg"), Theme::blue(), L10n::tr("Data transferred", "Передано данных"),
                   Pretty::bytes(whole(s.up + s.down)),
                   QStringLiteral("\u2191 ") + Pretty::bytes(whole(s.up)) + QStringLiteral("  \u2193 ")
                       + Pretty::bytes(whole(s.down))});
    out.push_back({Symbols::name("exclamationmark.triangle"), Theme::red(), L10n::tr("Errors", "Ошибки"),
                   QString::number(s.errors),
                   s.errors == 0 ? L10n::tr("No failed requests", "Нет неудачных запросов")
                                 : L10n::tr(L10nText::of("{1}% of finished", share), L10nText::of("{1}% от завершённых", share))});
    // Value and subtitle both depend on avgMs, so the dash appears together with the text for no
    // finished requests.
    out.push_back({Symbols::name("timer"), Theme::orange(), L10n::tr("Average duration", "Средняя длительность"),
                   s.avgMs ? QString::number(whole(*s.avgMs)) + QStringLiteral(" ms") : QStringLiteral("\u2014"),
                   s.avgMs ? L10n::tr(L10nText::of("{1} finished", finished), L10nText::of("{1} завершено", finished))
                           : L10n::tr("No finished requests", "Нет завершённых запросов")});
    out.push_back({Symbols::name("iphone"), Theme::green(), L10n::tr("Apps", "Приложения"), QString::number(s.appCount),
                   L10n::tr(L10nText::of("{1} domains", domains), L10nText::of("{1} доменов", domains))});
    return out;
}

// A key not listed here, "pending" included, falls through to the last label, so a new status
// class needs its own branch here and in statusColour.
QString statusLabel(const QString& key)
{
    if (key == u"2xx")
        return L10n::tr("2xx Success", "2xx Успех");
    if (key == u"3xx")
        return L10n::tr("3xx Redirect", "3xx Перенаправление");
    if (key == u"4xx")
        return L10n::tr("4xx Client error", "4xx Ошибка клиента");
    if (key == u"5xx")
        return L10n::tr("5xx Server error", "5xx Ошибка сервера");
    if (key == u"failed")
        return L10n::tr("Failed", "Сбой");
    return L10n::tr("In progress", "В процессе");
}

QColor statusColour(const QString& key)
{
    if (key == u"2xx")
        return Theme::green();
    if (key == u"3xx")
        return Theme::teal();
    if (key == u"4xx")
        return Theme::orange();
    if (key == u"5xx")
        return Theme::red();
    if (key == u"failed")
        return QColor(0xEC, 0x48, 0x99);
    return Theme::gray();
}

QColor down()
{
    return Theme::blue();
}

QColor up()
{
    return Theme::purple();
}

// The slot size is cut to whole seconds, so a fraction would not show in the text.
QString requestsSubtitle(double bucket)
{
    const QString n = QString::number(whole(bucket));
    return L10n::tr(L10nText::of("Started per {1}s", n), L10nText::of("Начато за {1} с", n));
}

QString bandwidthSubtitle(double bucket)
{
    const QString n = QString::number(whole(bucket));
    return L10n::tr(L10nText::of("Bytes per {1}s", n), L10nText::of("Байт за {1} с", n));
}

QString statusSubtitle(const OverviewStats& stats)
{
    const QString n = QString::number(stats.requests);
    return L10n::tr(L10nText::of("{1} requests", n), L10nText::of("{1} запросов", n));
}

// The percentage is the share of bytes, not of requests: 400 of 1000 bytes in 12 requests shows 12
// and 40%.
QString rankDetail(const OverviewRank& rank, double total)
{
    return QString::number(rank.count) + QStringLiteral(" req \u00B7 ") + QString::number(percent(rank.bytes, total))
        + u'%';
}

// A URL that strict parsing rejects gives "/", just as one with an empty path does. The query is
// not part of the result.
QString pathOf(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString path = parsed.isValid() ? parsed.path() : QString();
    return path.isEmpty() ? QStringLiteral("/") : path;
}

// Unlike OverviewStats::domainOf, this does not fall back to the whole text when there is no host.
QString hostOf(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() ? parsed.host() : QString();
}

} // namespace mirelto::OverviewTexts
