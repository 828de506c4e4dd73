/*
 * Holds the user's appearance choices in memory, writes a changed one to the settings store at
 * once and then signals it. Construction loads the stored values, subscribes to the desktop portal
 * and to application events, and last reads the dark flag. A portal signal, a palette event and a
 * noted desktop palette all lead to updateSystemDark(), which signals only when the flag turns.
 * The palette, accent colour and revision text are computed from the fields on demand.
 */
#include "ui/AppearanceSettings.h"

#include "platform/Defaults.h"
#include "ui/BundledImages.h"
#include "ui/PortalValue.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

#include <cmath>

namespace mirelto {

namespace {

const QString& kPortalService = PortalValue::service;
const QString& kPortalPath = PortalValue::path;
const QString& kPortalInterface = PortalValue::interface;
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
// A missing portal must not hold up start-up.
constexpr int kPortalTimeoutMs = 400;

QString key(const char* name)
{
    return QStringLiteral("appearance.") + QLatin1String(name);
}

// On failure toUInt() returns 0, so only the ok flag tells an unreadable value from a real 0.
std::optional<uint> unwrapUint(const QVariant& value)
{
    const QVariant v = PortalValue::unwrap(value);
    bool ok = false;
    const uint result = v.toUInt(&ok);
    if (!v.isValid() || !ok)
        return std::nullopt;
    return result;
}

} // namespace

QString DensityText::raw(Density d)
{
    switch (d) {
    case Density::compact:
        return QStringLiteral("compact");
    case Density::regular:
        return QStringLiteral("regular");
    case Density::comfortable:
        return QStringLiteral("comfortable");
    }
    // Reached only by a value outside the enum, which is then written as the default density.
    return QStringLiteral("regular");
}

// Goes through raw(), so both directions share one spelling. The match is exact: "Compact" or an
// empty text gives none.
std::optional<Density> DensityText::fromRaw(const QString& raw)
{
    for (Density d : all()) {
        if (DensityText::raw(d) == raw)
            return d;
    }
    return std::nullopt;
}

const std::vector<Density>& DensityText::all()
{
    static const std::vector<Density> list = {Density::compact, Density::regular, Density::comfortable};
    return list;
}

const std::vector<AppIconChoice>& AppIconChoice::all()
{
    static const std::vector<AppIconChoice> list = {
        {QStringLiteral("radar"), QStringLiteral("Radar")}, {QStringLiteral("xray"), QStringLiteral("X-ray")},
        {QStringLiteral("lens"), QStringLiteral("Lens")},   {QStringLiteral("signal"), QStringLiteral("Signal")},
        {QStringLiteral("mono"), QStringLiteral("Mono")},   {QStringLiteral("sunset"), QStringLiteral("Sunset")},
    };
    return list;
}

const std::vector<std::uint32_t>& AppearanceSettings::accents()
{
    static const std::vector<std::uint32_t> list = {0x29B8CC, 0x3B82F6, 0x6366F1, 0xA855F7, 0xEC4899,
                                                    0xEF4444, 0xF97316, 0xF59E0B, 0x22C55E, 0x14B8A6};
    return list;
}

const QStringList& AppearanceSettings::monoFonts()
{
    static const QStringList list = {
        QStringLiteral("SF Mono"),       QStringLiteral("Menlo"),           QStringLiteral("JetBrains Mono"),
        QStringLiteral("Fira Code"),     QStringLiteral("Cascadia Mono"),   QStringLiteral("Source Code Pro"),
        QStringLiteral("IBM Plex Mono"), QStringLiteral("Monaco"),
    };
    return list;
}

// Created on first use and never deleted here. The first call belongs after the application object
// exists, since the constructor installs its event filter only then.
AppearanceSettings& AppearanceSettings::shared()
{
    static AppearanceSettings* instance = new AppearanceSettings(Defaults::standard(), QDBusConnection::sessionBus());
    return *instance;
}

AppearanceSettings::AppearanceSettings(Defaults& defaults, std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent), defaults_(defaults), bus_(std::move(bus))
{
    load();
    // Subscribing comes before the first read of the dark flag, so a change made between the two
    // still arrives as a signal.
    if (bus_ && bus_->isConnected()) {
        bus_->connect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onPortalSettingChanged(QDBusMessage)));
    }
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
    // Assigned directly, without a signal: nothing can be connected to this object during its
    // construction.
    systemDark_ = readSystemDark();
}

AppearanceSettings::~AppearanceSettings()
{
    if (qGuiApp)
        qGuiApp->removeEventFilter(this);
}

// Fills the fields without writing them back or emitting signals. A missing value takes the same
// default that reset() sets, so the two lists must be changed together.
void AppearanceSettings::load()
{
    theme_ = defaults_.string(key("theme")).value_or(QStringLiteral("midnight"));
    accent_ = defaults_.string(key("accent")).value_or(QString());
    // Two fallbacks in a row: a missing entry becomes an empty text, which fromRaw() rejects just
    // like an unknown word, and both end as regular.
    density_ = DensityText::fromRaw(defaults_.string(key("density")).value_or(QString())).value_or(Density::regular);
    textScale_ = defaults_.number(key("textScale")).value_or(1.0);
    monoFont_ = defaults_.string(key("monoFont")).value_or(QStringLiteral("SF Mono"));
    hour12_ = defaults_.boolean(key("hour12")).value_or(false);
    showMs_ = defaults_.boolean(key("showMs")).value_or(true);
    altRows_ = defaults_.boolean(key("altRows")).value_or(false);
    glow_ = defaults_.boolean(key("glow")).value_or(true);
    radius_ = defaults_.number(key("radius")).value_or(8.0);
    if (defaults_.contains(key("icon")))
        defaults_.remove(key("icon"));
    // A stored id counts only if it is still among the choices; otherwise "radar" stays.
    appIcon_ = QStringLiteral("radar");
    if (auto stored = defaults_.string(key("appIcon"))) {
        for (const auto& choice : AppIconChoice::all()) {
            if (choice.id == *stored)
                appIcon_ = *stored;
        }
    }
    language_ = defaults_.string(key("language")).value_or(QStringLiteral("system"));
}

// The pattern of all the setters: an equal value returns early, so a listener that sets the same
// value again cannot loop. The field and the store are updated before the signals, so listeners
// already read the new value.
void AppearanceSettings::setTheme(const QString& v)
{
    if (theme_ == v)
        return;
    theme_ = v;
    defaults_.setString(key("theme"), v);
    Q_EMIT themeChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setAccent(const QString& v)
{
    if (accent_ == v)
        return;
    accent_ = v;
    defaults_.setString(key("accent"), v);
    Q_EMIT accentChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setDensity(Density v)
{
    if (density_ == v)
        return;
    density_ = v;
    defaults_.setString(key("density"), DensityText::raw(v));
    Q_EMIT densityChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setTextScale(double v)
{
    // Compared exactly, so even the smallest difference counts as a change and is stored.
    if (textScale_ == v)
        return;
    textScale_ = v;
    defaults_.setNumber(key("textScale"), v);
    Q_EMIT textScaleChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setMonoFont(const QString& v)
{
    if (monoFont_ == v)
        return;
    monoFont_ = v;
    defaults_.setString(key("monoFont"), v);
    Q_EMIT monoFontChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setHour12(bool v)
{
    if (hour12_ == v)
        return;
    hour12_ = v;
    defaults_.setBool(key("hour12"), v);
    Q_EMIT hour12Changed();
    Q_EMIT changed();
}

void AppearanceSettings::setShowMs(bool v)
{
    if (showMs_ == v)
        return;
    showMs_ = v;
    defaults_.setBool(key("showMs"), v);
    Q_EMIT showMsChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setAltRows(bool v)
{
    if (altRows_ == v)
        return;
    altRows_ = v;
    defaults_.setBool(key("altRows"), v);
    Q_EMIT altRowsChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setGlow(bool v)
{
    if (glow_ == v)
        return;
    glow_ = v;
    defaults_.setBool(key("glow"), v);
    Q_EMIT glowChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setRadius(double v)
{
    if (radius_ == v)
        return;
    radius_ = v;
    defaults_.setNumber(key("radius"), v);
    Q_EMIT radiusChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setLanguage(const QString& v)
{
    if (language_ == v)
        return;
    language_ = v;
    defaults_.setString(key("language"), v);
    Q_EMIT languageChanged();
    Q_EMIT changed();
}

void AppearanceSettings::setAppIcon(const QString& v)
{
    if (appIcon_ == v)
        return;
    appIcon_ = v;
    defaults_.setString(key("appIcon"), v);
    // Comes before the signals, so listeners find the window icon already replaced.
    applyAppIcon();
    Q_EMIT appIconChanged();
    Q_EMIT changed();
}

// An id without a bundled picture leaves the current window icon in place.
void AppearanceSettings::applyAppIcon()
{
    if (!qGuiApp)
        return;
    if (auto img = BundledImages::image(QStringLiteral("Icons"), appIcon_))
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(*img)));
}

// The "system" theme is no palette of its own: it resolves to midnight or daylight by the dark
// flag, so its result can change on systemDarkChanged() without a themeChanged().
const ThemePalette& AppearanceSettings::palette() const
{
    if (theme_ == QLatin1String("system"))
        return ThemePalette::find(systemDark_ ? QStringLiteral("midnight") : QStringLiteral("daylight"));
    return ThemePalette::find(theme_);
}

std::optional<std::uint32_t> AppearanceSettings::parseAccent(const QString& accent)
{
    QString digits = accent;
    digits.remove(QLatin1Char('#'));
    if (digits.size() != 6)
        return std::nullopt;
    // The digits are checked here because the conversion below drops its error flag. "#29B8CC"
    // gives 0x29B8CC, while "#FFF" has already failed the length test. Six hex digits always fit
    // into 32 bits.
    for (QChar c : digits) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return std::nullopt;
    }
    return digits.toUInt(nullptr, 16);
}

// An empty accent fails to parse, and that is how the default accent follows the current theme's
// own colour.
std::uint32_t AppearanceSettings::accentHex() const
{
    return parseAccent(accent_).value_or(palette().accent);
}

QString AppearanceSettings::decimalText(double v)
{
    // Infinities and NaN get fixed words first, so the ".0" below is never added to them.
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("nan") : (v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    // The shortest text that reads back as the same number: 8.0 gives "8" and becomes "8.0", 1.15
    // stays as it is, and a text with an exponent gets no suffix.
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// One text that differs when a listed value differs, for cheap comparison. With the defaults on a
// dark desktop it reads "midnight||regular|1.0|SF Mono|false|true|false|true|8.0|true|radar". The
// language is not part of it.
QString AppearanceSettings::revision() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringList{theme_,        accent_,      DensityText::raw(density_), decimalText(textScale_),
                       monoFont_,     b(hour12_),   b(showMs_),                 b(altRows_),
                       b(glow_),      decimalText(radius_), b(systemDark_),     appIcon_}
        .join(QLatin1Char('|'));
}

// Goes through the setters, so each value that really changes sends its own signals, and changed()
// can fire several times in one reset. The language keeps its value.
void AppearanceSettings::reset()
{
    setTheme(QStringLiteral("midnight"));
    setAccent(QString());
    setDensity(Density::regular);
    setTextScale(1.0);
    setMonoFont(QStringLiteral("SF Mono"));
    setHour12(false);
    setShowMs(true);
    setAltRows(false);
    setGlow(true);
    setRadius(8.0);
    // Stored even when unchanged, so a reset writes every default at once.
    defaults_.setString(key("theme"), theme_);
    defaults_.setString(key("accent"), accent_);
    defaults_.setString(key("density"), DensityText::raw(density_));
    defaults_.setNumber(key("textScale"), textScale_);
    defaults_.setString(key("monoFont"), monoFont_);
    defaults_.setBool(key("hour12"), hour12_);
    defaults_.setBool(key("showMs"), showMs_);
    defaults_.setBool(key("altRows"), altRows_);
    defaults_.setBool(key("glow"), glow_);
    defaults_.setNumber(key("radius"), radius_);
    // setAppIcon() returns early for an equal id, so the other branch stores the id and applies
    // the picture itself.
    if (appIcon_ != QLatin1String("radar")) {
        setAppIcon(QStringLiteral("radar"));
    } else {
        defaults_.setString(key("appIcon"), appIcon_);
        applyAppIcon();
    }
}

// Relative luminance from 0 for black to 1 for white. Each channel is made linear before
// weighting: 10 / 255 is about 0.0392 and takes the straight part, 11 / 255 the power curve. Pure
// red gives 0.2126.
double AppearanceSettings::luminance(std::uint32_t rgb)
{
    auto channel = [](std::uint32_t c) {
        const double s = c / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}

std::optional<bool> AppearanceSettings::darkFromColorScheme(uint value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

namespace {
// The desktop's palette once the application palette is the theme's.
std::optional<QPalette>& desktopPalette()
{
    static std::optional<QPalette> palette;
    return palette;
}
} // namespace

// The noted palette is shared by all instances, but only this one reads its flag again here.
void AppearanceSettings::noteDesktopPalette(const QPalette& palette)
{
    desktopPalette() = palette;
    updateSystemDark();
}

bool AppearanceSettings::paletteIsDark()
{
    if (!qGuiApp)
        return false;
    // Once a desktop palette is noted it wins, so a theme applied to the application cannot feed
    // back into the dark flag.
    const QPalette p = desktopPalette().value_or(QGuiApplication::palette());
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

// Blocks the caller for up to the timeout. No bus, an error reply, an unreadable value and "no
// preference" all give none, which sends readSystemDark() on to the palette.
std::optional<bool> AppearanceSettings::portalDark() const
{
    if (!bus_ || !bus_->isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("Read"));
    call << kAppearanceNamespace << kColorScheme;
    const QDBusMessage reply = bus_->call(call, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    if (auto value = unwrapUint(reply.arguments().constFirst()))
        return darkFromColorScheme(*value);
    return std::nullopt;
}

bool AppearanceSettings::readSystemDark() const
{
    // Three states: nothing announced yet asks the portal, an announced dark or light is used as
    // it is, and an announced "no preference" goes to the palette. After the first announcement
    // the blocking call is no longer made.
    if (announced_) {
        if (*announced_)
            return **announced_;
        return paletteIsDark();
    }
    if (auto dark = portalDark())
        return *dark;
    return paletteIsDark();
}

void AppearanceSettings::updateSystemDark()
{
    const bool dark = readSystemDark();
    if (dark == systemDark_)
        return;
    systemDark_ = dark;
    Q_EMIT systemDarkChanged();
    Q_EMIT changed();
}

void AppearanceSettings::onPortalSettingChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // The signal carries namespace, key and value, and is sent for other settings too. The size
    // test must come first, as it guards the indexing.
    if (args.size() < 3 || args[0].toString() != kAppearanceNamespace || args[1].toString() != kColorScheme)
        return;
    const auto scheme = unwrapUint(args[2]);
    // Assigning an empty inner optional still fills the outer one, so "no preference" is
    // remembered as announced rather than as nothing heard.
    announced_ = scheme ? darkFromColorScheme(*scheme) : std::optional<bool>();
    updateSystemDark();
}

bool AppearanceSettings::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object sees the events of every object, hence the test of the
    // receiver. The event is only observed and still reaches its target.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        updateSystemDark();
    return QObject::eventFilter(watched, event);
}

} // namespace mirelto
