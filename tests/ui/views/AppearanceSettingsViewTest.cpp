/*
 * Drives a live settings page both ways: clicks and slider moves on its controls must reach the
 * stored keys in `defaults`, and setters called on `settings` must reach what the page, its cards
 * and the preview show. Each test starts with a page built by the fixture, and later steps in a
 * test start from the values earlier steps left, so their order matters. The drawing checks render
 * a widget over a known ground and compare chosen pixels with colours blended from the theme,
 * within a tolerance.
 */
#include "ViewFixture.h"

#include "ui/views/AppIconThumb.h"
#include "ui/views/AppearancePreview.h"
#include "ui/views/AppearanceSettingsView.h"
#include "ui/views/ColorWell.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Swatch.h"
#include "ui/views/ThemeCard.h"
#include "ui/views/ThemeMini.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace mirelto::test {

class AppearancePageTest : public ViewTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the next line dereferences `settings`, which this
        // class does not create itself.
        ViewTest::SetUp();
        page = std::make_unique<AppearanceSettingsView>(*settings);
        page->resize(820, 900);
    }
    std::unique_ptr<AppearanceSettingsView> page;
};

// Each step reads the key straight after the action, with no event loop turn between, so a write
// that was queued or put on a timer would fail here.
TEST_F(AppearancePageTest, EveryControlWritesItsKeyAtOnce)
{
    QTest::mouseClick(page->densityPicker()->button(0), Qt::LeftButton);
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.density")), QStringLiteral("compact"));

    // Slider positions are steps, not percentages: 0 gives 0.85, 3 gives 1.0 and 9 gives 1.3, so
    // one step is worth 0.05. The comparisons are exact, so the stored number must be the very
    // double the literal gives.
    page->textScaleSlider()->setValue(0);
    EXPECT_EQ(defaults.number(QStringLiteral("appearance.textScale")), 0.85);
    EXPECT_EQ(page->textScaleValue()->text(), QStringLiteral("85%"));
    page->textScaleSlider()->setValue(9);
    EXPECT_EQ(defaults.number(QStringLiteral("appearance.textScale")), 1.3);
    EXPECT_EQ(page->textScaleValue()->text(), QStringLiteral("130%"));
    page->textScaleSlider()->setValue(3);
    EXPECT_EQ(defaults.number(QStringLiteral("appearance.textScale")), 1.0);

    // This slider counts pixels directly. 0 is a real value to store, not a sign that nothing is
    // set.
    page->radiusSlider()->setValue(0);
    EXPECT_EQ(defaults.number(QStringLiteral("appearance.radius")), 0.0);
    EXPECT_EQ(page->radiusValue()->text(), QStringLiteral("0px"));
    page->radiusSlider()->setValue(14);
    EXPECT_EQ(page->radiusValue()->text(), QStringLiteral("14px"));

    // The lookup goes by item data because the visible text can carry more than the font name.
    // findData gives -1 for a missing entry, and the assertion stops the test before that index is
    // used.
    const int firaIndex = page->monoFontPicker()->findData(QStringLiteral("Fira Code"));
    ASSERT_GE(firaIndex, 0);
    // QComboBox emits `activated` for a user's choice but not for setCurrentIndex, so the signal
    // is emitted by hand to stand for the user.
    Q_EMIT page->monoFontPicker()->activated(firaIndex);
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.monoFont")), QStringLiteral("Fira Code"));

    QTest::mouseClick(page->timeFormatPicker()->button(1), Qt::LeftButton);
    EXPECT_EQ(defaults.boolean(QStringLiteral("appearance.hour12")), true);

    // A click toggles, so the expected values also fix the starting state: milliseconds and glow
    // begin on, alternate rows begin off.
    page->millisecondsSwitch()->click();
    EXPECT_EQ(defaults.boolean(QStringLiteral("appearance.showMs")), false);
    page->altRowsSwitch()->click();
    EXPECT_EQ(defaults.boolean(QStringLiteral("appearance.altRows")), true);
    page->glowSwitch()->click();
    EXPECT_EQ(defaults.boolean(QStringLiteral("appearance.glow")), false);

    const int ru = page->languagePicker()->findData(QStringLiteral("ru"));
    ASSERT_GE(ru, 0);
    Q_EMIT page->languagePicker()->activated(ru);
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.language")), QStringLiteral("ru"));

    // The System card comes first and shifts the rest by one: card 3 shows the palette at index 2.
    page->themeCards().at(3)->click();
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.theme")), ThemePalette::all().at(2).id);
    page->themeCards().front()->click();
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.theme")), QStringLiteral("system"));

    // Selecting has to move the mark, not add one, so the first thumb is checked along with the
    // new one.
    page->iconThumbs().at(5)->click();
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.appIcon")), QStringLiteral("sunset"));
    EXPECT_TRUE(page->iconThumbs().at(5)->selected());
    EXPECT_FALSE(page->iconThumbs().at(0)->selected());
}

TEST_F(AppearancePageTest, SwatchesWriteAndMarkTheAccent)
{
    // Asserted before the at() calls below, which would throw on a shorter list.
    ASSERT_EQ(page->presetSwatches().size(), 10u);
    EXPECT_TRUE(page->defaultSwatch()->on());
    EXPECT_EQ(page->hexLabel()->text(), QStringLiteral("#29B8CC"));

    page->presetSwatches().at(4)->click();
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.accent")), QStringLiteral("#EC4899"));
    EXPECT_TRUE(page->presetSwatches().at(4)->on());
    EXPECT_FALSE(page->defaultSwatch()->on());
    EXPECT_EQ(page->presetSwatches().at(4)->toolTip(), QStringLiteral("#EC4899"));

    // Preset 0 has the colour the label showed for the default accent. Here it is named
    // explicitly, in lower case, and must still be found.
    settings->setAccent(QStringLiteral("#29b8cc"));
    EXPECT_TRUE(page->presetSwatches().at(0)->on()) << "the comparison upper-cases the stored text";

    // A valid colour that no swatch offers leaves them all unmarked, while the label still shows
    // it.
    settings->setAccent(QStringLiteral("#123456"));
    for (Swatch* s : page->presetSwatches())
        EXPECT_FALSE(s->on());
    EXPECT_FALSE(page->defaultSwatch()->on());
    EXPECT_EQ(page->hexLabel()->text(), QStringLiteral("#123456"));

    // G is not a hexadecimal digit, so this text gives no colour. The label and the well fall back
    // to the theme's own accent, not to the #123456 set before.
    settings->setAccent(QStringLiteral("#GG0000"));
    EXPECT_EQ(page->hexLabel()->text(), QStringLiteral("#29B8CC"));
    EXPECT_EQ(page->colorWell()->color(), Theme::rgb(0x29B8CC));

    // The default swatch clears the key instead of storing a hex text, so the accent goes on
    // following the theme in use.
    page->defaultSwatch()->click();
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.accent")), QString());
}

TEST_F(AppearancePageTest, ColourWellTruncatesChannels)
{
    // Channels are cut, not rounded: 0.999 × 255 is 254.7 and gives FE, where rounding would give
    // FF; 0.5 × 255 is about 127.5 and gives 7F.
    EXPECT_EQ(ColorWell::hexText(QColor::fromRgbF(0.999f, 0.5f, 0.0f)), QStringLiteral("#FE7F00"));
    EXPECT_EQ(ColorWell::hexText(QColor::fromRgbF(1.0f, 1.0f, 1.0f)), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(ColorWell::hexText(QColor::fromHsvF(0.0f, 1.0f, 1.0f)), QStringLiteral("#FF0000"));
    // A default-constructed QColor is invalid. It must give no text at all, since black would look
    // like a choice.
    EXPECT_EQ(ColorWell::hexText(QColor()), std::nullopt);
    settings->setAccent(QStringLiteral("#3B82F6"));
    page->pickColor(QColor());
    EXPECT_EQ(settings->accent(), QStringLiteral("#3B82F6")) << "an unusable colour changes nothing";
    page->pickColor(QColor::fromRgbF(0.999f, 0.0f, 0.0f));
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.accent")), QStringLiteral("#FE0000"));
}

TEST_F(AppearancePageTest, ResetKeepsTheLanguageAndRedrawsWithTheDefaults)
{
    // These values lie away from the defaults expected after the reset, such as radius 0 against
    // 8, so a checked setting that the reset skipped would show up below.
    settings->setLanguage(QStringLiteral("fr"));
    settings->setTheme(QStringLiteral("paper"));
    settings->setAccent(QStringLiteral("#EF4444"));
    settings->setDensity(Density::comfortable);
    settings->setTextScale(1.3);
    settings->setRadius(0);
    settings->setHour12(true);
    settings->setShowMs(false);
    settings->setAltRows(true);
    settings->setGlow(false);
    settings->setAppIcon(QStringLiteral("mono"));
    // Proves that the label moved first; otherwise the 100% after the reset could come from a
    // label that never changed.
    EXPECT_EQ(page->textScaleValue()->text(), QStringLiteral("130%"));

    page->resetButton()->click();
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.language")), QStringLiteral("fr"));
    EXPECT_EQ(settings->language(), QStringLiteral("fr"));
    // The reset theme is midnight, not "system". That is why card 1, the one after the System
    // card, is the checked one at the end.
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.theme")), QStringLiteral("midnight"));
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.accent")), QString());
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.density")), QStringLiteral("regular"));
    EXPECT_EQ(defaults.number(QStringLiteral("appearance.radius")), 8.0);
    EXPECT_EQ(defaults.boolean(QStringLiteral("appearance.showMs")), true);
    EXPECT_EQ(defaults.string(QStringLiteral("appearance.appIcon")), QStringLiteral("radar"));

    // From here on the controls are read instead of the stored keys: a reset that wrote the keys
    // without refreshing the page would fail in this half.
    EXPECT_EQ(page->textScaleValue()->text(), QStringLiteral("100%"));
    EXPECT_EQ(page->radiusValue()->text(), QStringLiteral("8px"));
    EXPECT_EQ(page->densityPicker()->selection(), QVariant(QStringLiteral("regular")));
    EXPECT_TRUE(page->millisecondsSwitch()->isChecked());
    EXPECT_FALSE(page->altRowsSwitch()->isChecked());
    EXPECT_TRUE(page->glowSwitch()->isChecked());
    EXPECT_TRUE(page->defaultSwatch()->on());
    EXPECT_TRUE(page->themeCards().at(1)->isChecked());
    EXPECT_EQ(page->languagePicker()->currentData(), QVariant(QStringLiteral("fr")));
}

TEST_F(AppearancePageTest, TimeHintFollowsTheClockSettings)
{
    // The dot before the milliseconds is used as their sign, so no other part of the hint may
    // contain one.
    const QString withMs = page->timeFormatHint()->text();
    EXPECT_TRUE(withMs.contains(QLatin1Char('.'))) << withMs.toStdString();
    // Either suffix passes, so the result does not depend on the half of the day the sample time
    // falls in.
    settings->setHour12(true);
    EXPECT_TRUE(page->timeFormatHint()->text().endsWith(QLatin1String("AM"))
                || page->timeFormatHint()->text().endsWith(QLatin1String("PM")));
    settings->setShowMs(false);
    EXPECT_FALSE(page->timeFormatHint()->text().contains(QLatin1Char('.')));
}

TEST_F(AppearancePageTest, CodeFontEntriesSayWhenAFontIsMissing)
{
    // Starting from false shows that the first call really sets the flag; the second call must
    // then turn it back from true.
    bool installed = false;
    // The system's own design is shown by the family it is here, never by
    // the stored macOS name.
    const QString system = QStringLiteral("System monospace (%1)").arg(Theme::systemMonoFamily());
    EXPECT_EQ(AppearanceSettingsView::monoFontEntry(QStringLiteral("SF Mono"), &installed), system);
    EXPECT_TRUE(installed);
    EXPECT_TRUE(QFontDatabase::isFixedPitch(Theme::systemMonoFamily()));
    EXPECT_EQ(AppearanceSettingsView::monoFontEntry(QStringLiteral("No Such Mono 9"), &installed),
              QStringLiteral("No Such Mono 9 — not installed"));
    EXPECT_FALSE(installed);
    EXPECT_EQ(page->monoFontPicker()->count(), 8);
    // The item keeps the stored name as its data and shows the local family as its text, so the
    // saved setting does not depend on this machine's fonts.
    EXPECT_EQ(page->monoFontPicker()->itemData(0), QVariant(QStringLiteral("SF Mono")));
    EXPECT_EQ(page->monoFontPicker()->itemText(0), system);
    // Percentages are rounded: 1.15 * 100 comes to 114.99999999999999 in doubles, and cutting it
    // would show 114%. Radii are cut instead, so 8.9 shows as 8px.
    EXPECT_EQ(AppearanceSettingsView::textSizeLabel(0.85), QStringLiteral("85%"));
    EXPECT_EQ(AppearanceSettingsView::textSizeLabel(1.15), QStringLiteral("115%"));
    EXPECT_EQ(AppearanceSettingsView::radiusLabel(8.9), QStringLiteral("8px"));
}

TEST_F(AppearancePageTest, ThemeCardsPreviewTheirPalettesAndTheUserAccent)
{
    // The palette list decides the drawing: one palette fills the whole card, two share it along
    // the diagonal.
    ThemeCard graphite(*settings, QStringLiteral("graphite"), QStringLiteral("Graphite"),
                       {ThemePalette::find(QStringLiteral("graphite"))});
    // Without a user accent the card shows the accent of the palette it previews; a user accent
    // replaces it on the card too.
    EXPECT_EQ(graphite.accentFor(ThemePalette::find(QStringLiteral("graphite"))), Theme::rgb(0xF59E0B));
    settings->setAccent(QStringLiteral("#EC4899"));
    EXPECT_EQ(graphite.accentFor(ThemePalette::find(QStringLiteral("graphite"))), Theme::rgb(0xEC4899));
    settings->setAccent(QString());

    // The System card: midnight above the diagonal, daylight below it.
    ThemeCard system(*settings, QStringLiteral("system"), QStringLiteral("System"),
                     {ThemePalette::find(QStringLiteral("midnight")), ThemePalette::find(QStringLiteral("daylight"))});
    const QImage img = renderOver(system, Qt::black, QSize(140, system.sizeHint().height()));
    // One point on each side of the diagonal. The lightness limits, 60 and 200 on a scale to 255,
    // leave room for details drawn over the two grounds.
    const QColor upperLeft = img.pixelColor(60, 10), lowerRight = img.pixelColor(130, 64);
    EXPECT_LT(upperLeft.lightness(), 60);
    EXPECT_GT(lowerRight.lightness(), 200);

    // Selected: accent border; not selected: faint hairline.
    settings->setTheme(QStringLiteral("graphite"));
    // Column 70 is the middle of the top edge, away from the corners. Rows 0 and 1 must both be
    // accent, so the selected border is at least two pixels thick.
    const QImage sel = renderOver(graphite, Qt::black, QSize(140, graphite.sizeHint().height()));
    EXPECT_TRUE(near(sel.pixelColor(70, 0), Theme::accent(), 3));
    EXPECT_TRUE(near(sel.pixelColor(70, 1), Theme::accent(), 3));
    const QImage unsel = renderOver(system, Qt::black, QSize(140, system.sizeHint().height()));
    // The blending is nested in painting order: the card's 3.5 % fill goes over black first, then
    // the 8 % hairline goes over that result.
    EXPECT_TRUE(near(unsel.pixelColor(70, 0), over(over(Qt::black, Theme::fg(), 0.035), Theme::fg(), 0.08)));
    keepRender(sel, QStringLiteral("card-graphite-selected"));
    keepRender(unsel, QStringLiteral("card-system"));

    // The path covers the lower right half: in a 10 by 10 square, (9, 9) lies inside and (1, 1)
    // outside.
    EXPECT_TRUE(DiagonalHalf::path(QRectF(0, 0, 10, 10)).contains(QPointF(9, 9)));
    EXPECT_FALSE(DiagonalHalf::path(QRectF(0, 0, 10, 10)).contains(QPointF(1, 1)));
}

TEST_F(AppearancePageTest, PreviewRowsFollowDensityAltRowsAndTheClock)
{
    // The preview is given no settings object, yet it and its static helpers answer for whatever
    // the last setter left, so each setter must come before the value it affects is read.
    AppearancePreview preview;
    preview.resize(600, preview.sizeHint().height());
    settings->setDensity(Density::compact);
    EXPECT_EQ(AppearancePreview::rowPadding(), 5);
    const int compact = preview.sizeHint().height();
    settings->setDensity(Density::comfortable);
    EXPECT_EQ(AppearancePreview::rowPadding(), 10);
    // Padding grows from 5 to 10, which adds 5 pixels on two sides of five rows: 50 in all.
    EXPECT_EQ(preview.sizeHint().height(), compact + 5 * 2 * 5);

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    // Rows lie 1370 ms apart and the last is the newest: row 0 of 5 is 5 × 1370 = 6850 ms old, row
    // 4 is 1370 ms old.
    EXPECT_EQ(AppearancePreview::rowTime(now, 0, 5), now.addMSecs(-6850));
    EXPECT_EQ(AppearancePreview::rowTime(now, 4, 5), now.addMSecs(-1370));

    settings->setTheme(QStringLiteral("midnight"));
    // Row 1 is the selected one and takes an accent fill, at 12 % in midnight and 14 % in paper.
    EXPECT_EQ(AppearancePreview::rowFill(1), GlassPaint::alpha(Theme::accent(), 0.12));
    EXPECT_EQ(AppearancePreview::rowFill(3).alpha(), 0);
    // Stripes fall on odd rows, so 3 is tinted and 2 stays clear. Row 1 is odd as well, but its
    // selection wins, as the paper check below shows with stripes still on.
    settings->setAltRows(true);
    EXPECT_EQ(AppearancePreview::rowFill(3), GlassPaint::alpha(Theme::fg(), 0.03));
    EXPECT_EQ(AppearancePreview::rowFill(2).alpha(), 0);
    settings->setTheme(QStringLiteral("paper"));
    EXPECT_EQ(AppearancePreview::rowFill(1), GlassPaint::alpha(Theme::accent(), 0.14));

    // The selected row's fill over the preview's own tint.
    settings->setTheme(QStringLiteral("midnight"));
    // A fixed time keeps the drawn row times the same in every run.
    preview.setNowForTesting(now);
    const QColor bg = Theme::solidSurface();
    const QImage img = renderOver(preview, bg, QSize(600, preview.sizeHint().height()));
    const QRectF row = preview.rowRect(1);
    const QColor base = over(bg, Theme::fg(), 0.025);
    // Two pixels below the row's top lies within its padding of 10, so the sample meets the fill
    // and not the text.
    EXPECT_TRUE(near(img.pixelColor(int(row.center().x()) + 120, int(row.top()) + 2), over(base, Theme::accent(), 0.12)));
}

} // namespace mirelto::test
