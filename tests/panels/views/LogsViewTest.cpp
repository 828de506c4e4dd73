/*
 * Drives a real LogsView with messages that a test peer sends for app "A", and reads the outcome
 * back from the view's model, its list and the store. The fixture connects the app before it
 * builds the view, and each test then follows one path: a control sends a message to the app, or a
 * delivered message changes the store and then the rows. Arrival is asynchronous, so the tests
 * wait on a condition before they check. The last two tests cover colours, first for the level
 * names alone and then for the whole page, pixel by pixel, across a change of theme.
 */
#include "panels/LogsModel.h"
#include "panels/views/LogRowDelegate.h"
#include "panels/views/LogsView.h"

#include "support/Screenshot.h"
#include "support/StoreLink.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/FilterBar.h"
#include "ui/views/SegmentedPills.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct LogsPage : test::StoreLink {
    QUuid device;
    std::unique_ptr<LogsView> view;

    // The base goes first because app() and the view both use the store and peer it sets up.
    void SetUp() override
    {
        StoreLink::SetUp();
        device = app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone"})"));
        view = std::make_unique<LogsView>(*store);
        view->resize(900, 420);
        view->show();
    }
    void TearDown() override
    {
        // The view was built on *store, so it goes before the base tears down.
        view.reset();
        StoreLink::TearDown();
    }
    // Tells whether the list is scrolled to its end, with a slack of about one row. In a viewport
    // 400 high with a last row of 20, a flush row has its bottom at 399, and values from 379 to
    // 400 pass. An empty model counts as not at the bottom.
    bool lastRowAtBottom() const
    {
        LogListView* list = view->list();
        const int rows = view->model()->rowCount();
        if (rows == 0)
            return false;
        const QRect last = list->visualRect(view->model()->index(rows - 1));
        const int bottom = list->viewport()->height();
        return last.bottom() < bottom + 1 && last.bottom() >= bottom - last.height() - 1;
    }
    QModelIndex topRow() const { return view->list()->indexAt(QPoint(4, 2)); }
};

} // namespace

TEST_F(LogsPage, NativeLogsBoxSendsStartAndStopAndShowsWhatTheAppReports)
{
    QCheckBox* box = view->nativeBox();
    ASSERT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->toolTip(), u"OSLog on iOS 15+, logcat on Android. Needs the native module.");

    // A click sends the request and leaves the tick alone. The tick moves when nlog.status comes
    // back, so the box shows the app's state and not the user's wish. The click on a ticked box
    // below works the same way.
    box->click();
    EXPECT_FALSE(box->isChecked()) << "the box waits for the app's report";
    ASSERT_TRUE(peer->waitForKind("A", "nlog.start"));
    EXPECT_EQ(peer->waitForKind("A", "nlog.start")->msg, msg(R"({"t":"nlog.start"})"));
    deliver("A", msg(R"({"t":"nlog.status","running":true})"), [&] { return box->isChecked(); });

    box->click();
    EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(peer->waitForKind("A", "nlog.stop"));
    EXPECT_EQ(peer->waitForKind("A", "nlog.stop")->msg, msg(R"({"t":"nlog.stop"})"));
    deliver("A", msg(R"({"t":"nlog.status","running":false,"error":"logcat is not allowed"})"),
            [&] { return !box->isChecked() && box->toolTip() == u"logcat is not allowed"; });

    // Native lines arrive with their tag and mapped level.
    deliver("A", msg(R"({"t":"nlog","entries":[{"level":"fault","tag":"CFNetwork","msg":"TLS failed"},{"level":"verbose","msg":"plain"}]})"),
            [&] { return store->logs().back().message == u"plain"; });
    LogsModel* m = view->model();
    // The source filter leaves the two nlog entries, so rows 0 and 1 are known. The first has its
    // tag put in brackets before the text, the second has no tag and stays plain; "fault" is
    // mapped to "error" and "verbose" to "debug".
    m->setSource("native");
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->entry(0).message, u"[CFNetwork] TLS failed");
    EXPECT_EQ(m->entry(0).level, u"error");
    EXPECT_EQ(m->entry(1).level, u"debug");

    // Without a connection there is nobody to ask, so the box is disabled, and it is unticked as
    // well.
    ASSERT_TRUE(peer->close("A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->isEnabled(); }, 10000));
    EXPECT_FALSE(box->isChecked());
}

TEST_F(LogsPage, FollowKeepsTheNewestShownLineAtTheBottomPastTheCapAndOffLeavesTheViewStill)
{
    LogListView* list = view->list();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(peer->burst("A", msg(R"({"t":"log","msg":""})"), 6000, "msg"));
    sync("A");
    // 6000 lines went in and the store holds exactly its cap, so from here each new line drops an
    // old one.
    ASSERT_EQ(store->logs().size(), AppStore::logsCap);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastRowAtBottom(); }, 10000));

    // A new line that the filter hides still brings the last shown row down.
    view->filterBar()->setQuery("59");
    // Scrolling away first makes the later wait mean something: the list has to move back by
    // itself. The check after it also proves that the filtered rows overflow the viewport.
    bar->setValue(0);
    ASSERT_FALSE(lastRowAtBottom());
    deliver("A", msg(R"({"t":"log","msg":"hidden by the query"})"),
            [&] { return store->logs().back().message == u"hidden by the query"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastRowAtBottom(); }, 10000));

    // Unticked: lines keep arriving and dropping, the lines in sight stay put.
    view->filterBar()->setQuery("");
    view->followBox()->setChecked(false);
    // Lets scrolling that is already queued run out before the position is set by hand.
    QTest::qWait(20);
    // From the middle there are enough older rows above that the 300 lines sent below do not drop
    // the one being read.
    bar->setValue(bar->maximum() / 2);
    const QModelIndex top = topRow();
    ASSERT_TRUE(top.isValid());
    // The row is remembered by id because its number changes: with 300 lines dropped from the
    // front, row 1000 becomes row 700.
    const QUuid topId = view->model()->entry(top.row()).id;
    const int topY = list->visualRect(top).top();
    ASSERT_TRUE(peer->burst("A", msg(R"({"t":"log","msg":""})"), 300, "msg"));
    sync("A");
    QTest::qWait(50);
    const QModelIndex now = topRow();
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(view->model()->entry(now.row()).id, topId);
    EXPECT_NEAR(list->visualRect(now).top(), topY, 1);
    EXPECT_FALSE(lastRowAtBottom());
}

TEST_F(LogsPage, RowsExpandCopyWholeAndStayBoundedForHugeLines)
{
    deliver("A", msg(R"({"t":"log","msg":"1\n2\n3\n4\n5\n6\n7\n8\n9\n10"})"),
            [&] { return store->logs().back().message.startsWith(u"1\n"); });
    const QString huge = QString(1024 * 1024, u'x');
    deliver("A", JSONValue::object({{"t", "log"}, {"level", "TRACE"}, {"msg", huge}}),
            [&] { return store->logs().back().message.size() == huge.size(); });
    LogsModel* m = view->model();
    view->filterBar()->setQuery("");
    // The two lines delivered above are the newest, so they are the last two rows: ten short
    // lines, then the huge one.
    const QModelIndex ten = m->index(m->rowCount() - 2);
    const QModelIndex big = m->index(m->rowCount() - 1);
    LogListView* list = view->list();
    const int lineHeight = QFontMetrics(LogRowDelegate::font()).height();
    const int collapsed = list->visualRect(ten).height();
    // With a line height of 16 the limit is 4 * 16 + 14 = 78 pixels, while ten lines need at least
    // 160, so this fails if the row is not cut.
    EXPECT_LE(collapsed, 4 * lineHeight + 2 * 6 + 2);

    std::unique_ptr<QMenu> menu(view->menuFor(ten, nullptr));
    // Action 0 copies and action 1 toggles; the test relies on that order.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), u"Expand");
    menu->actions()[1]->trigger();
    // Toggling changes the row's height, and the list has to lay out before visualRect can report
    // it.
    list->layoutNow();
    EXPECT_GE(list->visualRect(ten).height(), 10 * lineHeight);
    // A new menu is needed to see the label for the row's new state.
    menu.reset(view->menuFor(ten, nullptr));
    EXPECT_EQ(menu->actions()[1]->text(), u"Collapse");
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    // Emits the list's signal directly, which takes the same toggle as the menu and brings back
    // the first height.
    list->doubleClicked(ten);
    list->layoutNow();
    EXPECT_EQ(list->visualRect(ten).height(), collapsed);

    // A megabyte on one line shows four lines and copies whole.
    EXPECT_LE(list->visualRect(big).height(), 4 * lineHeight + 2 * 6 + 2);
    view->copyLine(big);
    EXPECT_EQ(QApplication::clipboard()->text().size(), huge.size());
    view->toggleExpanded(big);
    list->layoutNow();
    EXPECT_GT(list->visualRect(big).height(), 4 * lineHeight);
}

TEST(LogRowDelegate, LevelColours)
{
    // Names match exactly and in lower case: "WARN" and "warning" get the plain text colour, just
    // as "log" does.
    struct Case {
        const char* level;
        QColor color;
    } cases[] = {{"error", Theme::red()},       {"warn", Theme::orange()},  {"info", Theme::blue()},
                 {"debug", Theme::secondaryText()}, {"log", Theme::text()}, {"WARN", Theme::text()},
                 {"warning", Theme::text()}};
    for (const Case& c : cases)
        EXPECT_EQ(LogRowDelegate::levelColor(c.level), c.color) << c.level;
}

// A page made in the dark theme and switched to the light one looks as one
// made in the light theme: the scroll bar and every other control follow.
TEST_F(LogsPage, ALiveSwitchOfTheThemeReachesEveryControl)
{
    ApplicationTheme::install();
    AppearanceSettings& appearance = Theme::settings();
    const QString before = appearance.theme();
    appearance.setTheme(QStringLiteral("midnight"));
    // Enough lines to overflow the page, so that there is a scroll bar to compare.
    ASSERT_TRUE(peer->burst("A", msg(R"({"t":"log","msg":"a line"})"), 200, "msg"));
    sync("A");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->list()->verticalScrollBar()->isVisible(); }, 10000));
    // Following is turned off and the list put at its top, here and on the fresh page, so both
    // pictures show the same rows.
    view->followBox()->setChecked(false);
    view->list()->verticalScrollBar()->setValue(0);
    // Over the page's ground, as the window shows it.
    const auto picture = [](QWidget& w) {
        QCoreApplication::processEvents();
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        // DrawChildren leaves out the widget's own background, so the image needs a ground or its
        // pixels would be undefined.
        image.fill(Theme::solidSurface());
        w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage dark = picture(*view);

    appearance.setTheme(QStringLiteral("daylight"));
    QTest::qWait(1);
    const QImage switched = picture(*view);
    LogsView fresh(*store);
    fresh.resize(view->size());
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    fresh.followBox()->setChecked(false);
    // The fresh page takes its rows in over a few frames.
    QImage light;
    // Rows that arrive can move the list, so each try goes back to the top before it takes the
    // picture. The last picture stays in light even when the wait fails, and the checks below use
    // it.
    const bool settled = QTest::qWaitFor([&] {
        fresh.list()->verticalScrollBar()->setValue(0);
        light = picture(fresh);
        return light == switched;
    }, 10000);

    // If dark and light looked the same, a page that ignored the switch would pass.
    ASSERT_NE(dark, light);
    QScrollBar* bar = view->list()->verticalScrollBar();
    // The bar's place is mapped to the view's coordinates, which are also those of the pictures.
    const QRect barRect(bar->mapTo(view.get(), QPoint(0, 0)), bar->size());
    EXPECT_EQ(switched.copy(barRect), light.copy(barRect)) << "the scroll bar keeps the dark theme";
    // Nothing of the light theme's scroll bar is darker than its handle.
    const QColor ground = Theme::solidSurface();
    const QColor fg = Theme::fg();
    // Blends the foreground over the ground at 70/255. On a white ground with a black foreground a
    // channel comes to about 185, and the check below then accepts greys from 177 up.
    const double a = 70 / 255.0;
    const QColor handle(int(ground.red() + (fg.red() - ground.red()) * a), int(ground.green() + (fg.green() - ground.green()) * a),
                        int(ground.blue() + (fg.blue() - ground.blue()) * a));
    int darkest = 255;
    for (int y = barRect.top(); y <= barRect.bottom(); ++y)
        for (int x = barRect.left(); x <= barRect.right(); ++x)
            darkest = std::min(darkest, qGray(light.pixel(x, y)));
    EXPECT_GE(darkest, qGray(handle.rgb()) - 8) << "a dark scroll bar in the light theme";
    test::screenshot(*view, "logs-after-a-live-switch-to-light");
    // Checked after the scroll bar, so that a failure there is reported first and the screenshot
    // exists.
    EXPECT_TRUE(settled) << "the switched page differs from one made in the light theme";
    appearance.setTheme(before);
}
