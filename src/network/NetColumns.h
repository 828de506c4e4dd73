#pragma once

#include <QString>

#include <array>
#include <optional>

namespace mirelto {

// The sortable columns of the request table.
enum class NetColumn { started, status, method, url, duration, size };

namespace NetColumns {
inline constexpr std::array<NetColumn, 6> allCases{NetColumn::started, NetColumn::status,   NetColumn::method,
                                                   NetColumn::url,     NetColumn::duration, NetColumn::size};
QString rawValue(NetColumn column);
std::optional<NetColumn> fromRaw(const QString& raw);
// The header title in the interface language; "URL" as it stands.
QString title(NetColumn column);
// Duration and size sit at the trailing edge of their cells.
bool trailing(NetColumn column);
} // namespace NetColumns

// The column widths of the request table for one available width, in
// points. The time column follows the clock settings at every use.
struct NetLayout {
    double width = 0;

    static constexpr double statusWidth = 58;
    static constexpr double methodWidth = 58;
    static constexpr double durationWidth = 72;
    static constexpr double sizeWidth = 72;
    // Between cells, and on each side of a row.
    static constexpr double spacing = 10;
    static constexpr double padding = 10;
    static constexpr double minURL = 120;

    // 80, or 108 with milliseconds; 24 more with a 12-hour clock.
    static double time();
    // 150 above 760, 100 above 620, else 0 (the waterfall is left out).
    double timeline() const;
    double fixed() const;
    // What is left for the URL, but at least 120.
    double url() const;
    double column(NetColumn c) const;
};

} // namespace mirelto
