/*
 * Names the request table's columns and works out their widths. The names that rawValue() gives
 * are what fromRaw() compares against while it walks allCases, so a column missing from that array
 * cannot be read back. The widths all derive from the one available width: fixed() sums the parts
 * that do not stretch, including time() and timeline(), and url() takes what is left over.
 */
#include "network/NetColumns.h"

#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <algorithm>

namespace mirelto {

namespace NetColumns {

QString rawValue(NetColumn column)
{
    switch (column) {
    case NetColumn::started:
        return QStringLiteral("started");
    case NetColumn::status:
        return QStringLiteral("status");
    case NetColumn::method:
        return QStringLiteral("method");
    case NetColumn::url:
        return QStringLiteral("url");
    case NetColumn::duration:
        return QStringLiteral("duration");
    case NetColumn::size:
        return QStringLiteral("size");
    }
    return QStringLiteral("started");
}

std::optional<NetColumn> fromRaw(const QString& raw)
{
    for (NetColumn c : allCases) {
        if (rawValue(c) == raw)
            return c;
    }
    return std::nullopt;
}

QString title(NetColumn column)
{
    switch (column) {
    case NetColumn::started:
        return L10n::tr("Time", "Время");
    case NetColumn::status:
        return L10n::tr("Status", "Статус");
    case NetColumn::method:
        return L10n::tr("Method", "Метод");
    case NetColumn::url:
        return QStringLiteral("URL");
    case NetColumn::duration:
        return L10n::tr("Duration", "Длительность");
    case NetColumn::size:
        return L10n::tr("Size", "Размер");
    }
    return {};
}

bool trailing(NetColumn column)
{
    return column == NetColumn::duration || column == NetColumn::size;
}

} // namespace NetColumns

double NetLayout::time()
{
    const AppearanceSettings& settings = Theme::settings();
    // With milliseconds and a 12-hour clock this gives 108 + 24 = 132.
    return (settings.showMs() ? 108 : 80) + (settings.hour12() ? 24 : 0);
}

double NetLayout::timeline() const
{
    // Both limits are exclusive: a width of exactly 760 gives 100, and exactly 620 gives 0.
    if (width > 760)
        return 150;
    if (width > 620)
        return 100;
    return 0;
}

double NetLayout::fixed() const
{
    return time() + statusWidth + methodWidth + durationWidth + sizeWidth + timeline() + 70 + 20;
}

double NetLayout::url() const
{
    // At width 800 with an 80-point time column, fixed() is 580 and the URL gets 220. At 500 it is
    // 430, which would leave 70, so the minimum of 120 applies and the row is wider than the space
    // it has.
    return std::max(width - fixed(), minURL);
}

double NetLayout::column(NetColumn c) const
{
    switch (c) {
    case NetColumn::started:
        return time();
    case NetColumn::status:
        return statusWidth;
    case NetColumn::method:
        return methodWidth;
    case NetColumn::url:
        return url();
    case NetColumn::duration:
        return durationWidth;
    case NetColumn::size:
        return sizeWidth;
    }
    return 0;
}

} // namespace mirelto
