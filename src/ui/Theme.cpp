/*
 * Answers requests for colours and fonts from the current appearance settings, next to a set of
 * fixed colours that are the same in every palette. The palette and accent are read through
 * settings() on each call, so a changed setting shows at the next call, and a test can swap the
 * source in one place. Font families are the exception: their lookup goes through the installed
 * fonts, so the results are kept for the life of the process.
 */
#include "ui/Theme.h"

#include "ui/AppearanceSettings.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>

namespace mirelto::Theme {

namespace {
// Not owned here: the object must stay alive until another pointer or null is set.
AppearanceSettings* testSettings = nullptr;

// A text scale read from a damaged settings file must not ask for fonts
// thousands of points high.
double sanePointSize(double size)
{
    // Written as a negated test so that NaN is caught along with zero and negative sizes. The 0
    // returned tells the font functions to leave the size alone.
    if (!(size > 0))
        return 0;
    return qMin(size, 400.0);
}

QHash<QString, QString>& resolvedFonts()
{
    static QHash<QString, QString> fonts;
    return fonts;
}

const ThemePalette& palette()
{
    return settings().palette();
}
} // namespace

AppearanceSettings& settings()
{
    return testSettings ? *testSettings : AppearanceSettings::shared();
}

// Null goes back to the shared settings.
void setSettingsForTesting(AppearanceSettings* s)
{
    testSettings = s;
}

// Reads 0xRRGGBB and ignores the top byte, so the colour is always opaque: 0x3B82F6 gives 59, 130,
// 246.
QColor rgb(std::uint32_t value)
{
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QColor text() { return rgb(palette().text); }
QColor secondaryText() { return rgb(palette().secondary); }
QColor fg() { return rgb(palette().fg); }
// Comes from the settings rather than from palette(), as do the two accent checks below.
QColor accent() { return rgb(settings().accentHex()); }

QColor onAccent()
{
    return AppearanceSettings::luminance(settings().accentHex()) > 0.36 ? rgb(0x0D0F12) : QColor(Qt::white);
}

QColor solidWell() { return rgb(palette().well); }
QColor solidSurface() { return rgb(palette().surface); }
QColor solidElevated() { return rgb(palette().elevated); }
QColor jsonKey() { return rgb(palette().jsonKey); }
QColor jsonString() { return rgb(palette().jsonString); }
QColor jsonNumber() { return rgb(palette().jsonNumber); }
QColor jsonBool() { return rgb(palette().jsonBool); }

QColor blue() { return rgb(0x3B82F6); }
QColor green() { return rgb(0x22C55E); }
QColor teal() { return rgb(0x14B8A6); }
QColor orange() { return rgb(0xF59E0B); }
QColor red() { return rgb(0xEF4444); }
QColor purple() { return rgb(0xA855F7); }
QColor gray() { return rgb(0x8E8E93); }

bool defaultAccent()
{
    return settings().accentHex() == 0x29B8CC;
}

QColor brightCyan()
{
    return rgb(0x6FF0FF);
}

// Ignores case, so "get" and "GET" give the same colour.
QColor method(const QString& m)
{
    const QString up = m.toUpper();
    if (up == QLatin1String("GET"))
        return blue();
    if (up == QLatin1String("POST"))
        return green();
    if (up == QLatin1String("PUT") || up == QLatin1String("PATCH"))
        return orange();
    if (up == QLatin1String("DELETE"))
        return red();
    return gray();
}

// The error flag counts just when there is no code or it is below 1; with a real code the number
// decides, so 404 is orange whether or not error is set.
QColor status(std::optional<int> code, bool error)
{
    if (!code || *code < 1)
        return error ? red() : secondaryText();
    if (*code >= 200 && *code <= 299)
        return green();
    if (*code >= 300 && *code <= 399)
        return teal();
    if (*code >= 400 && *code <= 499)
        return orange();
    return red();
}

// Matches the kind exactly, case included, unlike method(); other kinds are blue.
QColor rule(const QString& kind)
{
    if (kind == QLatin1String("mock"))
        return purple();
    if (kind == QLatin1String("breakpoint"))
        return orange();
    if (kind == QLatin1String("fail"))
        return red();
    return blue();
}

// Tries the choice as given, then without spaces, then with "-Regular" added: "Fira Code",
// "FiraCode", "FiraCode-Regular". An empty result is cached as well, so a font installed later is
// not noticed until the next start.
QString fontName(const QString& choice)
{
    auto& cache = resolvedFonts();
    if (auto it = cache.constFind(choice); it != cache.constEnd())
        return *it;
    QString result;
    if (choice != QLatin1String("SF Mono")) {
        // Asking fontconfig for a font by name always yields some font, so
        // only a family that is really installed counts.
        const QStringList families = QFontDatabase::families();
        QString compact = choice;
        compact.remove(QLatin1Char(' '));
        for (const QString& candidate : {choice, compact, compact + QStringLiteral("-Regular")}) {
            if (!candidate.isEmpty() && families.contains(candidate, Qt::CaseInsensitive)) {
                result = candidate;
                break;
            }
        }
    }
    cache.insert(choice, result);
    return result;
}

QString systemMonoFamily()
{
    static const QString family = [] {
        // Platform themes differ in what they call the fixed font (the
        // offscreen one names a family fontconfig may map to anything), so
        // ask fontconfig's "monospace" alias and check what it gives.
        QFont alias(QStringLiteral("monospace"));
        alias.setStyleHint(QFont::Monospace);
        alias.setFixedPitch(true);
        const QFontInfo info(alias);
        if (info.fixedPitch())
            return info.family();
        const QStringList installed = QFontDatabase::families();
        for (const char* known : {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "JetBrains Mono",
                                  "Fira Code", "Source Code Pro"}) {
            const QString name = QString::fromLatin1(known);
            if (installed.contains(name) && QFontDatabase::isFixedPitch(name))
                return name;
        }
        // None of the known names is there, so take the first fixed-pitch family, passing over
        // those the platform marks as private.
        for (const QString& name : installed) {
            if (!QFontDatabase::isPrivateFamily(name) && QFontDatabase::isFixedPitch(name))
                return name;
        }
        // With no fixed-pitch family at all, the alias's own match is still a usable name.
        return info.family();
    }();
    return family;
}

// The limit applies after scaling: 12 at scale 1.5 gives 18, while 12 at scale 50 would be 600 and
// is cut to 400. The style hint guides Qt's choice if the family can't be matched.
QFont monoFont(double size, QFont::Weight weight)
{
    const double s = sanePointSize(size * settings().textScale());
    const QString name = fontName(settings().monoFont());
    QFont font(name.isEmpty() ? systemMonoFamily() : name);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (s > 0)
        font.setPointSizeF(s);
    font.setWeight(weight);
    return font;
}

QFont systemFont(double size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Qt accepts just sizes above 0 here, so otherwise the system font keeps its own size.
    if (const double s = sanePointSize(size); s > 0)
        font.setPointSizeF(s);
    font.setWeight(weight);
    return font;
}

} // namespace mirelto::Theme
