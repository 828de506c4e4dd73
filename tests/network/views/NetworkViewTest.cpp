/*
 * Exercises the network page over a store that is fed directly, without a socket: layout,
 * painting, sorting, filters, keyboard, export, the inspector and behaviour under a flood. Most
 * tests feed requests, show the page, act on a widget or the model and then settle, which pushes
 * pending changes into the table before anything is read. Requests are named by short ids that the
 * fixture turns into store ids and back. The flood tests replace the frame clock's own ticks with
 * manual ones, so they can look at the page between a change and its frame. The last test checks
 * drawing helpers on plain numbers, with no page at all.
 */
#include "NetworkViewSupport.h"

#include "app/views/ToolHeader.h"
#include "network/RequestTableModel.h"
#include "network/views/InspectorHandle.h"
#include "network/views/NetInspector.h"
#include "network/views/NetFilterBar.h"
#include "network/views/NetHeaderRow.h"
#include "network/views/NetRowDelegate.h"
#include "network/views/NetTableView.h"
#include "network/views/NetworkView.h"
#include "network/views/RuleBadge.h"
#include "ui/FrameClock.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassCard.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The platform decides the scope: requests from the ios app are shown in the mode the store starts
// in, those from the web app after following the web mode.
const char* phoneHello = R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15"})";
const char* webHello = R"({"t":"hello","app":"Site","platform":"web","device":"Chrome","tab":"1"})";

// The view is declared here and the store in the base, so the view is destroyed first and does not
// outlive the store it refers to.
struct NetworkPage : StoreViewTest {
    QUuid phone;
    // A few seconds ago, so that pending requests do not stretch the span.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 5000;
    std::unique_ptr<NetworkView> view;

    void SetUp() override
    {
        StoreViewTest::SetUp();
        phone = connect(phoneHello);
    }
    // Requests fed before this call are in the table when it returns, because it settles once the
    // window is exposed.
    void show(int width = 1300, int height = 640)
    {
        view = std::make_unique<NetworkView>(store);
        view->resize(width, height);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }
    // The model gathers changes until a frame's tick. Flushing takes them in at once; the event
    // pass before it delivers what is already queued, and the one after it lets the resulting
    // layout and paint work run.
    void settle()
    {
        QCoreApplication::processEvents();
        if (view)
            view->model().flush();
        QCoreApplication::processEvents();
    }
    // A request with its answer, started `at` ms after a fixed moment.
    void request(const QString& id, const QString& method, const QString& url, int at, std::optional<int> status,
                 int ms = 20, const QUuid* on = nullptr)
    {
        // A null `on` means the fixture's phone; another connection has to be registered with
        // connect() first.
        const QUuid conn = on ? *on : phone;
        const qint64 ts = start + at;
        feed(conn, QStringLiteral(R"({"t":"net.start","id":"%1","method":"%2","url":"%3","ts":%4})")
                       .arg(id, method, url)
                       .arg(ts)
                       .toUtf8());
        // Without a status no end is sent and the request stays pending. The size is a hundred
        // times the duration, so 900 ms gives 90,000 bytes and sorting by size follows `ms`.
        if (status)
            feed(conn, QStringLiteral(R"({"t":"net.end","id":"%1","status":%2,"ms":%3,"size":%4})")
                           .arg(id)
                           .arg(*status)
                           .arg(ms)
                           .arg(ms * 100)
                           .toUtf8());
    }
    // Valid for the phone's requests alone, since the id starts with that device.
    QString idOf(const QString& requestId) const { return NetEntry::makeId(deviceOf(phone), requestId); }
    // Reads the model's rows from top to bottom and drops the device part, which is everything up
    // to the first colon, so that tests can compare plain request ids.
    QStringList shown() const
    {
        QStringList out;
        for (int r = 0; r < view->model().rowCount(); ++r)
            out << view->model().entry(r)->id.section(u':', 1);
        return out;
    }
    void key(QWidget* target, Qt::Key k)
    {
        QTest::keyClick(target, k);
        settle();
    }
};

// The eight requests cover the looks a row can have: plain answers, a GraphQL body, delayed and
// mocked ones, a 404, one still pending, one failed and one with status 0.
TEST_F(NetworkPage, RendersRowsPillsAndWaterfallAtThreeWidths)
{
    request(QStringLiteral("1"), QStringLiteral("GET"), QStringLiteral("https://api.shop.test/v1/products?page=1"), 0, 200, 140);
    request(QStringLiteral("2"), QStringLiteral("POST"), QStringLiteral("https://api.shop.test/graphql"), 60, 200, 380);
    feed(phone, QStringLiteral(R"({"t":"net.start","id":"3","method":"POST","url":"https://api.shop.test/graphql","ts":%1,
                    "body":"{\"operationName\":\"Checkout\",\"query\":\"mutation Checkout { ok }\"}","action":"delay"})")
                    .arg(start + 100).toUtf8());
    feed(phone, R"({"t":"net.end","id":"3","status":201,"ms":2300,"size":512})");
    request(QStringLiteral("4"), QStringLiteral("DELETE"), QStringLiteral("https://api.shop.test/v1/cart/7"), 400, 404, 90);
    feed(phone, QStringLiteral(R"({"t":"net.start","id":"5","method":"GET","url":"https://cdn.shop.test/logo.png","ts":%1,"action":"mock"})")
                    .arg(start + 500).toUtf8());
    feed(phone, R"({"t":"net.end","id":"5","status":200,"ms":3,"headers":{"Content-Type":"image/png"}})");
    // No end follows, so this row stays pending. It started 3800 ms after a moment five seconds
    // ago, which leaves a bar of a little over a second.
    feed(phone, QStringLiteral(R"({"t":"net.start","id":"6","method":"PUT","url":"https://api.shop.test/v1/upload","ts":%1})")
                    .arg(start + 3800).toUtf8());
    feed(phone, QStringLiteral(R"({"t":"net.start","id":"7","method":"GET","url":"https://api.shop.test/v1/offline","ts":%1})")
                    .arg(start + 900).toUtf8());
    feed(phone, R"({"t":"net.end","id":"7","error":"The Internet connection appears to be offline.","ms":12})");
    // Zero is a set value and not a missing one, so an end with status 0 is sent.
    request(QStringLiteral("8"), QStringLiteral("GET"), QStringLiteral("https://api.shop.test/v1/zero"), 1000, 0, 5);

    struct Width {
        int width;
        NetFilterBar::Arrangement arrangement;
        double timeline;
        const char* name;
    };
    show(1300);
    // A selection gives the inspector its full width and so takes room from the list. The page
    // widths below are meant with that room already gone.
    view->select(idOf(QStringLiteral("2")));
    // As the page narrows, the timeline column goes from 150 to 100 and then to nothing, while the
    // pills first shrink and then turn into a menu.
    for (const Width& w : {Width{1300, NetFilterBar::Arrangement::widePills, 150, "network-wide"},
                           Width{1090, NetFilterBar::Arrangement::narrowPills, 100, "network-narrow"},
                           Width{910, NetFilterBar::Arrangement::kindMenu, 0, "network-kind-menu"}}) {
        view->resize(w.width, 560);
        settle();
        EXPECT_EQ(view->filterBar()->arrangement(), w.arrangement) << w.width;
        EXPECT_EQ(view->filterBar()->kindPills()->isVisible(), w.arrangement != NetFilterBar::Arrangement::kindMenu);
        // The value comes from the list's width, not the page's, so a failure prints both.
        EXPECT_EQ(view->headerRow()->layout().timeline(), w.timeline) << w.width << " list " << view->table()->layoutWidth();
        // Header and rows share one layout.
        EXPECT_EQ(view->headerRow()->layout().width, view->table()->layoutWidth());
        screenshot(*view, QString::fromLatin1(w.name));
    }
    // The theme is changed while the page is open, so the picture shows whether the existing
    // widgets take it up.
    settings->setTheme(QStringLiteral("daylight"));
    view->resize(1300, 560);
    settle();
    screenshot(*view, QStringLiteral("network-light"));
}

TEST_F(NetworkPage, SelectedRowShowsTheBrightBarAndTheAccentFill)
{
    request(QStringLiteral("1"), QStringLiteral("GET"), QStringLiteral("https://a.test/x"), 0, 200);
    request(QStringLiteral("2"), QStringLiteral("GET"), QStringLiteral("https://a.test/y"), 10, 500);
    show();
    view->select(idOf(QStringLiteral("1")));
    settle();
    const QImage img = view->table()->viewport()->grab().toImage();
    const QRect row = view->table()->visualRect(view->model().index(0));
    // One pixel inside the row's inset lies on the selection bar, and the row's middle height
    // keeps clear of rounded ends.
    const QColor bar = img.pixelColor(NetRowDelegate::inset + 1, row.center().y());
    // The mask removes the alpha byte, leaving red, green and blue to compare.
    EXPECT_EQ(bar.rgb() & 0xFFFFFF, 0x5FF0FFu) << bar.name().toStdString();

    // The bar has to follow the accent setting, so the same pixel is read again after the change.
    settings->setAccent(QStringLiteral("#FF5500"));
    view->table()->viewport()->update();
    const QImage other = view->table()->viewport()->grab().toImage();
    EXPECT_EQ(other.pixelColor(NetRowDelegate::inset + 1, row.center().y()).rgb() & 0xFFFFFF, 0xFF5500u);
}

TEST_F(NetworkPage, RowsFollowTheDensityAndTheURLCellShowsTheWholeURL)
{
    request(QStringLiteral("1"), QStringLiteral("GET"), QStringLiteral("https://a.test/a/long/path?q=1"), 0, 200);
    show();
    // The density changes under an open page, and rows already laid out must take the new height
    // without being fed again.
    for (const auto& [density, height] : std::vector<std::pair<Density, int>>{
             {Density::compact, 28}, {Density::regular, 32}, {Density::comfortable, 38}}) {
        settings->setDensity(density);
        settle();
        EXPECT_EQ(view->table()->visualRect(view->model().index(0)).height(), height);
    }
    NetTableView* table = view->table();
    const QRect row = table->visualRect(view->model().index(0));
    // The left edge of the URL cell is the sum of the inset, the padding and the widths of the
    // columns before it. The pointer is put 20 pixels further in; if those columns change width,
    // this sum has to change too.
    const double urlLeft = NetRowDelegate::inset + NetLayout::padding + NetLayout::time() + 58 + 58 + 30;
    QHelpEvent over(QEvent::ToolTip, QPoint(int(urlLeft) + 20, row.center().y()),
                    table->viewport()->mapToGlobal(QPoint(int(urlLeft) + 20, row.center().y())));
    QCoreApplication::sendEvent(table->viewport(), &over);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("https://a.test/a/long/path?q=1"));
    // At x = 20 the pointer is on the same row but left of the URL cell.
    QHelpEvent time(QEvent::ToolTip, QPoint(20, row.center().y()), table->viewport()->mapToGlobal(QPoint(20, row.center().y())));
    QCoreApplication::sendEvent(table->viewport(), &time);
    // Qt hides a tooltip with a short delay, so its disappearance is awaited instead of being
    // checked at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000)) << "only the URL cell";
}

TEST_F(NetworkPage, HeaderClicksSortAndTheSelectionSurvivesFiltersAndSorting)
{
    // Start times are 30, 10 and 20 and sizes 90,000, 500 and 6,000 for a, b and c. Both columns
    // therefore give b, c, a when ascending, which is the order before the first click.
    request(QStringLiteral("a"), QStringLiteral("GET"), QStringLiteral("https://a.test/c"), 30, 200, 900);
    request(QStringLiteral("b"), QStringLiteral("POST"), QStringLiteral("https://a.test/a"), 10, 404, 5);
    request(QStringLiteral("c"), QStringLiteral("GET"), QStringLiteral("https://a.test/b"), 20, 200, 60);
    show();
    EXPECT_EQ(shown(), (QStringList{"b", "c", "a"}));
    view->select(idOf(QStringLiteral("c")));

    NetHeaderRow* header = view->headerRow();
    // The click goes to the middle of the cell that the header reports, so the test does not
    // depend on column widths.
    auto click = [&](NetColumn c) {
        QTest::mouseClick(header, Qt::LeftButton, {}, header->cellRect(c).center().toPoint());
        settle();
    };
    // The table is already sorted by start, so this click reverses the direction.
    click(NetColumn::started);
    EXPECT_EQ(shown(), (QStringList{"a", "c", "b"}));
    // A click on another column starts ascending again, although the previous column was
    // descending.
    click(NetColumn::size);
    EXPECT_EQ(shown(), (QStringList{"b", "c", "a"}));
    click(NetColumn::size);
    EXPECT_EQ(shown(), (QStringList{"a", "c", "b"}));

    // Of the three requests only b is a POST, and no URL contains the word, so the search has to
    // look at the method and ignore case.
    view->filterBar()->searchField()->setText(QStringLiteral("post"));
    settle();
    EXPECT_EQ(shown(), QStringList{"b"});
    // The selection is an id and not a row number, which is why it survives when c leaves the
    // table.
    EXPECT_EQ(view->selection(), idOf(QStringLiteral("c")));
    ASSERT_NE(view->inspected(), nullptr) << "the inspector finds a hidden request in the whole store";
    EXPECT_EQ(view->inspectorPane()->findChild<NetInspector*>(QStringLiteral("inspectedRequest"))->isVisible(), true);
}

TEST_F(NetworkPage, ArrowsMoveTheSelectionAlsoFromTheSearchFieldAndTheMenuKeyAsksForTheRowMenu)
{
    // Sixty rows do not fit into a page 500 pixels high, so there is something to scroll.
    for (int i = 0; i < 60; ++i)
        request(QString::number(i), QStringLiteral("GET"), QStringLiteral("https://a.test/%1").arg(i), i, 200);
    show(1300, 500);
    NetTableView* table = view->table();
    table->setFocus();
    ASSERT_EQ(table->verticalScrollBar()->value(), 0);
    // With nothing selected, Up starts from the end of the list and picks the last row.
    key(table, Qt::Key_Up);
    EXPECT_EQ(view->selection(), idOf(QStringLiteral("59")));
    EXPECT_EQ(table->verticalScrollBar()->value(), table->verticalScrollBar()->maximum()) << "scrolled to the last row";
    key(table, Qt::Key_Down);
    EXPECT_EQ(view->selection(), idOf(QStringLiteral("59"))) << "down on the last row stays";

    QLineEdit* search = view->filterBar()->searchField()->lineEdit();
    search->setFocus();
    // The search field has no use for Up and Down in a single line, so they move the table's
    // selection while typing can go on.
    key(search, Qt::Key_Up);
    EXPECT_EQ(view->selection(), idOf(QStringLiteral("58")));
    EXPECT_TRUE(search->hasFocus());

    // Page keys scroll without selecting; Home goes to the top.
    const int before = table->verticalScrollBar()->value();
    key(table, Qt::Key_Home);
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    EXPECT_LT(table->verticalScrollBar()->value(), before);
    key(table, Qt::Key_PageDown);
    EXPECT_GT(table->verticalScrollBar()->value(), 0);
    // The selected row may be out of sight now; scrolling by keys must not drag the selection
    // along.
    EXPECT_EQ(view->selection(), idOf(QStringLiteral("58")));

    // The least scrolling: a row moved into view from above lands at the top.
    key(table, Qt::Key_Home);
    view->select(idOf(QStringLiteral("1")));
    key(table, Qt::Key_Up);
    EXPECT_EQ(view->selection(), idOf(QStringLiteral("0")));
    key(table, Qt::Key_Up);
    EXPECT_EQ(view->selection(), idOf(QStringLiteral("0"))) << "up on the first row stays";
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);

    // The page only asks for the menu through a signal that carries the request's id, so the test
    // needs no open menu, which would block it.
    QSignalSpy menu(view.get(), &NetworkView::requestMenuRequested);
    key(table, Qt::Key_Menu);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toString(), idOf(QStringLiteral("0")));
}

TEST_F(NetworkPage, RevealClearsTheFiltersShowsTheInspectorAndKeepsTheSort)
{
    request(QStringLiteral("1"), QStringLiteral("GET"), QStringLiteral("https://a.test/one"), 0, 200);
    request(QStringLiteral("2"), QStringLiteral("POST"), QStringLiteral("https://a.test/two"), 10, 500);
    show();
    // A descending URL sort differs from the starting order, so the test can tell a kept sort from
    // a reset one.
    view->model().setSort(NetColumn::url, false);
    NetFilter narrow;
    narrow.query = QStringLiteral("zzz");
    narrow.method = QStringLiteral("PUT");
    narrow.statusFilter = QStringLiteral("4xx");
    narrow.kind = NetKind::errors;
    // The bar and the model each hold a filter. Both are set here, and the reveal has to clear
    // both, or the controls would show something other than what the table applies.
    view->filterBar()->setFilter(narrow);
    view->model().setFilter(narrow);
    view->setInspectorShown(false);
    settle();
    // The table has to be empty first, otherwise finding the request later would not prove that
    // the filters were cleared.
    ASSERT_EQ(view->model().rowCount(), 0);
    EXPECT_EQ(view->emptyNote()->titleLabel()->text(), QStringLiteral("Nothing matches the filter"));

    store.setRevealRequest(idOf(QStringLiteral("1")));
    settle();
    // The page takes the request and clears it, so the same reveal is not carried out again later.
    EXPECT_FALSE(store.revealRequest());
    EXPECT_EQ(view->selection(), idOf(QStringLiteral("1")));
    EXPECT_EQ(view->model().filter(), NetFilter{});
    EXPECT_EQ(view->filterBar()->filter(), NetFilter{});
    EXPECT_TRUE(view->filterBar()->searchField()->text().isEmpty());
    EXPECT_TRUE(view->inspectorShown());
    EXPECT_TRUE(view->inspectorPane()->isVisible());
    EXPECT_EQ(view->model().sortColumn(), NetColumn::url);
    EXPECT_FALSE(view->model().ascending());

    // An id the store does not hold is selected all the same, and the
    // inspector says so.
    store.setRevealRequest(QStringLiteral("gone:1"));
    settle();
    EXPECT_EQ(view->selection(), QStringLiteral("gone:1"));
    EXPECT_NE(view->inspectorPane()->findChild<EmptyNote*>(QStringLiteral("selectRequest")), nullptr);

    // A page that opens later reveals what was asked before it existed.
    view.reset();
    // No page exists at this point, so the id waits in the store.
    store.setRevealRequest(idOf(QStringLiteral("2")));
    NetworkView late(store);
    // There is no settle before this check: the constructor itself has to take the waiting
    // request.
    EXPECT_EQ(late.selection(), idOf(QStringLiteral("2")));
    EXPECT_FALSE(store.revealRequest());
}

TEST_F(NetworkPage, FilterMenuAndIconFollowOnlyMethodAndStatus)
{
    request(QStringLiteral("1"), QStringLiteral("GET"), QStringLiteral("https://a.test/one"), 0, 500);
    show();
    NetFilterBar* bar = view->filterBar();
    // The menu is filled again on every call, so the answer reflects the current filter and not
    // the one from the last time it was filled. Actions found before a call should not be used
    // after it.
    auto resetOffered = [&] {
        bar->fillFilterMenu();
        for (QAction* a : bar->filterMenu()->menu()->actions())
            if (a->text() == QStringLiteral("Reset filters"))
                return true;
        return false;
    };
    // Kind and text have their own controls in the bar. They narrow the table, but the menu
    // neither offers to reset them nor changes its icon for them.
    bar->kindPills()->setSelection(NetKinds::rawValue(NetKind::errors));
    bar->searchField()->setText(QStringLiteral("one"));
    settle();
    EXPECT_EQ(view->model().filter().kind, NetKind::errors);
    EXPECT_EQ(bar->filterMenu()->icon(), QStringLiteral("line.3.horizontal.decrease"));
    EXPECT_FALSE(resetOffered());

    // Picking a method through the menu.
    QMenu* methods = bar->filterMenu()->menu()->actions().at(0)->menu();
    // The methods are the submenu of the menu's first action, so a new entry placed before it
    // would make this lookup find something else.
    ASSERT_NE(methods, nullptr);
    for (QAction* a : methods->actions())
        if (a->text() == QStringLiteral("POST"))
            a->trigger();
    settle();
    EXPECT_EQ(view->model().filter().method, QStringLiteral("POST"));
    // The one request is a GET, so choosing POST leaves no rows and proves that the choice reached
    // the model.
    EXPECT_EQ(view->model().rowCount(), 0);
    EXPECT_EQ(bar->filterMenu()->icon(), QStringLiteral("line.3.horizontal.decrease.circle.fill"));
    // This call has also just refilled the menu, so the loop that follows finds the current reset
    // action.
    ASSERT_TRUE(resetOffered());
    for (QAction* a : bar->filterMenu()->menu()->actions())
        if (a->text() == QStringLiteral("Reset filters"))
            a->trigger();
    settle();
    // A star stands for any method and is the value without a choice.
    EXPECT_EQ(view->model().filter().method, QStringLiteral("*"));
    EXPECT_EQ(view->model().filter().kind, NetKind::errors) << "the kind stays";
    EXPECT_EQ(view->model().filter().query, QStringLiteral("one")) << "the text stays";
    EXPECT_FALSE(resetOffered());
}

TEST_F(NetworkPage, HarExportsExactlyTheShownRowsInTheirOrderAndIsOffWithoutRows)
{
    // The page opens empty on purpose: the button must start disabled and turn on when rows
    // arrive.
    show();
    EXPECT_FALSE(view->harButton()->isEnabled());
    EXPECT_EQ(view->emptyNote()->titleLabel()->text(), QStringLiteral("No requests yet"));
    request(QStringLiteral("1"), QStringLiteral("GET"), QStringLiteral("https://a.test/b"), 0, 200);
    request(QStringLiteral("2"), QStringLiteral("GET"), QStringLiteral("https://a.test/a"), 10, 200);
    request(QStringLiteral("3"), QStringLiteral("POST"), QStringLiteral("https://a.test/c"), 20, 200);
    settle();
    EXPECT_TRUE(view->harButton()->isEnabled());
    // By URL the order is a, b, c, that is requests 2, 1, 3. The GET filter then drops 3, so the
    // export must hold 2 and 1, neither in arrival order nor complete.
    view->model().setSort(NetColumn::url, true);
    NetFilter get;
    get.method = QStringLiteral("GET");
    view->model().setFilter(get);
    std::vector<NetEntry> exported;
    int calls = 0;
    // The saver replaces the step that would write a file. It copies the entries, since the vector
    // it is given is a reference that may not last beyond the call.
    view->setHarSaver([&](QWidget*, const std::vector<NetEntry>& entries) {
        exported = entries;
        ++calls;
    });
    // Nothing settles between the filter and the click, so the export has to follow the new sort
    // and filter immediately.
    view->harButton()->click();
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[0].id, idOf(QStringLiteral("2")));
    EXPECT_EQ(exported[1].id, idOf(QStringLiteral("1")));
}

TEST_F(NetworkPage, OnlyOutOfScopeRequestsSayNothingMatches)
{
    const QUuid web = connect(webHello);
    // The request goes to the web connection and counts in the store, but lies outside the scope
    // the page starts in.
    request(QStringLiteral("w"), QStringLiteral("GET"), QStringLiteral("https://site.test/"), 0, 200, 5, &web);
    show();
    EXPECT_EQ(view->model().rowCount(), 0);
    // The wording tells a store that has requests, none of them shown, from an empty one, which
    // would say "No requests yet".
    EXPECT_EQ(view->emptyNote()->titleLabel()->text(), QStringLiteral("Nothing matches the filter"));
    store.follow(AppMode::web);
    settle();
    EXPECT_EQ(view->model().rowCount(), 1);
    EXPECT_EQ(view->emptyNote(), nullptr);
}

TEST_F(NetworkPage, AFloodPaintsEachFramesRowsAndTheRowsReadStayInPlace)
{
    // In manual mode frames advance by tickAll() and not by time, so the moment between feeding
    // and the tick can be examined.
    FrameClock::setManual(true);
    // The destructor puts the clock back even when an ASSERT leaves the test early; otherwise
    // later tests would wait for ticks that do not come.
    struct Ticks {
        ~Ticks() { FrameClock::setManual(false); }
    } ticks;
    struct Sort {
        const char* name;
        NetColumn column;
        // Spread over the statuses, new rows land all over a table sorted by them.
        std::function<int(int)> status;
    };
    // By time, new rows join at the end. By status, the second formula spreads them between 200
    // and 599: request 10 gets 200 + 370 = 570 and request 11 gets 200 + 407 % 400 = 207.
    const Sort sorts[] = {
        {"by time", NetColumn::started, [](int) { return 200; }},
        {"by status", NetColumn::status, [](int n) { return 200 + n * 37 % 400; }},
    };
    for (const Sort& sort : sorts) {
        SCOPED_TRACE(sort.name);
        // The old page goes before the store is cleared, so each sort starts with a fresh page and
        // with ids from 0.
        view.reset();
        store.clearAll();
        int next = 0;
        const auto flood = [&](int count) {
            for (int i = 0; i < count; ++i, ++next)
                request(QString::number(next), QStringLiteral("GET"),
                        QStringLiteral("https://api.shop.test/items?page=%1").arg(next), next, sort.status(next));
        };
        // The store is filled to its cap, so from here on a new request costs the oldest one.
        flood(int(AppStore::requestsCap));
        show();
        view->model().setSort(sort.column, true);
        settle();
        NetTableView* table = view->table();
        // A row the flood does not drop, with rows above and below it.
        const std::optional<int> row = view->model().rowOf(idOf(QStringLiteral("1000")));
        ASSERT_TRUE(row);
        // With this row at the top edge, rows that vanish or appear above it would push it away
        // unless the table corrects its scroll position.
        table->scrollTo(view->model().index(*row), QAbstractItemView::PositionAtTop);
        // Gives the id of the row at the top edge together with its y position, so a shift by a
        // few pixels counts as well as a different row. Without a row there it gives an empty id.
        const auto top = [&] {
            const QModelIndex i = table->indexAt(QPoint(1, 1));
            return i.isValid() ? std::pair(view->model().entry(i.row())->id.section(u':', 1).toStdString(),
                                           table->visualRect(i).top())
                               : std::pair(std::string(), 0);
        };
        const auto read = top();
        ASSERT_EQ(read.first, "1000");
        // Three frames of 40 requests drop the 120 oldest, ids 0 to 119, so request 1000 remains
        // throughout.
        for (int frame = 0; frame < 3; ++frame) {
            // Each request pushes the oldest out.
            flood(40);
            // The tick lets the model take in the frame's changes. The picture is taken with no
            // event processing in between, as that would finish a late layout and hide it.
            FrameClock::tickAll();
            // What the window paints at the end of this frame, before anything else runs.
            const QImage painted = table->viewport()->grab().toImage();
            EXPECT_EQ(top(), read) << "frame " << frame;
            settle();
            // Settling must change nothing. If the first picture had been painted from an old
            // layout, the second one would differ.
            EXPECT_TRUE(painted == table->viewport()->grab().toImage())
                << "frame " << frame << " painted before its rows were laid out";
        }
    }
}

TEST_F(NetworkPage, AWindowThatPaintsBeforeTheFramesTickShowsTheRowsTheListHolds)
{
    FrameClock::setManual(true);
    struct Ticks {
        ~Ticks() { FrameClock::setManual(false); }
    } ticks;
    int next = 0;
    const auto flood = [&](int count) {
        for (int i = 0; i < count; ++i, ++next)
            request(QString::number(next), QStringLiteral("GET"),
                    QStringLiteral("https://api.shop.test/items?page=%1").arg(next), next, 200);
    };
    // A full store makes the next flood replace rows instead of adding to them.
    flood(int(AppStore::requestsCap));
    show();
    NetTableView* table = view->table();
    // A flood turns the whole list over within one frame, and the window
    // paints before the frame's tick.
    flood(int(AppStore::requestsCap) + 100);
    // An update request makes the window paint straight away. Sending it directly puts the paint
    // ahead of the tick, at a time when the model has not been told to take in its changes.
    QEvent paint(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(table->window(), &paint);
    const QImage painted = table->viewport()->grab().toImage();
    const QModelIndex top = table->indexAt(QPoint(1, 1));
    ASSERT_TRUE(top.isValid());
    // The flood is larger than the cap, so no row from before it is left in the store. A null
    // entry here means that the table still shows one of those.
    const NetEntry* shown = view->model().entry(top.row());
    ASSERT_NE(shown, nullptr) << "the top row is one the list dropped";
    EXPECT_EQ(shown->id, store.requests().front().id);
    // The frame's own tick comes afterwards and must find nothing left to change, since the early
    // paint already showed the final rows.
    FrameClock::tickAll();
    settle();
    EXPECT_TRUE(painted == table->viewport()->grab().toImage()) << "the paint showed other rows than the frame";
}

TEST_F(NetworkPage, InspectorHandleDragsWithinItsLimitsAndHidingKeepsWidthAndSelection)
{
    request(QStringLiteral("1"), QStringLiteral("GET"), QStringLiteral("https://a.test/one"), 0, 200);
    show(1400);
    view->select(idOf(QStringLiteral("1")));
    InspectorHandle* handle = view->resizeHandle();
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
    const QPoint mid(5, handle->height() / 2);
    // The move event is built by hand so that it reports the left button as held, which is what
    // makes it a drag. The distance is measured from the press, and a negative one goes left.
    auto drag = [&](int dx) {
        QTest::mousePress(handle, Qt::LeftButton, {}, mid);
        QMouseEvent moveEvent(QEvent::MouseMove, QPointF(mid + QPoint(dx, 0)),
                              QPointF(handle->mapToGlobal(mid + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &moveEvent);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, mid + QPoint(dx, 0));
    };
    drag(-100);
    EXPECT_EQ(view->inspectorWidth(), 520) << "dragging left widens";
    // The limits are 300 and 760. From 520, 2000 pixels to the left would give 2520 and stops at
    // 760; 2000 to the right would then give -1240 and stops at 300.
    drag(-2000);
    EXPECT_EQ(view->inspectorWidth(), 760);
    drag(2000);
    EXPECT_EQ(view->inspectorWidth(), 300);
    EXPECT_EQ(view->inspectorPane()->width(), 300);

    // The first click hides the pane and the second brings it back; the width of 300 must come
    // from the drag and not from a default.
    view->inspectorButton()->click();
    EXPECT_FALSE(view->inspectorPane()->isVisible());
    view->inspectorButton()->click();
    EXPECT_TRUE(view->inspectorPane()->isVisible());
    EXPECT_EQ(view->inspectorWidth(), 300);
    EXPECT_EQ(view->selection(), idOf(QStringLiteral("1")));
}

TEST_F(NetworkPage, UntilARequestIsChosenTheInspectorGivesTheTableRoom)
{
    request(QStringLiteral("1"), QStringLiteral("GET"), QStringLiteral("https://api.shop.example.com/v1/checkout"), 0, 200);
    // The page's width in a window of the first size.
    show(1044, 860);
    // With nothing selected the pane has a fixed idle width, and the handle is hidden because the
    // user has no width to set yet.
    EXPECT_EQ(view->inspectorPane()->width(), int(NetworkView::kIdleWidth));
    EXPECT_FALSE(view->resizeHandle()->isVisible()) << "nothing to resize";
    EXPECT_GT(view->headerRow()->layout().timeline(), 0) << "the list has room for the waterfall";
    screenshot(*view, "network-nothing-chosen");
    view->select(idOf(QStringLiteral("1")));
    settle();
    EXPECT_EQ(view->inspectorPane()->width(), int(NetworkView::kInspectorWidth));
    EXPECT_TRUE(view->resizeHandle()->isVisible());
    screenshot(*view, "network-chosen");
    // A request the store no longer holds leaves the note, and the room.
    view->select(QStringLiteral("gone"));
    settle();
    EXPECT_EQ(view->inspectorPane()->width(), int(NetworkView::kIdleWidth));
    // The width that was chosen is stored apart from the width the pane has now, so the idle state
    // does not overwrite it.
    EXPECT_EQ(view->inspectorWidth(), NetworkView::kInspectorWidth) << "the chosen width comes back with a request";
}

TEST_F(NetworkPage, InANarrowWindowTheInspectorGivesWayBeforeItCoversTheTable)
{
    request(QStringLiteral("1"), QStringLiteral("GET"), QStringLiteral("https://api.shop.example.com/v1/checkout"), 0, 200);
    // In a right-to-left layout the pane is on the other side of the list, so both directions have
    // to be measured.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // The page's width in a window of the least size, where the window's
        // layout may give the page less than it asks for.
        QWidget window;
        window.resize(714, 521);
        // The page is a child of a plain window and gets its geometry by hand, so it is held at
        // 714 pixels even if it asks for more.
        view = std::make_unique<NetworkView>(store, MenuCommands{}, &window);
        view->setGeometry(0, 0, 714, 521);
        view->setLayoutDirection(direction);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
        ASSERT_EQ(view->width(), 714);
        view->select(idOf(QStringLiteral("1")));
        settle();
        const QRect pane = view->inspectorPane()->geometry();
        // The handle's parent spans the area that holds both list and pane, so its rectangle is
        // the limit for the pane.
        const QRect list = view->resizeHandle()->parentWidget()->rect();
        EXPECT_GE(pane.width(), 300) << "no narrower than the handle allows";
        EXPECT_TRUE(list.contains(pane)) << "the pane stays on the page";
        // Among the page's visible direct children, the glass cards other than the pane are the
        // ones that must not lie under it.
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (w->parentWidget() == view.get() && w != view->inspectorPane() && w->isVisible()
                && qobject_cast<GlassCard*>(w))
                EXPECT_FALSE(w->geometry().intersects(pane)) << "the list card and the pane do not overlap";
        }
        EXPECT_EQ(view->inspectorWidth(), NetworkView::kInspectorWidth) << "the chosen width is kept for a wider window";
        // The window would delete its child when it goes out of scope at the end of this pass.
        // Deleting the page first removes it from the window, so it is not deleted twice.
        view.reset();
    }
}

TEST_F(NetworkPage, HostileTextsAndNumbersDrawAsPlainElidedText)
{
    // A path of 1,048,576 characters, to show that the texts made for a row are cut and do not
    // grow with the URL.
    const QString huge = QStringLiteral("https://a.test/") + QString(1024 * 1024, u'x');
    feed(phone, (QStringLiteral(R"({"t":"net.start","id":"big","method":"GET","url":")") + huge
                 + QStringLiteral(R"(","ts":1700000000000})"))
                    .toUtf8());
    feed(phone, R"({"t":"net.start","id":"bidi","method":"GET\u202eTEG","url":"https://a.test/\u202eevil\u0007\n","ts":1700000000000})");
    // The duration is close to the largest double, so adding to it or scaling it can overflow to
    // infinity.
    feed(phone, R"({"t":"net.end","id":"bidi","status":-5,"ms":1e308})");
    // This request has no method, a URL that does not parse and a start far in the future. Its end
    // brings a negative duration and no status, and it still has to count as a row.
    feed(phone, R"({"t":"net.start","id":"neg","url":"::not a url::","ts":99999999999999})");
    feed(phone, R"({"t":"net.end","id":"neg","ms":-40})");
    show(1300);
    ASSERT_EQ(view->model().rowCount(), 3);
    const int bidi = *view->model().rowOf(idOf(QStringLiteral("bidi")));
    const RequestTableModel::RowTexts t = view->model().texts(bidi);
    EXPECT_FALSE(t.path.contains(QChar(0x202E)));
    EXPECT_FALSE(t.path.contains(u'\u0007'));
    EXPECT_EQ(t.status, QStringLiteral("0")) << "a negative status of a finished request";
    const int big = *view->model().rowOf(idOf(QStringLiteral("big")));
    // The tooltip has a limit of 2001 characters, though the URL behind it is over a million long.
    EXPECT_LE(view->model().texts(big).tooltip.size(), 2001);
    for (int r = 0; r < 3; ++r) {
        // An infinite value or NaN would pass straight into the bar's rectangle, so both numbers
        // must be finite whatever the times are.
        EXPECT_TRUE(std::isfinite(view->model().bar(r).offset));
        EXPECT_TRUE(std::isfinite(view->model().bar(r).fraction));
    }
    screenshot(*view, QStringLiteral("network-hostile"));
}

TEST(NetRowParts, BarsStayVisibleAndBadgesReadTheirAction)
{
    const QRectF cell(100, 0, 150, 12);
    struct Case {
        double offset;
        double fraction;
        double left;
        double width;
    };
    // The cell runs from 100 to 250 and a bar is at least 3 wide. Offset 1 would start at 250 and
    // is pulled back to 247; offset 0.5 starts at 175, where fraction 2 would be 300 wide and is
    // cut to the 75 that remain. Negative values count as 0.
    for (const Case& c : {Case{0, 0, 100, 3}, Case{1, 0, 247, 3}, Case{0.5, 2, 175, 75}, Case{0.2, 0.1, 130, 15},
                          Case{-1, -0.5, 100, 3}, Case{3, 0.2, 247, 3}}) {
        const QRectF bar = NetRowDelegate::barRect(cell, c.offset, c.fraction);
        EXPECT_DOUBLE_EQ(bar.left(), c.left) << c.offset << " " << c.fraction;
        EXPECT_DOUBLE_EQ(bar.width(), c.width) << c.offset << " " << c.fraction;
        // The small tolerance allows for rounding in the sum of doubles.
        EXPECT_LE(bar.left() + 3, cell.right() + 1e-9);
    }
    for (const auto& [action, label] : std::vector<std::pair<QString, QString>>{
             {"mock", "MOCK"}, {"breakpoint", "BP"}, {"delay", "DELAY"}, {"fail", "FAIL"}, {"Mock", "MOCK"},
             {"throttle", "THROTTLE"}}) {
        // Breakpoint has a short label of its own, while the other actions here read as their name
        // in capitals, including throttle.
        EXPECT_EQ(RuleBadge::label(action), label) << action.toStdString();
    }
    EXPECT_EQ(RuleBadge::color(QStringLiteral("Mock")), Theme::blue()) << "labels compare exactly, colours too";

    // The URL cell: the host gives way to the path, first cut, then left out.
    struct Split {
        double host;
        double path;
        double room;
        double shownHost;
        double shownPath;
    };
    // The last argument, 40, is the least width at which a host is still shown. In 150 the path
    // keeps 80 and the host gets 70; in 120 it gets exactly 40. In 110 only 30 would be left, so
    // the host goes and the path is given all 110. Negative room gives zero for both.
    for (const Split& c : {Split{100, 80, 200, 100, 80}, Split{100, 80, 180, 100, 80}, Split{100, 80, 150, 70, 80},
                           Split{100, 80, 120, 40, 80}, Split{100, 80, 110, 0, 110}, Split{100, 200, 150, 0, 150},
                           Split{30, 80, 105, 0, 105}, Split{0, 80, 50, 0, 50}, Split{100, 80, -5, 0, 0}}) {
        const NetRowDelegate::UrlSplit got = NetRowDelegate::splitURL(c.host, c.path, c.room, 40);
        EXPECT_DOUBLE_EQ(got.host, c.shownHost) << c.host << " " << c.path << " in " << c.room;
        EXPECT_DOUBLE_EQ(got.path, c.shownPath) << c.host << " " << c.path << " in " << c.room;
    }
    EXPECT_EQ(RuleBadge::color(QStringLiteral("mock")), Theme::purple());
}

} // namespace
