#pragma once

#include "ui/ThemePalette.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>



namespace mirelto {

class Defaults;

// Row density of tables and logs.
enum class Density { compact, regular, comfortable };

namespace DensityText {
QString raw(Density d);
std::optional<Density> fromRaw(const QString& raw);
const std::vector<Density>& all();
} // namespace DensityText

// One selectable application icon; `id` is also its picture's name.
struct AppIconChoice {
    QString id;
    QString name;
    bool operator==(const AppIconChoice&) const = default;
    static const std::vector<AppIconChoice>& all();
};

// The user's appearance choices, stored under "appearance.<name>" and written
// back on every change, plus whether the desktop is in dark mode. Every setter
// emits its own signal and then changed().
class AppearanceSettings : public QObject {
    Q_OBJECT
public:
    // The one instance of the process, over the standard settings store and
    // the session bus.
    static AppearanceSettings& shared();

    // A separate instance over `defaults`; `bus` carries the desktop's
    // colour-scheme setting (none: only the palette's lightness is used).
    AppearanceSettings(Defaults& defaults, std::optional<QDBusConnection> bus, QObject* parent = nullptr);
    ~AppearanceSettings() override;

    QString theme() const { return theme_; }
    QString accent() const { return accent_; }
    Density density() const { return density_; }
    double textScale() const { return textScale_; }
    QString monoFont() const { return monoFont_; }
    bool hour12() const { return hour12_; }
    bool showMs() const { return showMs_; }
    bool altRows() const { return altRows_; }
    bool glow() const { return glow_; }
    double radius() const { return radius_; }
    QString language() const { return language_; }
    QString appIcon() const { return appIcon_; }
    bool systemDark() const { return systemDark_; }

    void setTheme(const QString& v);
    void setAccent(const QString& v);
    void setDensity(Density v);
    void setTextScale(double v);
    void setMonoFont(const QString& v);
    void setHour12(bool v);
    void setShowMs(bool v);
    void setAltRows(bool v);
    void setGlow(bool v);
    void setRadius(double v);
    void setLanguage(const QString& v);
    void setAppIcon(const QString& v);

    const ThemePalette& palette() const;
    std::uint32_t accentHex() const;
    QString revision() const;
    void reset();

    // Whether the desktop prefers dark: the portal's colour scheme when it
    // states one, otherwise the application palette's lightness.
    bool readSystemDark() const;

    static double luminance(std::uint32_t rgb);
    // The accent text as 0xRRGGBB, or none when it is not six hex digits
    // once every "#" is removed.
    static std::optional<std::uint32_t> parseAccent(const QString& accent);
    // The portal's "color-scheme" value (0 no preference, 1 dark, 2 light).
    static std::optional<bool> darkFromColorScheme(uint value);
    // Whether the desktop's palette is dark: the one noted below, else the
    // application palette.
    static bool paletteIsDark();
    // Notes the desktop's own palette, for when the application palette
    // becomes the theme's; the dark flag is read again.
    void noteDesktopPalette(const QPalette& palette);
    // The text of a number as the revision writes it ("1.0", "1.15").
    static QString decimalText(double v);

    static const std::vector<std::uint32_t>& accents();
    static const QStringList& monoFonts();

Q_SIGNALS:
    void themeChanged();
    void accentChanged();
    void densityChanged();
    void textScaleChanged();
    void monoFontChanged();
    void hour12Changed();
    void showMsChanged();
    void altRowsChanged();
    void glowChanged();
    void radiusChanged();
    void languageChanged();
    void appIconChanged();
    void systemDarkChanged();
    // After any of the above.
    void changed();

private Q_SLOTS:
    void onPortalSettingChanged(const QDBusMessage& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void applyAppIcon();
    void updateSystemDark();
    std::optional<bool> portalDark() const;

    Defaults& defaults_;
    std::optional<QDBusConnection> bus_;
    QString theme_;
    QString accent_;
    Density density_ = Density::regular;
    double textScale_ = 1.0;
    QString monoFont_;
    bool hour12_ = false;
    bool showMs_ = true;
    bool altRows_ = false;
    bool glow_ = true;
    double radius_ = 8.0;
    QString language_;
    QString appIcon_;
    bool systemDark_ = true;
    // The last colour scheme the portal announced; none before any signal.
    std::optional<std::optional<bool>> announced_;
};

} // namespace mirelto
