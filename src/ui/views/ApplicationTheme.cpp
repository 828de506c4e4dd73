/*
 * Carries the current Theme colours into the application palette, the tooltip palette and the
 * application style sheet. The first install() sets the style and creates one Applier; after that,
 * a settings change or a desktop theme change starts a timer whose timeout calls apply(), which
 * builds palette and sheet from scratch. After a desktop change the desktop's palette is handed to
 * the settings first, so that apply() works from up-to-date settings. The icon functions stand
 * apart from this and give Symbols a callback that picks a colour for each icon mode.
 */
#include "ui/views/ApplicationTheme.h"

#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationStyle.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace mirelto::ApplicationTheme {

namespace {

QColor mix(const QColor& base, const QColor& over, double amount)
{
    auto channel = [&](int b, int o) { return int(b + (o - b) * amount + 0.5); };
    return QColor(channel(base.red(), over.red()), channel(base.green(), over.green()),
                  channel(base.blue(), over.blue()));
}

// Writes the alpha as a fraction with three decimals, so white at 0.14 becomes "rgba(255, 255,
// 255, 0.140)". QString::number ignores the user's locale, which keeps the decimal separator a
// point.
QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// Tooltips hold a palette of their own, which the application's does not replace, hence the two
// calls.
void apply()
{
    const QPalette pal = palette();
    QApplication::setPalette(pal);
    QToolTip::setPalette(pal);
    qApp->setStyleSheet(styleSheet());
}

// Applies the theme again after appearance changes, once per burst, and
// after the desktop changed its own theme (which also resets the tooltips'
// palette).
class Applier : public QObject {
public:
    explicit Applier(QObject* parent) : QObject(parent)
    {
        // A single shot of zero length fires once control is back in the event loop, and starting
        // it again while it waits only restarts it. Five settings changed in a row therefore lead
        // to one apply().
        later_.setSingleShot(true);
        later_.setInterval(0);
        connect(&later_, &QTimer::timeout, this, [this] {
            // Only a desktop change needs the probe; a change of settings alone goes straight to
            // apply().
            if (desktopChanged_)
                noteDesktop();
            desktopChanged_ = false;
            apply();
        });
        follow();
        qApp->installEventFilter(this);
    }

    // Listens to the appearance settings in use now, and only to them.
    void follow()
    {
        // The QPointer turns null when the followed settings are destroyed, so new settings that
        // happen to get the same address are still connected.
        if (followed_ == &Theme::settings())
            return;
        QObject::disconnect(followedConnection_);
        followed_ = &Theme::settings();
        followedConnection_ =
            connect(followed_, &AppearanceSettings::changed, &later_, qOverload<>(&QTimer::start));
    }

    // The desktop's own palette, read by letting the application palette
    // fall back to it for a moment.
    static void noteDesktop()
    {
        // An empty resolve mask marks every colour as not set, so Qt fills them from the
        // platform's palette. The theme's palette is out of force from here until apply() runs,
        // which must therefore follow.
        QPalette probe = QGuiApplication::palette();
        probe.setResolveMask(0);
        QGuiApplication::setPalette(probe);
        Theme::settings().noteDesktopPalette(QGuiApplication::palette());
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Installed on the application object, the filter sees events for every object, and one
        // desktop change may arrive several times. It only sets the flag and starts the timer,
        // leaving the work for the timeout, and returns false so that the event still reaches its
        // receiver.
        if (event->type() == QEvent::ThemeChange) {
            desktopChanged_ = true;
            later_.start();
        }
        return false;
    }

private:
    QTimer later_;
    bool desktopChanged_ = false;
    QPointer<AppearanceSettings> followed_;
    QMetaObject::Connection followedConnection_;
};

Applier* applier = nullptr;

} // namespace

void install()
{
    // Without an application object nothing is set up, and installed() stays false.
    if (!qApp)
        return;
    // A repeated call must not add a second style or event filter; it only moves the connection to
    // the current settings.
    if (applier) {
        applier->follow();
        apply();
        return;
    }
    // Before the theme replaces it, the application palette is the desktop's.
    Theme::settings().noteDesktopPalette(QGuiApplication::palette());
    // Set before the style sheet, which then draws over it.
    QApplication::setStyle(new ApplicationStyle);
    // Without this, every new application style sheet gives each widget back
    // the palette and font it had when first styled, undoing the colours and
    // text size that themed widgets set for the new appearance. With it, the
    // sheet touches only the widgets its rules name (menus, tooltips).
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    // Owned by the application object. From here on installed() returns true.
    applier = new Applier(qApp);
    apply();
}

bool installed()
{
    return applier != nullptr;
}

QPalette palette()
{
    const bool dark = Theme::settings().palette().dark;
    const QColor text = Theme::text();
    const QColor secondary = Theme::secondaryText();
    const QColor surface = Theme::solidSurface();
    const QColor well = Theme::solidWell();
    const QColor elevated = Theme::solidElevated();
    const QColor fg = Theme::fg();

    QPalette pal;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        pal.setColor(group, QPalette::Window, surface);
        pal.setColor(group, QPalette::WindowText, off ? secondary : text);
        // Rows alternate between well and surface in a dark theme, and between elevated and well
        // in a light one.
        pal.setColor(group, QPalette::Base, dark ? well : elevated);
        pal.setColor(group, QPalette::AlternateBase, dark ? surface : well);
        pal.setColor(group, QPalette::Text, off ? secondary : text);
        pal.setColor(group, QPalette::PlaceholderText, withAlpha(secondary, 0.7));
        pal.setColor(group, QPalette::Button, elevated);
        pal.setColor(group, QPalette::ButtonText, off ? secondary : text);
        pal.setColor(group, QPalette::BrightText, Theme::red());
        pal.setColor(group, QPalette::ToolTipBase, elevated);
        pal.setColor(group, QPalette::ToolTipText, text);
        // A disabled selection stays recognisable but muted: 40 percent accent over the surface.
        pal.setColor(group, QPalette::Highlight, off ? mix(surface, Theme::accent(), 0.4) : Theme::accent());
        pal.setColor(group, QPalette::HighlightedText, Theme::onAccent());
        pal.setColor(group, QPalette::Link, Theme::accent());
        pal.setColor(group, QPalette::LinkVisited, Theme::purple());
        // The bevel colours some styles draw frames and handles with.
        pal.setColor(group, QPalette::Light, dark ? mix(elevated, fg, 0.12) : QColor(Qt::white));
        pal.setColor(group, QPalette::Midlight, mix(elevated, fg, dark ? 0.06 : 0.04));
        pal.setColor(group, QPalette::Mid, mix(surface, fg, dark ? 0.22 : 0.18));
        // A factor of 130 divides the colour's brightness value by 1.3, so 65 becomes 50.
        pal.setColor(group, QPalette::Dark, dark ? well.darker(130) : mix(surface, fg, 0.32));
        pal.setColor(group, QPalette::Shadow, QColor(Qt::black));
    }
    return pal;
}

QString styleSheet()
{
    const QColor fg = Theme::fg();
    const QString text = css(Theme::text());
    const QString elevated = css(Theme::solidElevated());
    // The markers follow the order of the arguments below, so a new colour is best added at the
    // end. All are replaced in one pass, and %10 is read as the tenth argument, not as %1 followed
    // by a zero.
    return QStringLiteral(
               "QMenu { background-color: %1; color: %2; border: 1px solid %3; padding: 4px; }"
               "QMenu::item { background-color: transparent; padding: 5px 28px 5px 28px; border-radius: 5px; }"
               "QMenu::item:selected { background-color: %4; color: %5; }"
               "QMenu::item:disabled { color: %6; }"
               "QMenu::icon { padding-left: 8px; }"
               "QMenu::separator { height: 1px; background: %7; margin: 4px 8px; }"
               "QMenuBar { background-color: %8; color: %2; }"
               "QMenuBar::item { background-color: transparent; padding: 4px 10px; border-radius: 5px; }"
               "QMenuBar::item:selected, QMenuBar::item:pressed { background-color: %9; }"
               "QToolTip { background-color: %1; color: %2; border: 1px solid %10; padding: 3px 5px; }")
        .arg(elevated, text, css(withAlpha(fg, 0.14)), css(Theme::accent()), css(Theme::onAccent()),
             css(Theme::secondaryText()), css(withAlpha(fg, 0.10)), css(Theme::solidWell()),
             css(withAlpha(fg, 0.10)), css(withAlpha(fg, 0.16)));
}

QIcon menuIcon(const QString& symbol)
{
    // Active and selected both mean a highlighted item, whose ground is the accent in the style
    // sheet above, so both take the colour meant for it.
    return Symbols::icon(symbol, [](QIcon::Mode mode) {
        switch (mode) {
        case QIcon::Disabled:
            return Symbols::disabled(Theme::text());
        case QIcon::Active:
        case QIcon::Selected:
            return Theme::onAccent();
        case QIcon::Normal:
            break;
        }
        return Theme::text();
    });
}

// Unlike menuIcon(), active and selected keep the text colour, since no accent ground is assumed;
// only disabled differs.
QIcon textIcon(const QString& symbol)
{
    return Symbols::icon(symbol, [](QIcon::Mode mode) {
        return mode == QIcon::Disabled ? Symbols::disabled(Theme::text()) : Theme::text();
    });
}

} // namespace mirelto::ApplicationTheme
