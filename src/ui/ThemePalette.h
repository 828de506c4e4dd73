#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace mirelto {

// One built-in colour set. Colours are 0xRRGGBB.
struct ThemePalette {
    QString id;
    QString name;
    bool dark = true;
    std::uint32_t well = 0;
    std::uint32_t surface = 0;
    std::uint32_t elevated = 0;
    std::uint32_t text = 0;
    std::uint32_t secondary = 0;
    std::uint32_t fg = 0;
    std::uint32_t accent = 0;
    std::uint32_t jsonKey = 0;
    std::uint32_t jsonString = 0;
    std::uint32_t jsonNumber = 0;
    std::uint32_t jsonBool = 0;

    bool operator==(const ThemePalette&) const = default;

    // The built-in palettes; the first is the fallback.
    static const std::vector<ThemePalette>& all();
    // The palette with exactly this id, else the first one.
    static const ThemePalette& find(const QString& id);
};

} // namespace mirelto
