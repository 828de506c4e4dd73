/*
 * Holds the built-in colour palettes as one constant list and finds a palette in it by its id.
 */
#include "ui/ThemePalette.h"

namespace mirelto {

// The list is built on first use and lives until the program ends, so references to its entries
// may be kept.
const std::vector<ThemePalette>& ThemePalette::all()
{
    // Values are matched to the fields by position, so a field added to or moved in ThemePalette
    // means changing each row. The first row is also the fallback of find(), so reordering changes
    // the default.
    static const std::vector<ThemePalette> palettes = {
        {QStringLiteral("midnight"), QStringLiteral("Midnight"), true, 0x0D0F12, 0x14171C, 0x1C2026, 0xE6E8EB,
         0x8B929C, 0xFFFFFF, 0x29B8CC, 0x9CA3AF, 0x4ADE80, 0x38BDF8, 0xA855F7},
        {QStringLiteral("abyss"), QStringLiteral("Abyss"), true, 0x000000, 0x07080A, 0x121418, 0xF1F3F5, 0x7C838D,
         0xFFFFFF, 0x3DDC97, 0x8B929C, 0x3DDC97, 0x60A5FA, 0xF472B6},
        {QStringLiteral("graphite"), QStringLiteral("Graphite"), true, 0x1A1A1A, 0x222222, 0x2C2C2C, 0xECECEC,
         0x9A9A9A, 0xFFFFFF, 0xF59E0B, 0xA3A3A3, 0xA3E635, 0xFBBF24, 0xF472B6},
        {QStringLiteral("fjord"), QStringLiteral("Fjord"), true, 0x242933, 0x2E3440, 0x3B4252, 0xECEFF4, 0x9AA5B8,
         0xECEFF4, 0x88C0D0, 0x81A1C1, 0xA3BE8C, 0xB48EAD, 0xD08770},
        {QStringLiteral("dune"), QStringLiteral("Dune"), true, 0x17120E, 0x1F1914, 0x2A221B, 0xF2E8DC, 0xA8998A,
         0xFFF4E6, 0xE8935A, 0xB8A48E, 0xC3D47A, 0xF0B866, 0xE07A8F},
        {QStringLiteral("nebula"), QStringLiteral("Nebula"), true, 0x0E0A1A, 0x151024, 0x1F1833, 0xECE6FF, 0x9A90B8,
         0xECE6FF, 0xC084FC, 0xA5A0C4, 0x5EEAD4, 0xF9A8D4, 0xFCD34D},
        {QStringLiteral("daylight"), QStringLiteral("Daylight"), false, 0xEEF0F3, 0xF8F9FB, 0xFFFFFF, 0x1C2026,
         0x5F6670, 0x0F172A, 0x0E9FB5, 0x64748B, 0x15803D, 0x0369A1, 0x7E22CE},
        {QStringLiteral("paper"), QStringLiteral("Paper"), false, 0xEFE9DD, 0xF8F4EA, 0xFFFDF7, 0x2B2620, 0x73695C,
         0x3C2D14, 0xC2562A, 0x7C6F5E, 0x4D7C0F, 0x9A3412, 0x86198F},
    };
    return palettes;
}

// Compares ids exactly, case included: "dune" is found, while "Dune" or an unknown id gives the
// first palette, so callers get a valid reference either way.
const ThemePalette& ThemePalette::find(const QString& id)
{
    for (const auto& p : all()) {
        if (p.id == id)
            return p;
    }
    return all().front();
}

} // namespace mirelto
