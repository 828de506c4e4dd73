/*
 * Checks the small widgets that panels are built from by their size hints, accessible names,
 * signals and single rendered pixels. Each test gets fresh appearance settings from the ViewTest
 * fixture and sets a theme itself where colours or pictures matter. Painted colours are compared
 * by drawing the widget with renderOver() on a known background and working out the blend with
 * over(). The empty-state tests that look at pictures need registerEmptyPictures() first, and the
 * copy button's timers are driven by a manual clock, so nothing waits in real time.
 */
#include "ViewFixture.h"

#include "support/TestPictures.h"

#include "guide/views/IllustrationView.h"
#include "ui/FrameClock.h"
#include "ui/views/Box.h"
#include "ui/views/CopyButton.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/InfoTip.h"
#include "ui/views/Keycap.h"
#include "ui/views/Pill.h"
#include "ui/views/Row.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/ThemedLabel.h"

#include <QClipboard>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace mirelto::test {

namespace {

// A few empty-state pictures, registered once per process.
bool registerEmptyPictures()
{
    // The static makes later callers share the first result. Only "crashes" has both a dark and a
    // light picture; the tests below rely on "notfound" and "select" being dark only.
    static const bool done = mirelto::test::registerPictures({{QStringLiteral("Empty/dark/notfound")},
                                               {QStringLiteral("Empty/dark/crashes")},
                                               {QStringLiteral("Empty/light/crashes")},
                                               {QStringLiteral("Empty/dark/select")}});
    return done;
}

} // namespace

using PanelKitTest = ViewTest;

TEST_F(PanelKitTest, CopyButtonPutsItsTextOnTheClipboardAndRevertsAfterOneAndAHalfSeconds)
{
    // Starting from other text proves that the click wrote the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    CopyButton button(QStringLiteral("curl -X GET https://example.test"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Copy"));
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
    QSignalSpy changes(&button, &CopyButton::copiedChanged);
    // The revert timers run on a test clock.
    struct Manual {
        // The destructor gives the real clock back even when the test ends early, so later tests
        // are not left with a clock that stands still.
        Manual() { FrameClock::setManual(true); }
        ~Manual() { FrameClock::setManual(false); }
    } manual;
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("curl -X GET https://example.test"));
    EXPECT_TRUE(button.copied());
    FrameClock::advance(1000);
    // A second click starts its own timer, but the first still clears the mark.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.copied());
    // The clicks come at 0 and 1000 ms. With a revert time of 1500 ms this step reaches 1499,
    // where the mark still stands, and the next millisecond clears it.
    FrameClock::advance(CopyButton::kRevertMs - 1000 - 1);
    EXPECT_TRUE(button.copied());
    FrameClock::advance(1);
    EXPECT_FALSE(button.copied());
    // The second click's timer runs out in this stretch and finds the mark already cleared. It
    // must not signal again: the two changes are one on and one off.
    FrameClock::advance(CopyButton::kRevertMs);
    EXPECT_FALSE(button.copied());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(PanelKitTest, CopyButtonShowsAGreenCheckWhileCopied)
{
    settings->setTheme(QStringLiteral("midnight"));
    CopyButton button(QStringLiteral("x"));
    auto greenish = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Strong green with weak red rules out white and grey, where the channels are
                // equal, and the black background can't match either.
                if (c.green() > 150 && c.red() < 120)
                    return true;
            }
        return false;
    };
    // Drawn once before the click, so that the later match can only come from the copied state.
    EXPECT_FALSE(greenish(renderOver(button, Qt::black)));
    button.click();
    EXPECT_TRUE(greenish(renderOver(button, Qt::black)));
}

TEST_F(PanelKitTest, EmptyStateArtResolution)
{
    // `art` has three states: a name, an empty name, and none at all.
    struct Case {
        std::optional<QString> art;
        QString title;
        std::optional<QString> resolved;
    };
    // A given name is mapped or kept as it is, whatever the title. An empty name means no picture,
    // even with a title that would have chosen one. Without a name the title decides by its
    // wording: the English and Russian requests to select give "select", while the German one
    // gives nothing.
    const std::vector<Case> cases{
        {QStringLiteral("search"), QStringLiteral("No results"), QStringLiteral("notfound")},
        {QStringLiteral("errors"), QStringLiteral("No errors"), QStringLiteral("crashes")},
        {QStringLiteral("database"), QString(), QStringLiteral("databases")},
        {QStringLiteral("plugin"), QString(), QStringLiteral("plugins")},
        {QStringLiteral("charts"), QString(), QStringLiteral("overview")},
        {QStringLiteral("logs"), QString(), QStringLiteral("logs")},
        {QString(), QStringLiteral("Select a request"), std::nullopt},
        {std::nullopt, QStringLiteral("Select a request"), QStringLiteral("select")},
        {std::nullopt, QStringLiteral("Pick a device"), QStringLiteral("select")},
        {std::nullopt, QStringLiteral("Выберите запрос"), QStringLiteral("select")},
        {std::nullopt, QStringLiteral("Wählen Sie eine Anfrage"), std::nullopt},
        {std::nullopt, QStringLiteral("No requests"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmptyState::resolvedArt(c.art, c.title), c.resolved) << c.title.toStdString();
    // Widths go by the resolved name, so "notfound" is asked for here and not "search".
    EXPECT_EQ(EmptyState::pictureWidth(QStringLiteral("select")), 140);
    EXPECT_EQ(EmptyState::pictureWidth(QStringLiteral("notfound")), 160);
    EXPECT_EQ(EmptyState::pictureWidth(QStringLiteral("loading")), 160);
    EXPECT_EQ(EmptyState::pictureWidth(QStringLiteral("crashes")), 200);
}

TEST_F(PanelKitTest, EmptyStateShowsAPictureWhenThereIsOneElseTheIcon)
{
    // Without the pictures the states would fall back to their icons and the checks below would
    // have nothing to look at.
    ASSERT_TRUE(registerEmptyPictures()) << "could not compile the test pictures with rcc";
    settings->setTheme(QStringLiteral("midnight"));
    EmptyState search(QStringLiteral("magnifyingglass"), QStringLiteral("No results"), QStringLiteral("Try again"),
                      QStringLiteral("search"));
    ASSERT_NE(search.illustration(), nullptr);
    // The picture's frame, with room above and below for its bob.
    EXPECT_EQ(search.illustration()->pictureFrame(), QSizeF(160, 80));
    // The bob adds 10 to the height, 80 to 90, and nothing to the width.
    EXPECT_EQ(search.illustration()->sizeHint(), QSize(160, 90));
    EXPECT_EQ(search.spacing(), 10);

    // The light picture wins on a light palette with a bright well; a dark
    // palette never uses it.
    EmptyState darkErrors(QStringLiteral("exclamationmark.triangle"), QStringLiteral("No errors"), QString(),
                          QStringLiteral("errors"));
    ASSERT_NE(darkErrors.illustration(), nullptr);
    EXPECT_EQ(darkErrors.illustration()->folder(), QStringLiteral("Empty/dark"));
    EXPECT_EQ(darkErrors.illustration()->sizeHint().width(), 200);
    // An empty hint makes no label at all, so callers must expect null here.
    EXPECT_EQ(darkErrors.hintLabel(), nullptr);
    settings->setTheme(QStringLiteral("daylight"));
    EmptyState lightErrors(QStringLiteral("exclamationmark.triangle"), QStringLiteral("No errors"), QString(),
                           QStringLiteral("errors"));
    ASSERT_NE(lightErrors.illustration(), nullptr);
    EXPECT_EQ(lightErrors.illustration()->folder(), QStringLiteral("Empty/light"));
    // Only a dark picture exists: it is used on the light palette too.
    EmptyState lightSearch(QStringLiteral("magnifyingglass"), QStringLiteral("No results"), QString(),
                           QStringLiteral("search"));
    EXPECT_EQ(lightSearch.illustration()->folder(), QStringLiteral("Empty/dark"));

    // No art is named, so the title picks the "select" picture. This kind of state is also set
    // tighter, with a spacing of 6 instead of 10, and has a lighter title.
    EmptyState select(QStringLiteral("cursorarrow.click.2"), QStringLiteral("Select a request"), QString());
    ASSERT_NE(select.illustration(), nullptr);
    EXPECT_EQ(select.illustration()->sizeHint().width(), 140);
    EXPECT_EQ(select.spacing(), 6);
    EXPECT_EQ(select.titleLabel()->font().weight(), QFont::DemiBold);

    // No picture ships for "storage".
    EmptyState missing(QStringLiteral("tray"), QStringLiteral("Nothing yet"), QStringLiteral("Hint"),
                       QStringLiteral("storage"));
    // The name is accepted but no picture is registered under it, so the state keeps its icon and
    // the usual bold title.
    EXPECT_EQ(missing.illustration(), nullptr);
    ASSERT_NE(missing.hintLabel(), nullptr);
    EXPECT_TRUE(missing.hintLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(missing.titleLabel()->font().weight(), QFont::Bold);

    EmptyNote note(QStringLiteral("No frames"), QStringLiteral("tray"));
    EXPECT_EQ(note.hintLabel(), nullptr);
    EXPECT_EQ(note.titleLabel()->text(), QStringLiteral("No frames"));
}

TEST_F(PanelKitTest, PillIsAsWideAsItsTextOrItsMinimum)
{
    const QFontMetricsF fm(Pill::font());
    Pill plain(QStringLiteral("GET"), Theme::blue());
    // The text has 10 pixels of padding in all, and the tolerance of 1 allows for rounding to
    // whole pixels.
    EXPECT_NEAR(plain.sizeHint().width(), fm.horizontalAdvance(QStringLiteral("GET")) + 10, 1);
    Pill wide(QStringLiteral("GET"), Theme::blue(), 60);
    // The minimum is the width of the whole pill with its padding, not of the text alone.
    EXPECT_EQ(wide.sizeHint().width(), 60);
    Pill longText(QStringLiteral("A VERY LONG LABEL TEXT"), Theme::blue(), 60);
    EXPECT_GT(longText.sizeHint().width(), 60);
    // Less than two text lines high: a long label widens the pill and does not wrap.
    EXPECT_LT(longText.sizeHint().height(), 2 * fm.height());

    settings->setTheme(QStringLiteral("midnight"));
    const QColor bg = Theme::solidSurface();
    const QImage img = renderOver(wide, bg);
    // Column 2 lies inside the border and left of the text, so it shows the bare 14% fill.
    EXPECT_TRUE(near(img.pixelColor(2, img.height() / 2), over(bg, Theme::blue(), 0.14)));
    // The border is painted over the fill, so its colour is blended twice. For a channel of 0
    // under a blue of 200, the fill gives 28 and the 35% border on top of it gives 88.
    EXPECT_TRUE(near(img.pixelColor(0, img.height() / 2), over(over(bg, Theme::blue(), 0.14), Theme::blue(), 0.35)));
}

TEST_F(PanelKitTest, LabelsRowsAndKeycaps)
{
    SectionLabel label(QStringLiteral("Request Headers"));
    EXPECT_EQ(label.text(), QStringLiteral("REQUEST HEADERS"));
    // Only the shown text is in capitals; the accessible name keeps the spelling it was given.
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Request Headers"));

    Row bare(QStringLiteral("Port"), QString(), new QWidget);
    EXPECT_EQ(bare.hintLabel(), nullptr);
    Row hinted(QStringLiteral("Port"), QStringLiteral("Where apps connect"), new QWidget);
    ASSERT_NE(hinted.hintLabel(), nullptr);
    EXPECT_TRUE(hinted.hintLabel()->wordWrap());
    // The bare widget had no name of its own; the row passes its title on, so a screen reader can
    // name the control.
    EXPECT_EQ(hinted.content()->accessibleName(), QStringLiteral("Port"));

    Keycap key(QStringLiteral("K"));
    // One narrow letter still gets a key of at least 22 by 20.
    EXPECT_GE(key.sizeHint().width(), 22);
    EXPECT_GE(key.sizeHint().height(), 20);
    settings->setTheme(QStringLiteral("midnight"));
    const QColor bg = Theme::solidSurface();
    const QImage img = renderOver(key, bg);
    // Column 3 is past the key's edge and before its letter, where only the 8% fill shows.
    EXPECT_TRUE(near(img.pixelColor(3, img.height() / 2), over(bg, Theme::fg(), 0.08)));
}

TEST_F(PanelKitTest, BoxFollowsTheCornerRadiusSetting)
{
    settings->setTheme(QStringLiteral("midnight"));
    // The same box is drawn under both settings, so a change has to reach a widget that already
    // exists.
    Box box;
    settings->setRadius(0);
    // With square corners the box paints its very first pixel. With a radius of 12 that pixel is
    // left alone, so the background must come through exactly, hence the tolerance of 0.
    EXPECT_FALSE(near(renderOver(box, kGray, QSize(60, 40)).pixelColor(0, 0), kGray, 0));
    settings->setRadius(12);
    EXPECT_TRUE(near(renderOver(box, kGray, QSize(60, 40)).pixelColor(0, 0), kGray, 0));
}

TEST_F(PanelKitTest, InfoTipTooltipAndPopover)
{
    InfoTip tip(QStringLiteral("Press `⌘K` to open **search** or run `npm start`."));
    // The tooltip is plain text: the backticks are dropped but the asterisks stay.
    EXPECT_EQ(tip.toolTip(), QStringLiteral("Press ⌘K to open **search** or run npm start."));
    tip.show();
    QTest::mouseClick(&tip, Qt::LeftButton);
    EXPECT_TRUE(tip.shown());
    ASSERT_NE(tip.popover(), nullptr);
    EXPECT_TRUE(tip.popover()->isVisible());
    EXPECT_GE(tip.popover()->width(), 300 + 28);
    keepRender(tip.popover()->grab().toImage(), QStringLiteral("infotip-popover"));
    // Closing the popover itself, not a second click on the tip, must also reset shown().
    tip.popover()->close();
    EXPECT_FALSE(tip.shown());
}

TEST_F(PanelKitTest, FilterBarHandsOnItsQuery)
{
    FilterBar bar(QStringLiteral("Filter requests"));
    QSignalSpy spy(&bar, &FilterBar::queryChanged);
    bar.setQuery(QStringLiteral("api"));
    EXPECT_EQ(bar.query(), QStringLiteral("api"));
    // Setting the query from code signals too, and just once.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(bar.searchField()->accessibleName(), QStringLiteral("Filter requests"));
}


TEST_F(PanelKitTest, EmptyStateShowsAWrappedHintWhole)
{
    // Wider than the hint's 420 but narrower than the row: the row's width
    // alone would fit it on one line.
    const QString hint = QStringLiteral("Connect an app over the debug link to see its traffic here, then pick a row.");
    // Below the hint's limit of 420, right at it, and twice above it.
    for (int width : {260, 420, 700, 900}) {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        auto* state = new EmptyState(QStringLiteral("tray"), QStringLiteral("No requests yet"), hint, std::nullopt, &host);
        column->addWidget(state);
        host.resize(width, 400);
        host.show();
        // Lays the column out at once, so the sizes below are not those from before the resize.
        column->activate();
        QCoreApplication::processEvents();
        ThemedLabel* label = state->hintLabel();
        const int lineHeight = label->fontMetrics().lineSpacing();
        // A layout can force a window up to its minimum size, so an unchanged width shows that the
        // state's minimum is no wider than the pane.
        EXPECT_EQ(host.width(), width) << "the state narrows with its pane";
        EXPECT_LE(label->width(), std::min(420, width)) << width;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << width;
        // Two lines even at 900 show that the height was worked out from the label's own width and
        // not from the row's.
        EXPECT_GE(label->height(), 2 * lineHeight) << width;
        EXPECT_LE(state->titleLabel()->width(), width) << width;
        EXPECT_GE(state->titleLabel()->height(), state->titleLabel()->heightForWidth(state->titleLabel()->width()));
    }
}

} // namespace mirelto::test
