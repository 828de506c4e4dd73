/*
 * Installs the application-wide theme over a light desktop palette and checks that menus, tool
 * tips, dialogs and the project's own widgets take its colours and follow later changes. Grabbed
 * images are judged by two helpers: the commonest colour stands for a widget's ground and the
 * lightest pixel for its text. A theme change reaches the application palette only after a delay,
 * so tests that make one wait for the new window colour before they look at widgets.
 */
#include "ViewFixture.h"

#include "ui/Symbols.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/GlassField.h"
#include "ui/views/ThemedLabel.h"

#include <QApplication>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolTip>

namespace mirelto::test {

namespace {

// The colour most pixels of the image have.
QColor commonest(const QImage& img)
{
    // Alpha is forced to full, so pixels that differ in nothing else are counted together. The
    // result is the ground as long as no single text or highlight colour covers more pixels.
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    // Starting below zero lets the first entry win at once. An empty image leaves `best` at 0,
    // which comes out as black; on a tie the hash order decides.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// The lightest pixel of the image: where a dark widget draws its text.
int lightest(const QImage& img)
{
    // A single light pixel is enough, which suits thin, smoothed glyphs. The result means
    // something only on a dark ground, since a light ground would itself give a high value. An
    // empty image gives 0.
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            best = std::max(best, img.pixelColor(x, y).lightness());
    return best;
}

// Qt shows tool tips in a private widget class without a public accessor, so it is found by class
// name among the top-level windows. Hidden ones are passed over, and null means that none is
// showing.
QWidget* shownTooltip()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    }
    return nullptr;
}

// Stores the last fully opaque pixel in `colour`; partly transparent edge pixels are skipped. If
// none is opaque, `colour` keeps its old value, so a caller has to start from one that cannot pass
// its check.
QImage opaquePixels(const QIcon& icon, QIcon::Mode mode, QColor* colour)
{
    const QImage img = icon.pixmap(32, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255)
                *colour = QColor::fromRgb(img.pixel(x, y));
    return img;
}

class ApplicationThemeTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // A light desktop, as the platform would hand it over.
        QApplication::setPalette(QApplication::style()->standardPalette());
        // The theme is chosen before the install so that the first palette applied is already
        // midnight's; the tests read it without waiting.
        settings->setTheme(QStringLiteral("midnight"));
        ApplicationTheme::install();
    }
};

} // namespace

TEST_F(ApplicationThemeTest, StandardWidgetsTakeTheThemeAndFollowItsChanges)
{
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::solidSurface());
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), Theme::text());
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Theme::accent());
    // QToolTip keeps a palette of its own beside the application's, so it has to be checked
    // separately.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), Theme::solidElevated());
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), Theme::text());

    // This menu stays open through the theme change further down, so the last grab shows the same
    // widget restyled, not a newly made one.
    QMenu menu;
    menu.addAction(ApplicationTheme::menuIcon(Symbols::name("folder")), QStringLiteral("Open session…"));
    menu.addSeparator();
    menu.addAction(ApplicationTheme::menuIcon(Symbols::name("trash")), QStringLiteral("Clear"));
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Highlights one item, so the grab also contains the accent; the menu's ground must still be
    // the commonest colour.
    menu.setActiveAction(menu.actions().first());
    QImage dark = menu.grab().toImage();
    keepRender(dark, QStringLiteral("menu-dark"));
    EXPECT_TRUE(near(commonest(dark), Theme::solidElevated(), 3)) << "a dark menu";
    EXPECT_GT(lightest(dark), 200) << "with light text";

    QToolTip::showText(QPoint(100, 300), QStringLiteral("Clear logs and network"));
    // Waits until the tip really exists, as the next line uses the returned pointer without a
    // check.
    ASSERT_TRUE(QTest::qWaitFor([] { return shownTooltip() != nullptr; }, 10000));
    const QImage tip = shownTooltip()->grab().toImage();
    keepRender(tip, QStringLiteral("tooltip-dark"));
    EXPECT_TRUE(near(commonest(tip), Theme::solidElevated(), 3));
    EXPECT_GT(lightest(tip), 200);
    QToolTip::hideText();

    // A live change of the theme reaches them, once the burst is over.
    settings->setTheme(QStringLiteral("daylight"));
    // Read at once, the palette would still be midnight's; the condition is polled for up to ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QApplication::palette().color(QPalette::Window) == Theme::rgb(0xF8F9FB); }, 10000));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), Theme::rgb(0xFFFFFF));
    const QImage light = menu.grab().toImage();
    keepRender(light, QStringLiteral("menu-light"));
    EXPECT_TRUE(near(commonest(light), Theme::rgb(0xFFFFFF), 3)) << "the open menu turns light";
}

// Re-applying the style sheet after a change must not hand widgets back the
// palette and font they had when first styled.
TEST_F(ApplicationThemeTest, WidgetsMadeBeforeAChangeKeepTheColoursAndSizeTheyTakeFromIt)
{
    // Both children are made and shown under midnight, so they have already been styled once when
    // the change comes.
    QWidget sheet;
    auto* title = new ThemedLabel(QStringLiteral("New connection"), ThemedLabel::primary(),
                                  [] { return Theme::systemFont(13); }, &sheet);
    auto* field = new GlassField(QStringLiteral("localhost"), true, false, &sheet);
    field->setText(QStringLiteral("127.0.0.1"));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    settings->setTheme(QStringLiteral("daylight"));
    // Changed right after the theme, so colour and size have to arrive together. The wait below
    // looks only at the colour, and the short pause after it lets pending events run before the
    // widgets are read.
    settings->setTextScale(1.3);
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QApplication::palette().color(QPalette::Window) == Theme::rgb(0xF8F9FB); }, 10000));
    QTest::qWait(20);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), Theme::text());
    EXPECT_EQ(title->font().pointSizeF(), Theme::systemFont(13).pointSizeF());
    EXPECT_EQ(field->palette().color(QPalette::Text), Theme::text());
    settings->setTextScale(1.0);
}

TEST_F(ApplicationThemeTest, MenuIconsTakeTheTextColourAndTheAccentsWhenHighlighted)
{
    const QIcon icon = ApplicationTheme::menuIcon(Symbols::name("folder"));
    QColor normal, active, disabled;
    opaquePixels(icon, QIcon::Normal, &normal);
    opaquePixels(icon, QIcon::Active, &active);
    EXPECT_EQ(normal, Theme::text()) << "light on a dark menu";
    EXPECT_EQ(active, Theme::onAccent()) << "on the accent of a highlighted item";
    // A faded icon may have no fully opaque pixel for opaquePixels to find, so its strongest alpha
    // is measured instead; 120 of 255 is a little under half.
    const QImage faded = icon.pixmap(32, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    int maxAlpha = 0;
    for (int y = 0; y < faded.height(); ++y)
        for (int x = 0; x < faded.width(); ++x)
            maxAlpha = std::max(maxAlpha, qAlpha(faded.pixel(x, y)));
    EXPECT_LT(maxAlpha, 120) << "disabled items fade";

    // The same icon, made once, follows the theme.
    settings->setTheme(QStringLiteral("paper"));
    // `normal` still holds midnight's text colour, so a result left over from the first call would
    // fail the comparison.
    opaquePixels(icon, QIcon::Normal, &normal);
    EXPECT_EQ(normal, Theme::rgb(0x2B2620));
    // The two icon kinds differ when highlighted: menuIcon turns to the colour for text on the
    // accent, textIcon stays with the text colour.
    opaquePixels(ApplicationTheme::textIcon(Symbols::name("folder")), QIcon::Active, &active);
    EXPECT_EQ(active, Theme::rgb(0x2B2620)) << "button icons keep the text colour";
}

TEST_F(ApplicationThemeTest, FileDialogsAndMessageBoxesAreDark)
{
    QFileDialog dialog(nullptr, QStringLiteral("Open session"), QDir::homePath(),
                       QStringLiteral("MirelTo session (*.mirelto)"));
    // A native dialog would be drawn by the platform and not by Qt's palette and style, so the
    // option has to be set before the dialog is shown.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(720, 460);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    keepRender(shot, QStringLiteral("file-dialog-dark"));
    EXPECT_LT(commonest(shot).lightness(), 60) << "a dark dialog";
    EXPECT_GT(lightest(shot), 200) << "with light text";
    // The lists are checked through their own palettes too, since a widget's palette can differ
    // from the application's.
    for (QListView* list : dialog.findChildren<QListView*>())
        EXPECT_LT(list->palette().color(QPalette::Base).lightness(), 60);

    QMessageBox box(QMessageBox::Warning, QStringLiteral("MirelTo"), QStringLiteral("The session could not be saved."),
                    QMessageBox::Ok);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QImage message = box.grab().toImage();
    keepRender(message, QStringLiteral("message-box-dark"));
    EXPECT_LT(commonest(message).lightness(), 60);
    EXPECT_GT(lightest(message), 200);
}

// The theme's palette is the application's now, but the desktop's own one
// still decides what "system" means when no portal says it.
TEST_F(ApplicationThemeTest, TheDesktopPaletteStillDecidesTheSystemTheme)
{
    // Were the application's palette taken for the desktop's, a dark theme would make "system"
    // mean dark and keep itself in place. The light desktop palette set before the install has to
    // be what is asked.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 60) << "the theme is dark";
    EXPECT_FALSE(AppearanceSettings::paletteIsDark()) << "the desktop is light";
    EXPECT_FALSE(settings->systemDark());
    settings->setTheme(QStringLiteral("system"));
    // The settings resolve "system" at once; only the application's palette follows later, hence
    // the wait.
    EXPECT_EQ(settings->palette().id, QStringLiteral("daylight"));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QApplication::palette().color(QPalette::Window) == Theme::rgb(0xF8F9FB); }, 10000));
    EXPECT_FALSE(settings->systemDark()) << "the light theme did not make the desktop light";
}

} // namespace mirelto::test
