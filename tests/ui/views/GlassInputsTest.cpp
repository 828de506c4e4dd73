/*
 * Drives the glass input controls and small labels with simulated keys and clicks, then checks
 * their state, signal counts and single pixels. Nearly all colour checks take the same path: the
 * theme is chosen through the fixture's `settings`, the widget is drawn with `renderOver` on a
 * known ground, and one pixel is compared with the blend from `over`, within the tolerance of
 * `near`. The theme has to be set before `Theme::solidSurface()` is read, so that ground and
 * widget use the same palette. Only the first test grabs a real window.
 */
#include "ViewFixture.h"

#include <QGuiApplication>
#include <QIcon>

#include "ui/views/AppIconView.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/MiniTag.h"
#include "ui/views/PaneHeader.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StatusDot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace mirelto::test {

using GlassInputsTest = ViewTest;

// Under the application's style sheet the search field's text runs over its
// well, not over an opaque panel of its own.
TEST_F(GlassInputsTest, TheSearchFieldsWellShowsBehindItsText)
{
    ApplicationTheme::install();
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        // The window fills its own background, so a translucent well has something to blend with.
        // The field is a child of the window, which deletes it.
        QWidget window;
        window.resize(300, 50);
        window.setAutoFillBackground(true);
        auto* field = new GlassSearchField(QStringLiteral("Filter"), QStringLiteral("magnifyingglass"), &window);
        field->setGeometry(10, 10, 280, 30);
        window.show();
        // A window that is not yet exposed may have nothing on screen to grab, so the test stops
        // here rather than compare meaningless pixels.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        // Painted through the window, as the screen shows it.
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        // Both samples lie on row 25, the middle of the field: x = 14 is 4 points inside its left
        // edge and x = 260 is 250 points inside. Comparing the field with itself needs no fixed
        // colour per theme, and a panel behind the text alone would make the two differ by more
        // than 3.
        const QColor besideTheIcon = shown.pixelColor(10 + 4, 25);
        const QColor behindTheText = shown.pixelColor(10 + 250, 25);
        EXPECT_TRUE(near(behindTheText, besideTheIcon, 3)) << theme;
    }
}

TEST_F(GlassInputsTest, SearchFieldShowsItsClearButtonWhileThereIsText)
{
    GlassSearchField field(QStringLiteral("Search"), QStringLiteral("magnifyingglass"));
    // A child's `isVisible()` stays false until its parent is shown, so without this call the
    // clear button checks below could not tell a hidden button from an unshown field.
    field.show();
    QSignalSpy spy(&field, &GlassSearchField::textChanged);
    EXPECT_FALSE(field.clearButton()->isVisible());
    QTest::keyClicks(field.lineEdit(), QStringLiteral("a"));
    EXPECT_TRUE(field.clearButton()->isVisible());
    field.setText(QStringLiteral("   "));
    EXPECT_TRUE(field.clearButton()->isVisible()) << "spaces count as text";
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(field.text(), QString());
    EXPECT_FALSE(field.clearButton()->isVisible());
    // One signal for each change of text: "a" typed, three spaces set by `setText`, and the text
    // emptied by the clear button.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(field.height(), 30);
    EXPECT_EQ(field.lineEdit()->accessibleName(), QStringLiteral("Search"));

    settings->setTheme(QStringLiteral("midnight"));
    const QColor bg = Theme::solidSurface();
    // The field was emptied above, and row 28 of 30 lies near the bottom edge, below the line of
    // text. The well takes a quarter of black there: a channel of 100 in the ground comes out at
    // 75.
    EXPECT_TRUE(near(renderOver(field, bg, QSize(200, 30)).pixelColor(100, 28), over(bg, Qt::black, 0.25)));
}

TEST_F(GlassInputsTest, FieldsAreMonoOrSecureAsAsked)
{
    // The text scale reaches only the field made with both flags, which gets 12 * 1.2 = 14.4
    // points. The one made without them keeps 12.5 points although the scale is still 1.2.
    settings->setTextScale(1.2);
    GlassField secure(QStringLiteral("Password"), true, true);
    EXPECT_EQ(secure.echoMode(), QLineEdit::Password);
    EXPECT_DOUBLE_EQ(secure.font().pointSizeF(), 12 * 1.2);
    GlassField plain(QStringLiteral("Name"));
    EXPECT_EQ(plain.echoMode(), QLineEdit::Normal);
    EXPECT_DOUBLE_EQ(plain.font().pointSizeF(), 12.5);
    settings->setTheme(QStringLiteral("daylight"));
    const QColor bg = Theme::solidSurface();
    EXPECT_TRUE(near(renderOver(plain, bg, QSize(200, 30)).pixelColor(100, 28), over(bg, Qt::white, 0.55)));
}

// The application's style sheet (for menus and tooltips) leaves the glass
// of a field clear over what lies behind it.
TEST_F(GlassInputsTest, FieldsStayGlassUnderTheApplicationStyleSheet)
{
    settings->setTheme(QStringLiteral("midnight"));
    qApp->setStyleSheet(QStringLiteral("QMenu { padding: 4px; }"));
    GlassField field(QStringLiteral("Name"));
    const QColor bg = Theme::solidSurface();
    const QColor seen = renderOver(field, bg, QSize(200, 30)).pixelColor(100, 15);
    // The style sheet belongs to the whole application and would reach later tests if left set.
    // The pixel has been read by now, so `seen` still holds the look under the sheet.
    qApp->setStyleSheet(QString());
    EXPECT_TRUE(near(seen, over(bg, Qt::black, 0.25))) << seen.name().toStdString();
}

TEST_F(GlassInputsTest, PillsSelectByValue)
{
    // The initial value "none" matches none of the three items. The control has to accept that and
    // leave each pill unchecked instead of falling back to the first.
    SegmentedPills pills({{QStringLiteral("all"), QStringLiteral("All")},
                          {QStringLiteral("xhr"), QStringLiteral("XHR")},
                          {QStringLiteral("img"), QStringLiteral("Images")}},
                         QStringLiteral("none"));
    pills.show();
    QSignalSpy changed(&pills, &SegmentedPills::selectionChanged);
    QSignalSpy activated(&pills, &SegmentedPills::activated);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(pills.button(i)->isChecked()) << "a value no item has selects none";
    QTest::mouseClick(pills.button(1), Qt::LeftButton);
    EXPECT_EQ(pills.selection(), QVariant(QStringLiteral("xhr")));
    EXPECT_TRUE(pills.button(1)->isChecked());
    // Picking the selected pill again still reports the pick.
    QTest::mouseClick(pills.button(1), Qt::LeftButton);
    EXPECT_TRUE(pills.button(1)->isChecked());
    // The two signals differ on a repeated pick: the first click changes the selection and raises
    // both counts to 1, the second leaves the selection at "xhr" and raises only `activated`, to
    // 2.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(activated.count(), 2);
    // Arrow keys move the selection; Space picks the focused pill.
    QTest::keyClick(pills.button(1), Qt::Key_Right);
    EXPECT_EQ(pills.selectedIndex(), 2);
    // The selection is already on the last pill, index 2, so Right must stay there and not wrap
    // round to 0.
    QTest::keyClick(pills.button(2), Qt::Key_Right);
    EXPECT_EQ(pills.selectedIndex(), 2);
    QTest::keyClick(pills.button(0), Qt::Key_Space);
    EXPECT_EQ(pills.selectedIndex(), 0);
    pills.setSelection(QStringLiteral("img"));
    EXPECT_EQ(pills.selectedIndex(), 2);
    EXPECT_EQ(pills.button(2)->accessibleName(), QStringLiteral("Images"));

    settings->setTheme(QStringLiteral("midnight"));
    const QColor bg = Theme::solidSurface();
    const QImage img = renderOver(pills, bg);
    // The selection is now at index 2, so pill 0 shows the plain well. The sample is taken 3 rows
    // below the pill's top, at its middle column, to stay above the label.
    const QPoint unselected = pills.button(0)->geometry().center();
    EXPECT_TRUE(near(img.pixelColor(unselected.x(), pills.button(0)->geometry().top() + 3), over(bg, Qt::black, 0.25)));
}

TEST_F(GlassInputsTest, TabsUnderlineTheSelectedTitle)
{
    GlassTabs tabs({QStringLiteral("Headers"), QStringLiteral("Body"), QStringLiteral("Timing")}, -1);
    tabs.show();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tabs.button(i)->isChecked());
    // An index beyond the last tab selects nothing, just as -1 does at construction; it is not
    // clamped to tab 2.
    tabs.setSelection(7);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tabs.button(i)->isChecked());
    QSignalSpy activated(&tabs, &GlassTabs::activated);
    QTest::mouseClick(tabs.button(1), Qt::LeftButton);
    EXPECT_EQ(tabs.selection(), 1);
    EXPECT_EQ(activated.count(), 1);
    // Moving left from tab 1 also prepares the colour checks below, because `underline` samples
    // beneath tab 0 and needs that tab selected.
    QTest::keyClick(tabs.button(1), Qt::Key_Left);
    EXPECT_EQ(tabs.selection(), 0);

    // Draws the tabs anew on each call, so a theme or accent set just before is seen.
    // `QRect::bottom()` is the last row inside the rectangle, so the sample lies one row above it:
    // for a button on rows 0 to 19 that is row 18.
    auto underline = [&] {
        const QImage img = renderOver(tabs, Qt::black, QSize(400, tabs.sizeHint().height()));
        const QRect b = tabs.button(0)->geometry();
        return img.pixelColor(b.center().x(), b.bottom() - 1);
    };
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        settings->setAccent(QString());
        const QColor expected = QString::fromLatin1(theme) == QLatin1String("midnight") ? QColor(95, 240, 255)
                                                                                         : Theme::accent();
        EXPECT_TRUE(near(underline(), expected, 3)) << theme;
        // This accent is 41, 184, 204 as written, yet the underline is expected in the brighter
        // 95, 240, 255 in both themes. The pink below, 236, 72, 153, is drawn unchanged.
        settings->setAccent(QStringLiteral("#29B8CC"));
        EXPECT_TRUE(near(underline(), QColor(95, 240, 255), 3)) << theme;
        settings->setAccent(QStringLiteral("#EC4899"));
        EXPECT_TRUE(near(underline(), Theme::rgb(0xEC4899), 3)) << theme;
    }
}

TEST_F(GlassInputsTest, HeadersTagsDotsAndTheAppIcon)
{
    PaneHeader header(QStringLiteral("Requests"));
    EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("REQUESTS"));
    EXPECT_EQ(header.height(), 30);

    settings->setTheme(QStringLiteral("midnight"));
    MiniTag empty(QString(), Theme::purple());
    EXPECT_EQ(empty.sizeHint(), QSize(10, 16));
    const QColor bg = Theme::solidSurface();
    MiniTag tag(QStringLiteral("mock"), Theme::purple());
    EXPECT_TRUE(near(renderOver(tag, bg).pixelColor(2, 8), over(bg, Theme::purple(), 0.12)));

    StatusDot dot(Theme::green());
    EXPECT_EQ(dot.size(), QSize(7, 7));
    // The dot covers columns and rows 0 to 6, so (3, 3) is its exact centre, farthest from the
    // softened edge.
    EXPECT_TRUE(near(renderOver(dot, bg).pixelColor(3, 3), Theme::green()));

    // No picture for the icon and no application icon: the rounded square
    // stands in its place.
    QGuiApplication::setWindowIcon(QIcon());
    settings->setAppIcon(QStringLiteral("classic"));
    AppIconView icon(64, true);
    EXPECT_EQ(icon.size(), QSize(64, 64));
    const QImage blank = renderOver(icon, bg);
    EXPECT_TRUE(near(blank.pixelColor(32, 32), Theme::accent()));
    // The corner is allowed a difference of 6 because smoothing along the rounded edge may leave a
    // trace of colour in it.
    EXPECT_TRUE(near(blank.pixelColor(0, 0), bg, 6)) << "corners are cut";

    // The chosen icon's drawing, cut to its rounded square; it is also the
    // application's icon now, which an icon without picture shows.
    settings->setAppIcon(QStringLiteral("sunset"));
    const QImage drawn = renderOver(icon, bg);
    EXPECT_FALSE(near(drawn.pixelColor(32, 32), bg, 20)) << "the icon is drawn";
    EXPECT_FALSE(near(drawn.pixelColor(32, 32), Theme::accent(), 20));
    EXPECT_TRUE(near(drawn.pixelColor(0, 0), bg, 6)) << "corners are cut";
    // The order matters: "classic" gave the accent square earlier, when there was no application
    // icon, and gives the sunset drawing now. The same view is used throughout, so it must follow
    // the setting without being rebuilt.
    settings->setAppIcon(QStringLiteral("classic"));
    EXPECT_TRUE(near(renderOver(icon, bg).pixelColor(32, 32), drawn.pixelColor(32, 32), 4));
}

} // namespace mirelto::test
