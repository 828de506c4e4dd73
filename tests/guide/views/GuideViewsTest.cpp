/*
 * Drives the guide's widgets and checks both ends: what a widget shows, and what the center and
 * the stored defaults hold afterwards. State changes come from mouse clicks, from the center's
 * setters or from idle(), which lets the time without activity pass. A page offers its tips only
 * while it is shown, so tests show their widgets before they call idle(). Popovers and bubble
 * entrances need the event loop, so these are waited for with a limit and not read at once. The
 * last test also writes pictures in both themes when a directory is given.
 */
#include "../GuideFixture.h"

#include "guide/GuideCenter.h"
#include "guide/ToolGuides.h"
#include "guide/views/GuideButton.h"
#include "guide/views/GuideSettingsView.h"
#include "guide/views/HintBubble.h"
#include "guide/views/IdleHintsModifier.h"
#include "guide/views/ToolGuideFrame.h"
#include "guide/views/ToolGuideView.h"
#include "guide/views/ToolIntroBanner.h"
#include "guide/views/GuideGlyphs.h"
#include "platform/Defaults.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/RichTextView.h"
#include "ui/views/StyledButton.h"
#include "updater/Telemetry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace mirelto;

namespace {

// Catches what the Docs button would open in a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in the order of opening, so a test can tell the first address from the second.
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this by the name "open" given to setUrlHandler(), so it has to stay a
    // slot of that name taking one QUrl.
    void open(const QUrl& url) { opened << url; }
};

struct GuideViews : mirelto::test::GuideFixture {
    void SetUp() override
    {
        GuideFixture::SetUp();
        // Clicks on the bubble count as activity, as in the application.
        center->start();
    }
    // Waits for the bubble's entrance to end.
    static bool settled(HintBubble* bubble)
    {
        // Runs events until the bubble is visible and returns false after five seconds without it.
        // The bubble must not be null, so callers assert that first.
        return QTest::qWaitFor([&] { return bubble->isVisible(); }, 5000);
    }
    static void save(QWidget& widget, const QString& name)
    {
        // The widget is grabbed even when no directory is set, so every run checks that it can be
        // drawn. Only the file depends on MIRELTO_RENDER_DIR.
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (const QByteArray dir = qgetenv("MIRELTO_RENDER_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            image.save(QString::fromLocal8Bit(dir) + u'/' + name + QStringLiteral(".png"));
        }
    }
};

TEST_F(GuideViews, TheOwnerOfTheTipDrawsItsBubbleAndForwardsTheAnswers)
{
    QWidget window;
    window.resize(820, 520);
    auto* column = new QVBoxLayout(&window);
    auto* logs = new QWidget(&window);
    auto* api = new QWidget(&window);
    column->addWidget(logs);
    column->addWidget(api);
    // Hidden before the window shows, so of the two pages only the API one becomes visible and
    // registers its context.
    logs->hide();
    // Both helpers are declared after the window, so they are destroyed before the pages they are
    // attached to.
    IdleHintsModifier logsTips(logs, "tool.logs", ToolGuides::idleHints(Tool::logs), Qt::AlignBottom, 0, *center);
    IdleHintsModifier apiTips(api, "tool.api", ToolGuides::idleHints(Tool::api), Qt::AlignBottom, 0, *center);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(center->context("tool.logs")) << "hidden pages offer nothing";
    ASSERT_TRUE(center->context("tool.api"));

    // Half a second past the default delay of 25 seconds.
    idle(25.5);
    HintBubble* bubble = apiTips.bubble();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->hint().id, u"api.import");
    EXPECT_EQ(bubble->parentWidget(), api);
    ASSERT_TRUE(settled(bubble));
    // Centred, 14 points above the bottom edge, at most 470 wide.
    const QRect card = bubble->geometry().adjusted(HintBubble::shadowMargin, HintBubble::shadowMargin,
                                                   -HintBubble::shadowMargin, -HintBubble::shadowMargin);
    // QRect::bottom() is the last row inside the rectangle, one less than the edge, hence the + 1.
    EXPECT_EQ(card.bottom() + 1, api->height() - 14);
    EXPECT_EQ(card.width(), HintBubble::maxCardWidth);
    // Centres are whole numbers, so an odd difference in width may shift them by one.
    EXPECT_LE(std::abs(card.center().x() - api->width() / 2), 1);
    for (QWidget* button : std::initializer_list<QWidget*>{bubble->closeButton(), bubble->gotItButton(),
                                                           bubble->anotherButton(), bubble->neverButton()})
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);

    // isVisibleTo() asks whether the button is hidden within the bubble, whatever the state of the
    // windows around it.
    ASSERT_TRUE(bubble->anotherButton()->isVisibleTo(bubble));
    QTest::mouseClick(bubble->anotherButton(), Qt::LeftButton);
    EXPECT_EQ(apiTips.bubble(), bubble) << "the same bubble shows the next tip";
    EXPECT_EQ(bubble->hint().id, u"api.vars");
    QTest::mouseClick(bubble->anotherButton(), Qt::LeftButton);
    EXPECT_EQ(bubble->hint().id, u"api.capture");
    EXPECT_FALSE(bubble->anotherButton()->isVisibleTo(bubble)) << "no tip is left";

    // Turns away only the tip on show. The two passed over with "another" are tracked as shown but
    // are not in the dismissed list below.
    QTest::mouseClick(bubble->neverButton(), Qt::LeftButton);
    EXPECT_FALSE(apiTips.bubble());
    EXPECT_FALSE(center->hint());
    EXPECT_EQ(trackedTips(), QStringList({"api.import", "api.vars", "api.capture"}));
    EXPECT_EQ(defaults.data("guide.dismissed"), QByteArray(R"(["api.capture"])"));

    // Leaving the page takes its context and a tip shown there away.
    center->resetAll();
    idle(60);
    ASSERT_TRUE(apiTips.bubble());
    api->hide();
    EXPECT_FALSE(center->context("tool.api"));
    EXPECT_FALSE(center->hint());
    EXPECT_FALSE(apiTips.bubble());
}

TEST_F(GuideViews, AnEditorsTipsWinAndSitAtItsTop)
{
    QWidget page;
    page.resize(700, 500);
    IdleHintsModifier pageTips(&page, "tool.rules", ToolGuides::idleHints(Tool::rules), Qt::AlignBottom, 0,
                               *center);
    page.show();
    QWidget editor;
    editor.resize(400, 300);
    // Page and editor are both visible and both have tips. The editor's priority of 1 beats the
    // page's 0, so one bubble appears and it is the editor's.
    IdleHintsModifier editorTips(&editor, "rule.editor", {IdleHint{"rule.url", "Write part of the URL."}}, Qt::AlignTop,
                                 1, *center);
    editor.show();
    idle(30);
    ASSERT_TRUE(editorTips.bubble());
    EXPECT_FALSE(pageTips.bubble());
    EXPECT_EQ(editorTips.bubble()->hint().id, u"rule.url");
    ASSERT_TRUE(settled(editorTips.bubble()));
    // The widget starts above the card by the shadow's margin. With that added back, the card's
    // top is 14 points below the editor's.
    EXPECT_EQ(editorTips.bubble()->y() + HintBubble::shadowMargin, 14);
    // 372 points is under the card's greatest width of 470, so here the side margins decide.
    EXPECT_EQ(editorTips.bubble()->width() - 2 * HintBubble::shadowMargin, 400 - 28) << "14 points in on each side";
    EXPECT_FALSE(editorTips.bubble()->anotherButton()->isVisibleTo(editorTips.bubble())) << "a single tip";

    // New tips while shown register again without restarting the context.
    const qint64 since = center->context("rule.editor")->since;
    editorTips.setHints({IdleHint{"rule.mock", "Fill in the response."}});
    EXPECT_EQ(center->context("rule.editor")->since, since);
    EXPECT_EQ(center->context("rule.editor")->hints.front().id, u"rule.mock");

    QTest::mouseClick(editorTips.bubble()->gotItButton(), Qt::LeftButton);
    EXPECT_FALSE(center->hint());
    // Closing hides the widget, and that alone takes its context away.
    editor.close();
    EXPECT_FALSE(center->context("rule.editor"));
}

TEST_F(GuideViews, BannersShowUntilDoneAndHowItWorksOpensThatToolsGuide)
{
    QWidget window;
    window.resize(900, 600);
    auto* column = new QVBoxLayout(&window);
    auto* network = new ToolGuideFrame(Tool::network, new QLabel("page"), *center, &window);
    auto* logs = new ToolGuideFrame(Tool::logs, new QLabel("page"), *center, &window);
    column->addWidget(network);
    column->addWidget(logs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(network->banner()->isVisible());
    EXPECT_TRUE(logs->banner()->isVisible());
    EXPECT_EQ(logs->hints()->context(), u"tool.logs");
    ASSERT_TRUE(center->context("tool.logs"));
    // The context is there even with no tips in it.
    EXPECT_TRUE(center->context("tool.logs")->hints.empty());
    EXPECT_EQ(center->context("tool.logs")->priority, 0);

    // "How it works" opens this banner's guide whatever was shown before.
    center->setCurrentTool(Tool::api);
    QTest::mouseClick(network->banner()->howButton(), Qt::LeftButton);
    EXPECT_EQ(center->currentTool(), Tool::network);
    EXPECT_TRUE(center->guideOpen());
    EXPECT_FALSE(network->banner()->isVisible());
    EXPECT_TRUE(center->seenIntros().contains("network"));

    // Intros off hides the rest without marking them; on again brings back
    // only the unseen ones.
    center->setIntrosEnabled(false);
    EXPECT_FALSE(logs->banner()->isVisible());
    EXPECT_FALSE(center->seenIntros().contains("logs"));
    center->setIntrosEnabled(true);
    EXPECT_TRUE(logs->banner()->isVisible());
    EXPECT_FALSE(network->banner()->isVisible());
    QTest::mouseClick(logs->banner()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(logs->banner()->isVisible());
    // The guide is still open for network from the earlier click, so guideOpen() alone would be
    // true here. The check is that it did not turn to logs.
    EXPECT_FALSE(center->guideOpen() && center->currentTool() == Tool::logs) << "close only hides";

    // A long summary is cut to two lines.
    RichTextView* summary = network->banner()->summary();
    // The same text at the same size without a limit. At 160 points it wraps to more than two
    // lines, so the banner's cut version must be lower.
    RichTextView full(summary->source(), 12);
    EXPECT_LT(summary->heightForWidth(160), full.heightForWidth(160));
    // The limit is only an upper bound: a text that fits is as high as it would be without it.
    RichTextView twoLines(QStringLiteral("one two"), 12);
    twoLines.setMaximumLines(2);
    EXPECT_EQ(twoLines.heightForWidth(160), RichTextView(QStringLiteral("one two"), 12).heightForWidth(160));

    // Empties the list of seen intros, so both banners return at once.
    center->resetAll();
    EXPECT_TRUE(network->banner()->isVisible());
    EXPECT_TRUE(logs->banner()->isVisible());
}

TEST_F(GuideViews, TheGuideButtonsPopoverShowsTheCurrentToolsGuide)
{
    UrlCatcher catcher;
    // The handler holds for the whole process, so no browser opens for an https address during the
    // test.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QWidget window;
    window.resize(900, 600);
    auto* button = new GuideButton(*center, &window);
    button->move(840, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);

    center->setCurrentTool(Tool::websocket);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(center->guideOpen());
    ASSERT_TRUE(button->popover());
    ToolGuideView* view = button->guideView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->tool(), Tool::websocket);
    EXPECT_EQ(view->steps().size(), 2);
    EXPECT_EQ(view->tips().size(), 1);
    EXPECT_EQ(view->width(), 400);
    EXPECT_LE(view->height(), 520);

    // A click outside closes it and says so.
    // Through the window system, where popups see clicks outside them.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->popover(); }, 5000));
    EXPECT_FALSE(center->guideOpen());

    // The menu item's way: the flag alone opens it; a page change closes it.
    center->setCurrentTool(Tool::tests);
    // No click is involved: the button watches the center's flag and opens or closes its popover
    // to match. The closing is waited for, since the popover goes away through the event loop.
    center->setGuideOpen(true);
    ASSERT_TRUE(button->guideView());
    EXPECT_EQ(button->guideView()->tool(), Tool::tests);
    QTest::mouseClick(button->guideView()->docsButton(), Qt::LeftButton);
    ASSERT_EQ(catcher.opened.size(), 1);
    // Only the path is compared, so the test does not depend on the host.
    EXPECT_EQ(catcher.opened[0].path(), u"/docs/testing");
    center->setGuideOpen(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->popover(); }, 5000));

    // "Tutorial" closes the guide and opens the tour.
    center->setCurrentTool(Tool::vitals);
    center->setGuideOpen(true);
    ASSERT_TRUE(button->guideView());
    QTest::mouseClick(button->guideView()->docsButton(), Qt::LeftButton);
    // value(1) gives an empty address when nothing was added, so a missing second opening fails
    // the comparison and does not read past the end.
    EXPECT_EQ(catcher.opened.value(1).path(), u"/docs/integrations/web");
    QTest::mouseClick(button->guideView()->tutorialButton(), Qt::LeftButton);
    EXPECT_TRUE(center->showTour());
    EXPECT_FALSE(center->guideOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->popover(); }, 5000));

    // A hidden button opens nothing for the flag.
    button->hide();
    // The flag may be true with no popover on screen: a hidden button has no place to show one
    // from.
    center->setGuideOpen(true);
    EXPECT_FALSE(button->popover());
    // The handler points at a local object, so it is removed before the catcher is destroyed.
    QDesktopServices::unsetUrlHandler("https");
}

TEST_F(GuideViews, SettingsPageEditsTheCentersSettings)
{
    GuideSettingsView page(*center);
    page.resize(760, 600);
    page.show();
    QComboBox* picker = page.delayPicker();
    ASSERT_EQ(picker->count(), 4);
    QStringList labels;
    for (int i = 0; i < picker->count(); ++i)
        labels << picker->itemText(i);
    EXPECT_EQ(labels, QStringList({"10 seconds", "25 seconds", "45 seconds", "90 seconds"}));
    EXPECT_EQ(picker->currentText(), u"25 seconds");

    picker->setCurrentIndex(2);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user.
    // The test sends it by hand to stand for that choice.
    Q_EMIT picker->activated(2);
    EXPECT_EQ(center->idleDelay(), 45.0);
    EXPECT_EQ(defaults.number("guide.idleDelay"), 45.0);

    // Tips off grey the picker out and keep its value.
    page.tipsSwitch()->click();
    EXPECT_FALSE(center->tipsEnabled());
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_EQ(picker->currentText(), u"45 seconds");
    page.introsSwitch()->click();
    EXPECT_FALSE(center->introsEnabled());

    // "Show all tips again" turns both on and shows one check mark.
    EXPECT_FALSE(page.resetMark()->isVisible());
    // Resetting turns the switches on but leaves the delay: the picker still says 45 seconds
    // afterwards.
    page.resetButton()->click();
    EXPECT_TRUE(page.tipsSwitch()->isChecked());
    EXPECT_TRUE(page.introsSwitch()->isChecked());
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(picker->currentText(), u"45 seconds");
    EXPECT_TRUE(page.resetMark()->isVisible());
    page.resetButton()->click();
    // Looked up by object name after a second click, to show that the marks do not pile up.
    EXPECT_EQ(page.findChildren<QLabel*>("resetDone").size(), 1);
    // boolean() returns an optional, and an empty one does not equal false. So the reset must have
    // stored false, not just removed the key.
    EXPECT_EQ(defaults.boolean("guide.tourDone"), false);

    page.tourButton()->click();
    EXPECT_TRUE(center->showTour());

    // A stored delay that is none of the choices selects none.
    center->setIdleDelay(30);
    EXPECT_EQ(picker->currentIndex(), -1);
}

TEST_F(GuideViews, GlyphsAreBrightCyanOnlyForTheDefaultAccent)
{
    AppearanceSettings& appearance = AppearanceSettings::shared();
    // The appearance settings are shared by the whole process, so the accent is put back at the
    // end.
    const QString before = appearance.accent();
    // An empty accent stands for the default, which the glyphs draw in their own bright cyan. Any
    // other accent, as below, is used as it is.
    appearance.setAccent(QString());
    EXPECT_EQ(GuideGlyphs::accent(), Theme::rgb(0x6FF0FF));
    appearance.setAccent(QStringLiteral("#A855F7"));
    EXPECT_EQ(GuideGlyphs::accent(), Theme::rgb(0xA855F7));
    appearance.setAccent(before);
}

TEST_F(GuideViews, Renders)
{
    AppearanceSettings& appearance = AppearanceSettings::shared();
    const QString before = appearance.theme();
    for (const char* theme : {"midnight", "daylight"}) {
        appearance.setTheme(QString::fromLatin1(theme));
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(theme);
        // Runs again for each theme, besides the run gtest makes itself. The widgets below live
        // inside the loop, so those of one theme are gone before this is called for the next.
        SetUp();

        // On the page's own ground, as inside the window's page card.
        QWidget window;
        // Without this the window would not paint the palette's Window colour set below, and the
        // picture would lack the page's ground.
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Theme::solidSurface());
        window.setPalette(pal);
        window.resize(820, 420);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* frame = new ToolGuideFrame(Tool::api, new QWidget, *center, &window);
        column->addWidget(frame);
        auto* button = new GuideButton(*center, &window);
        button->resize(button->sizeHint());
        button->move(780, 80);
        window.show();
        idle(25.5);
        ASSERT_TRUE(frame->hints()->bubble());
        ASSERT_TRUE(settled(frame->hints()->bubble()));
        save(window, QStringLiteral("tool-page-with-banner-and-bubble") + suffix);

        // The page on show is the API one. The popover takes its content from the current tool, so
        // it shows the logs guide all the same.
        center->setCurrentTool(Tool::logs);
        center->setGuideOpen(true);
        ASSERT_TRUE(button->popover());
        save(*button->popover(), QStringLiteral("guide-popover-logs") + suffix);
        center->setGuideOpen(false);

        GuideSettingsView settings(*center);
        settings.resize(760, 420);
        settings.show();
        // Makes the check mark visible, so that the picture includes it.
        settings.resetButton()->click();
        save(settings, QStringLiteral("settings") + suffix);
    }
    appearance.setTheme(before);
}

} // namespace

#include "GuideViewsTest.moc"
