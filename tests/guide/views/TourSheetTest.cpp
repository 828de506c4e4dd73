// The tour sheet: its pages and buttons, finishing, the presenter, the
// picture and the point rows.

#include "guide/GuideCenter.h"
#include "guide/views/TourArt.h"
#include "guide/views/TourPointRow.h"
#include "guide/views/TourSheet.h"
#include "mcp/McpService.h"
#include "ui/ReduceMotion.h"
#include "ui/views/CodeBlockView.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include "support/Screenshot.h"
#include "ui/views/ViewFixture.h"

#include <QDesktopServices>
#include <QTest>

using namespace mirelto;

namespace {

// Takes the addresses the sheet asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Takes over both schemes for as long as the object lives. The slot is found by its name, so
    // renaming open() would break this without a compile error.
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    // Gives the schemes back, so that no handler is left pointing at a destroyed object.
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

class TourSheetTest : public mirelto::test::ViewTest {
protected:
    // The override is static and would otherwise carry over into the next test.
    void TearDown() override
    {
        ReduceMotion::setOverride(std::nullopt);
        ViewTest::TearDown();
    }

    // Builds a sheet that writes to this fixture's guide and store, and notes in opened and tabs
    // what it asks for. The callbacks hold this fixture, so the sheet must not outlive the test.
    std::unique_ptr<TourSheet> sheet()
    {
        return std::make_unique<TourSheet>(
            guide, store, [this](Tool t) { opened.push_back(t); },
            [this](const QString& tab) { tabs.push_back(tab); });
    }

    GuideCenter guide;
    Defaults store;
    std::vector<Tool> opened;
    std::vector<QString> tabs;
};

// The buttons a page offers, in a form that works before the sheet is shown: isVisible() would be
// false for all of them then, while isHidden() tells which were hidden on purpose. Of the widgets
// around a button, only its direct parent is looked at.
QList<StyledButton*> buttons(QWidget& w)
{
    QList<StyledButton*> out;
    for (auto* b : w.findChildren<StyledButton*>())
        if (!b->isHidden() && b->parentWidget() && !b->parentWidget()->isHidden())
            out.append(b);
    return out;
}

} // namespace

TEST_F(TourSheetTest, WelcomePageHasNextOnlyAndEveryPageKeepsFocusOffItsControls)
{
    auto s = sheet();
    EXPECT_EQ(s->size(), QSize(660, 740));
    EXPECT_EQ(s->windowModality(), Qt::WindowModal);
    EXPECT_EQ(s->title()->text(), QStringLiteral("Welcome to MirelTo"));
    // A button that the page does not have is a null pointer, not a hidden widget, so test for
    // null before using one.
    EXPECT_EQ(s->backButton(), nullptr);
    ASSERT_NE(s->mainButton(), nullptr);
    EXPECT_EQ(s->mainButton()->text(), QStringLiteral("Next"));
    EXPECT_EQ(s->toolButton(), nullptr);
    EXPECT_EQ(s->docsButton(), nullptr);
    EXPECT_EQ(s->settingsButton(), nullptr);
    // The welcome page and five numbered ones. Titles carry the page's index: index 3 is titled
    // "3. …" and index 5 "5. …".
    EXPECT_EQ(s->indicator()->count(), 6);
    EXPECT_EQ(s->indicator()->current(), 0);
    EXPECT_EQ(s->art()->name(), QStringLiteral("waiting"));
    EXPECT_TRUE(s->art()->hasPicture());
    for (int i = 0; i < 6; ++i) {
        s->setIndex(i);
        // Tab reaches them; a click leaves no focus behind.
        for (StyledButton* b : buttons(*s))
            EXPECT_EQ(b->focusPolicy(), Qt::TabFocus) << i << " " << b->text().toStdString();
        EXPECT_EQ(s->skipButton()->focusPolicy(), Qt::TabFocus);
    }

    // Next and Back step through the pages; Return presses the main button.
    s->setIndex(0);
    QTest::mouseClick(s->mainButton(), Qt::LeftButton);
    EXPECT_EQ(s->index(), 1);
    ASSERT_NE(s->backButton(), nullptr);
    EXPECT_EQ(s->backButton()->text(), QStringLiteral("Back"));
    EXPECT_EQ(s->docsButton()->text(), QStringLiteral("Read the docs"));
    // The key goes to the sheet itself and not to a button, so Return works without the main
    // button having focus.
    QTest::keyClick(s.get(), Qt::Key_Return);
    EXPECT_EQ(s->index(), 2);
    QTest::mouseClick(s->backButton(), Qt::LeftButton);
    EXPECT_EQ(s->index(), 1);
    // A stale index shows the last page.
    s->setIndex(42);
    EXPECT_EQ(s->shownPage(), 5);
    EXPECT_EQ(s->title()->text(), QStringLiteral("5. Let AI agents help"));
}

TEST_F(TourSheetTest, TheFourthCapsuleJumpsToTheRulesPageWithItsToolButtonOnly)
{
    auto s = sheet();
    s->show();
    // Lets the layout run first, so that the capsule's place is final when it is read.
    QApplication::processEvents();
    // Capsules count from 0, so 3 is the fourth.
    const QPoint fourth = s->indicator()->capsule(3).center().toPoint();
    QTest::mouseClick(s->indicator(), Qt::LeftButton, {}, fourth);
    EXPECT_EQ(s->index(), 3);
    EXPECT_EQ(s->title()->text(), QStringLiteral("3. Change how the app behaves"));
    EXPECT_EQ(s->docsButton(), nullptr);
    EXPECT_EQ(s->settingsButton(), nullptr);
    ASSERT_NE(s->toolButton(), nullptr);
    EXPECT_EQ(s->toolButton()->text(), QStringLiteral("Open ") + Tools::title(Tool::rules));
}

TEST_F(TourSheetTest, ToolButtonFinishesAndOpensTheTool)
{
    // Set first, so that the later false shows a change and not the starting state.
    guide.setShowTour(true);
    auto s = sheet();
    s->setIndex(2);
    ASSERT_NE(s->toolButton(), nullptr);
    EXPECT_EQ(s->toolButton()->text(), QStringLiteral("Open ") + Tools::title(Tool::network));
    // One click does three things: it stores that the tour is done, clears the flag that asks for
    // it and hands the tool to the callback.
    QTest::mouseClick(s->toolButton(), Qt::LeftButton);
    EXPECT_EQ(store.boolean(QStringLiteral("guide.tourDone")), true);
    EXPECT_FALSE(guide.showTour());
    EXPECT_EQ(opened, std::vector<Tool>{Tool::network});
}

TEST_F(TourSheetTest, LastPageOffersDocsAndSettingsAndReturnFinishes)
{
    UrlCatcher urls;
    McpService& mcp = McpService::shared();
    // The service is shared by the whole process, so its port is kept here and set back below.
    const int old = mcp.port();
    mcp.setPort(9933);
    guide.setShowTour(true);
    auto s = sheet();
    s->setIndex(5);
    EXPECT_EQ(s->toolButton(), nullptr);
    ASSERT_NE(s->docsButton(), nullptr);
    ASSERT_NE(s->settingsButton(), nullptr);
    EXPECT_EQ(s->settingsButton()->text(), QStringLiteral("Open AI agents settings"));
    EXPECT_EQ(s->mainButton()->text(), QStringLiteral("Start using MirelTo"));
    QTest::mouseClick(s->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(tabs, std::vector<QString>{QStringLiteral("mcp")});
    QTest::mouseClick(s->docsButton(), Qt::LeftButton);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_TRUE(urls.opened[0].toString().endsWith(QStringLiteral("/ai-agents")));

    // Gathers the lines of the code blocks that are in the box at the time of the call. Blocks
    // left over from an earlier page would be found too, so the check that 9933 is gone also shows
    // that the old ones were removed.
    auto codeLines = [&] {
        QStringList all;
        for (auto* code : s->pointsBox()->findChildren<CodeBlockView*>())
            all += code->lines();
        return all.join(u'\n');
    };
    EXPECT_TRUE(codeLines().contains(QStringLiteral("http://127.0.0.1:9933/mcp")));
    // The port changes before the page is drawn again.
    mcp.setPort(9944);
    // Going to another page and back builds the last page again, and it takes the port as it is
    // then: 9944 in place of 9933.
    s->setIndex(4);
    s->setIndex(5);
    EXPECT_TRUE(codeLines().contains(QStringLiteral("http://127.0.0.1:9944/mcp")));
    EXPECT_FALSE(codeLines().contains(QStringLiteral("9933")));
    mcp.setPort(old);

    QTest::keyClick(s.get(), Qt::Key_Return);
    EXPECT_EQ(store.boolean(QStringLiteral("guide.tourDone")), true);
    EXPECT_FALSE(guide.showTour());
}

TEST_F(TourSheetTest, PresenterShowsTheSheetWhileAskedAndClosingOtherwiseStoresNothing)
{
    QWidget window;
    window.resize(900, 800);
    window.show();
    std::vector<Tool> tools;
    // Declared after the window it is given, so it is destroyed first. The callback for settings
    // tabs is left empty, as this test does not use it.
    TourPresenter presenter(guide, store, [&](Tool t) { tools.push_back(t); }, {}, &window);
    EXPECT_EQ(presenter.sheet(), nullptr);
    guide.setShowTour(true);
    // No events run between the flag and this line, so the presenter has to open the sheet right
    // away.
    ASSERT_NE(presenter.sheet(), nullptr);
    EXPECT_TRUE(presenter.sheet()->isVisible());
    // Moves off the first page, so that index 0 further down proves a fresh start.
    presenter.sheet()->setIndex(3);
    // Escape closes without finishing.
    QTest::keyClick(presenter.sheet(), Qt::Key_Escape);
    EXPECT_EQ(presenter.sheet(), nullptr);
    EXPECT_FALSE(guide.showTour());
    // Nothing may be stored at all, which is not the same as a stored false.
    EXPECT_FALSE(store.boolean(QStringLiteral("guide.tourDone")).has_value());

    // Asked again, it opens anew on the welcome page; Skip finishes.
    guide.setShowTour(true);
    ASSERT_NE(presenter.sheet(), nullptr);
    EXPECT_EQ(presenter.sheet()->index(), 0);
    // The presenter drops the sheet at once, but the object may live a little longer. QPointer
    // turns null when it is really destroyed, which is what the wait below looks for.
    QPointer<TourSheet> open = presenter.sheet();
    QTest::mouseClick(open->skipButton(), Qt::LeftButton);
    EXPECT_EQ(store.boolean(QStringLiteral("guide.tourDone")), true);
    EXPECT_FALSE(guide.showTour());
    EXPECT_EQ(presenter.sheet(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(open.isNull(), 5000);
    // Skip ends the tour without opening a tool.
    EXPECT_TRUE(tools.empty());
}

TEST_F(TourSheetTest, PictureFollowsThePaletteAndBobsUnlessMotionIsReduced)
{
    settings->setTheme(QStringLiteral("midnight"));
    TourArt dark(QStringLiteral("logs"));
    EXPECT_EQ(dark.size(), QSize(150, 110));
    EXPECT_EQ(dark.folder(), QStringLiteral("Empty/dark"));
    settings->setTheme(QStringLiteral("daylight"));
    // The same object as before the change, so the picture follows the palette without being made
    // again.
    EXPECT_EQ(dark.folder(), QStringLiteral("Empty/light"));
    TourArt missing(QStringLiteral("no-such-picture"));
    EXPECT_FALSE(missing.hasPicture());
    // Without a picture the size stays the same, so the page around it does not shift.
    EXPECT_EQ(missing.size(), QSize(150, 110));

    TourArt moving(QStringLiteral("rules"));
    EXPECT_EQ(moving.offset(), 3);
    moving.show();
    EXPECT_TRUE(moving.floating());
    // From a rest of 3, a value under 2.5 shows that it moves.
    QTRY_VERIFY_WITH_TIMEOUT(moving.offset() < 2.5, 5000);

    ReduceMotion::setOverride(true);
    TourArt still(QStringLiteral("rules"));
    still.show();
    EXPECT_FALSE(still.floating());
    // With motion reduced the picture stays at its starting offset of 3, even once shown.
    EXPECT_EQ(still.offset(), 3);
}

TEST_F(TourSheetTest, PointRowsShowTitleLinksKeysAndCodeInTheGuideAccent)
{
    settings->setAccent(QStringLiteral("#29B8CC"));
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        // The accent #29B8CC is drawn as the brighter #6FF0FF in both palettes. Other accents,
        // such as the red below, keep their own values.
        EXPECT_EQ(TourPointRow::glyphColor(), QColor(0x6F, 0xF0, 0xFF)) << theme;
    }
    settings->setAccent(QStringLiteral("#EF4444"));
    EXPECT_EQ(TourPointRow::glyphColor(), QColor(0xEF, 0x44, 0x44));

    UrlCatcher urls;
    TourPoint point{QStringLiteral("terminal"), QStringLiteral("Claude Code"), QStringLiteral("Run **once**."),
                    {QStringLiteral("line one"), QStringLiteral("line two")}, {QStringLiteral("Ctrl+K")},
                    {{QStringLiteral("Docs"), QStringLiteral("https://mirelto.dev/docs/x")},
                     {QStringLiteral("Broken"), QStringLiteral("not an address")}}};
    // The second link's target is not a web address, to show what a broken one does: it still gets
    // its button.
    TourPointRow row(point);
    EXPECT_EQ(row.title()->text(), QStringLiteral("Claude Code"));
    ASSERT_EQ(row.links().size(), 2u);
    EXPECT_EQ(row.links()[0]->toolTip(), QStringLiteral("https://mirelto.dev/docs/x"));
    EXPECT_EQ(row.links()[0]->focusPolicy(), Qt::TabFocus);
    ASSERT_EQ(row.keys().size(), 1u);
    ASSERT_NE(row.code(), nullptr);
    EXPECT_EQ(row.code()->lines(), point.code);
    EXPECT_NE(row.code()->copyButton(), nullptr);
    // A widget without a height for its width answers with a negative number, and the size hint is
    // used then.
    row.resize(480, row.heightForWidth(480) > 0 ? row.heightForWidth(480) : row.sizeHint().height());
    row.show();
    QTest::mouseClick(row.links()[0], Qt::LeftButton);
    QTest::mouseClick(row.links()[1], Qt::LeftButton);
    // Counted after both clicks, so the one address is the first link's and the broken link opened
    // nothing.
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl(QStringLiteral("https://mirelto.dev/docs/x")));
}

// Pictures of the six pages in both palettes, for a look by eye.
TEST_F(TourSheetTest, RendersEveryPage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        auto s = sheet();
        s->show();
        for (int i = 0; i < 6; ++i) {
            s->setIndex(i);
            // Past the page's fade-in.
            QTest::qWait(300);
            // The wait runs the event loop, so this also shows that the sheet does not turn its
            // pages by itself.
            EXPECT_EQ(s->index(), i);
            mirelto::test::screenshot(*s, QStringLiteral("tour-%1-%2").arg(QLatin1String(theme)).arg(i));
        }
    }
}

#include "TourSheetTest.moc"
