/*
 * Checks the button styles from three sides: the colours computed for a look, the pixels a
 * StyledButton paints with it, and how buttons answer to keys, clicks and menus. A style is a
 * value handed to the button when it is made, while the accent is looked up at each painting, so
 * an existing button changes with the settings. Most fill checks use buttons without title or
 * icon, so that a sampled pixel shows the fill alone.
 */
#include "ViewFixture.h"

#include "ui/Contrast.h"

#include "ui/views/ButtonStyles.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/StyledButton.h"
#include "ui/views/TitledButtons.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace mirelto::test {

using ButtonsTest = ViewTest;

TEST_F(ButtonsTest, DefaultAccentGetsItsBrighterCyans)
{
    struct Case {
        const char* theme;
        const char* accent;
        QColor selectedIcon, accentTop, accentLabel;
    };
    const QColor lightCyan(111, 240, 255), brightCyan(95, 240, 255), darkTeal(3, 24, 28);
    // The brighter cyans belong to the exact default colour in any letter case: 29B8CD, one step
    // off in blue, is treated as a custom accent. In daylight the selected icon keeps the plain
    // cyan. Other accents are used unchanged, with a white or a nearly black label, depending on
    // the accent.
    const std::vector<Case> cases{
        {"midnight", "", lightCyan, brightCyan, darkTeal},
        {"midnight", "#29B8CC", lightCyan, brightCyan, darkTeal},
        {"daylight", "#29b8cc", Theme::rgb(0x29B8CC), brightCyan, darkTeal},
        // A similar cyan is not the default.
        {"midnight", "#29B8CD", Theme::rgb(0x29B8CD), Theme::rgb(0x29B8CD), Theme::rgb(0x0D0F12)},
        {"midnight", "#3B82F6", Theme::rgb(0x3B82F6), Theme::rgb(0x3B82F6), QColor(Qt::white)},
        {"graphite", "", Theme::rgb(0xF59E0B), Theme::rgb(0xF59E0B), Theme::rgb(0x0D0F12)},
    };
    for (const auto& c : cases) {
        // Both settings are written for every case, so no row of the table depends on the one
        // before it.
        settings->setTheme(QString::fromLatin1(c.theme));
        settings->setAccent(QString::fromLatin1(c.accent));
        EXPECT_EQ(Glass::selectedIcon(), c.selectedIcon) << c.theme << " " << c.accent;
        EXPECT_EQ(ButtonLook::accentTop(), c.accentTop) << c.theme << " " << c.accent;
        EXPECT_EQ(ButtonLook::accentLabel(), c.accentLabel) << c.theme << " " << c.accent;
    }
}

TEST_F(ButtonsTest, LooksPaintTheirFillsAndDimWhenPressed)
{
    settings->setTheme(QStringLiteral("midnight"));
    const QColor bg = Theme::solidSurface();
    // setDown gives the pressed look without mouse events. The point (4, 13) is at mid-height near
    // the left edge of the 80 by 26 button, clear of its corners.
    auto pixel = [&](StyledButton& b, bool pressed) {
        b.setDown(pressed);
        return renderOver(b, bg, QSize(80, 26)).pixelColor(4, 13);
    };
    StyledButton glass(QString(), QString(), GlassButtonStyle{28});
    EXPECT_TRUE(near(pixel(glass, false), over(bg, Qt::white, 0.07)));
    // Pressing fades the glass as a whole: 7 % white at 0.7 strength leaves 4.9 %. The primary
    // look fades to 80 % of its accent in the same way.
    EXPECT_TRUE(near(pixel(glass, true), over(bg, Qt::white, 0.07 * 0.7)));

    StyledButton primary(QString(), QString(), PrimaryButtonStyle{});
    EXPECT_TRUE(near(pixel(primary, false), Theme::accent()));
    EXPECT_TRUE(near(pixel(primary, true), over(bg, Theme::accent(), 0.8)));

    StyledButton outline(QString(), QString(), OutlineButtonStyle{});
    EXPECT_TRUE(near(pixel(outline, false), over(bg, Qt::white, 0.04)));
    // This look goes the other way: its fill rises from 4 % to 14 % when pressed.
    EXPECT_TRUE(near(pixel(outline, true), over(bg, Qt::white, 0.14)));
    StyledButton tinted(QString(), QString(), OutlineButtonStyle{Theme::red()});
    EXPECT_TRUE(near(pixel(tinted, false), over(bg, Theme::red(), 0.08)));
    // The border: a whole line of the tint at 45 %, strong enough to stand
    // out at 3:1 from the ground.
    const QImage edge = renderOver(tinted, bg, QSize(80, 26));
    EXPECT_TRUE(near(edge.pixelColor(40, 0), GlassPaint::outlineOf(GlassPaint::alpha(Theme::red(), 0.45)), 4));

    StyledButton accent(QString(), QString(), AccentGlassButtonStyle{28});
    const QImage a = renderOver(accent, bg, QSize(80, 28));
    // The fill runs from the bright cyan at the top to the accent at the bottom. Rows 2 and 26 of
    // 28 lie slightly inside those ends, which is why the tolerance is wide.
    EXPECT_TRUE(near(a.pixelColor(40, 2), QColor(95, 240, 255), 12));
    EXPECT_TRUE(near(a.pixelColor(40, 26), Theme::accent(), 12));
    // For a custom accent the top colour is the accent itself, as the table in the first test
    // shows, so the run has no visible change and two distant rows must be equal.
    settings->setAccent(QStringLiteral("#A855F7"));
    const QImage flat = renderOver(accent, bg, QSize(80, 28));
    EXPECT_EQ(flat.pixelColor(40, 3), flat.pixelColor(40, 25));
}

TEST_F(ButtonsTest, IconButtonKeepsTheOffPlateWhenOn)
{
    settings->setTheme(QStringLiteral("daylight"));
    StyledButton off(QString(), QStringLiteral("plus"), GlassIconButtonStyle{28, false});
    StyledButton on(QString(), QStringLiteral("plus"), GlassIconButtonStyle{28, true});
    const QColor bg = Theme::solidSurface();
    // The sample lies left of the centred symbol, on the plate. Switching the button on changes
    // the symbol's colour, checked next, and leaves the plate alone.
    EXPECT_EQ(renderOver(off, bg, QSize(28, 28)).pixelColor(4, 14), renderOver(on, bg, QSize(28, 28)).pixelColor(4, 14));
    EXPECT_EQ(ButtonLook::metrics(GlassIconButtonStyle{28, true}).labelColor, Glass::selectedIcon());
    EXPECT_EQ(off.sizeHint(), QSize(28, 28));
    // A label larger than the minimum grows the button.
    StyledButton wide(QStringLiteral("A long title"), QString(), GlassIconButtonStyle{28, false});
    EXPECT_GT(wide.sizeHint().width(), 28);
}

TEST_F(ButtonsTest, ButtonsWorkFromTheKeyboard)
{
    StyledButton b(QStringLiteral("Send"), QStringLiteral("paperplane"), GlassButtonStyle{28});
    EXPECT_EQ(b.accessibleName(), QStringLiteral("Send"));
    EXPECT_EQ(b.focusPolicy(), Qt::StrongFocus);
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    QTest::keyClick(&b, Qt::Key_Space);
    QTest::keyClick(&b, Qt::Key_Return);
    // Clicks may arrive through the event loop, so the test waits for two; the exact count after
    // it would catch a key that clicks twice.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() >= 2; }, 10000));
    EXPECT_EQ(clicked.count(), 2);
}

// A button reached by Tab shows a ring that stands out from the button
// itself on every look, the accent's own fill included.
TEST_F(ButtonsTest, AFocusRingShowsOnEveryLook)
{
    settings->setTheme(QStringLiteral("midnight"));
    const std::vector<ButtonStyle> looks{GlassButtonStyle{30}, AccentGlassButtonStyle{30}, PrimaryButtonStyle{},
                                         OutlineButtonStyle{}, GlassIconButtonStyle{30}};
    for (const ButtonStyle& look : looks) {
        QWidget window;
        auto* b = new StyledButton(QStringLiteral("Save"), QString(), look, &window);
        b->resize(80, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A widget has the focus only while its window is active, so the window is activated
        // first; without it the hasFocus assertion below would stop the test.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QColor bg = Theme::solidSurface();
        // Activation may have given it the focus, not the keyboard.
        b->clearFocus();
        // The unfocused button is sampled at the same point, just inside the middle of its top
        // edge, as the colour the ring has to stand out from.
        const QColor plain = renderOver(*b, bg, QSize(80, 30)).pixelColor(40, 1);
        // The reason is part of the test: it marks the focus as coming from the keyboard, which a
        // plain setFocus() would not.
        b->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(b->hasFocus());
        const QColor ring = renderOver(*b, bg, QSize(80, 30)).pixelColor(40, 1);
        // The index names the failing look by its place in the style variant.
        EXPECT_GE(Contrast::ratio(ring, plain), 3.0) << "look " << look.index();
    }
}

TEST_F(ButtonsTest, IconMenuSymbolSizeAndOpening)
{
    auto* menu = new QMenu;
    menu->addAction(QStringLiteral("One"));
    GlassIconMenu small(QStringLiteral("ellipsis"), 29, 10, std::nullopt, menu);
    GlassIconMenu large(QStringLiteral("ellipsis"), 30, 10, std::nullopt, new QMenu);
    // The symbol grows by a step between the two sizes: 29 gives 12 points, 30 gives 13.
    EXPECT_EQ(small.symbolPoints(), 12);
    EXPECT_EQ(large.symbolPoints(), 13);
    EXPECT_EQ(small.sizeHint(), QSize(29, 29));
    small.show();
    // The menu must open without blocking: keyClick has to return while it is still visible, or
    // the check below would never see it.
    QTest::keyClick(&small, Qt::Key_Down);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(ButtonsTest, TitledButtonsKeepTheirTitleAndRole)
{
    int runs = 0;
    QWidget window;
    QPushButton* cancel = TitledButtons::button(QStringLiteral("Abbrechen"), QStringLiteral("xmark"),
                                                ButtonRole::cancel, [&] { ++runs; }, &window);
    // A null action is accepted, so a button can be made for its looks alone.
    QPushButton* remove = TitledButtons::button(QStringLiteral("Delete"), QStringLiteral("trash"),
                                                ButtonRole::destructive, nullptr, &window);
    EXPECT_EQ(cancel->text(), QStringLiteral("Abbrechen"));
    EXPECT_FALSE(cancel->icon().isNull());
    // The destructive role shows in the button's palette, as red text.
    EXPECT_EQ(remove->palette().color(QPalette::ButtonText), Theme::red());
    cancel->click();
    EXPECT_EQ(runs, 1);
    // The window owns the menu. QPushButton does not take ownership of a menu it is given, so
    // without a parent it would have to be deleted by hand.
    auto* menu = new QMenu(&window);
    QPushButton* withMenu = TitledButtons::menu(QStringLiteral("More"), QStringLiteral("ellipsis"), menu, &window);
    EXPECT_EQ(withMenu->menu(), menu);
}

} // namespace mirelto::test
