/*
 * Checks the WebSocket page against frames that a peer app sends over a real link. Messages go
 * from the peer to the store, which the view reads, and the tests look at the connection list, the
 * frame list and the detail. Arrival is not immediate, so they wait for a row count or a state
 * before they compare. The helpers pick rows through the lists' selection models and read the
 * frames model as filtered; they use view, so open() has to come first.
 */
#include "network/WsConnectionsModel.h"
#include "network/WsFramesModel.h"
#include "network/views/WebSocketView.h"
#include "network/views/WsFrameDetail.h"
#include "panels/views/JSONTreeView.h"
#include "support/Screenshot.h"
#include "support/StoreLink.h"
#include "ui/views/FilterBar.h"
#include "ui/views/Pill.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"

#include "ui/Theme.h"

#include <QClipboard>
#include <QLabel>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// A text that does not parse marks the test as failed and yields an empty object, so the caller is
// spared reading a result without a value.
JSONValue json(const QString& text)
{
    JSONParseResult r = JSONValue::parseUtf8(text.toUtf8());
    EXPECT_TRUE(r) << text.toStdString();
    return r ? *r.value : JSONValue::object();
}

struct WebSocketPage : StoreLink {
    std::unique_ptr<WebSocketView> view;

    void open()
    {
        view = std::make_unique<WebSocketView>(*store);
        view->resize(1280, 560);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // ASSERT_TRUE leaves only this helper: a failed send is recorded and the test goes on to its
    // next line.
    void send(const QString& name, const QString& message) { ASSERT_TRUE(peer->send(name, json(message))) << peer->error().toStdString(); }
    QStringList shownData() const
    {
        QStringList out;
        for (int r = 0; r < view->frames()->rowCount(); ++r)
            out << view->frames()->entry(r).data;
        return out;
    }
    void pickConnection(int row)
    {
        const QModelIndex i = view->connections()->index(row);
        view->connectionList()->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    }
    void pickFrame(int row)
    {
        view->frameList()->selectionModel()->setCurrentIndex(view->frames()->index(row),
                                                            QItemSelectionModel::ClearAndSelect);
    }
    // The detail may become ready later than the selection changes, so call this between picking a
    // frame and looking at what is shown.
    void settleDetail() { ASSERT_TRUE(QTest::qWaitFor([&] { return view->detail()->ready(); }, 20000)); }
};

// Two connections of one app played by Python's websockets client over the
// real link, while the page shows them.
TEST_F(WebSocketPage, ShowsTheFramesOfTwoPeerConnectionsFilteredAsChosen)
{
    open();
    EXPECT_TRUE(view->showsEmptyState());
    app(QStringLiteral("phone"), json(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone"})"));
    send("phone", R"({"t":"ws.open","id":"chat","url":"wss://chat.shop.test/ws?via=ws://relay","ts":1700000000000})");
    send("phone", R"({"t":"ws.open","id":"feed","url":"ws://feed.shop.test/live","ts":1700000001000})");
    // The number has twenty digits, more than a double holds exactly, so data that had gone
    // through one would differ from the text sent.
    send("phone", R"({"t":"ws.frame","id":"chat","dir":"out","data":"{\"type\":\"hello\",\"n\":12345678901234567890}","ts":1700000002000})");
    send("phone", R"({"t":"ws.frame","id":"feed","dir":"in","data":"{\"price\":42}","ts":1700000003000})");
    send("phone", R"({"t":"ws.frame","id":"chat","dir":"in","data":"Hello back","ts":1700000004000})");
    send("phone", R"({"t":"ws.frame","id":"feed","dir":"in","binary":true,"size":12,"data":"{\"price\":42}","ts":1700000005000})");
    send("phone", R"({"t":"ws.state","id":"feed","state":"closed","code":1006,"reason":"gone"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frames()->rowCount() == 4; }, 10000)) << view->frames()->rowCount();
    // The close is sent last, so four frames in the list do not mean that it has arrived; it needs
    // a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const WsConnection* c = view->connections()->connection(1);
        return c && c->state == u"closed";
    }, 10000));

    EXPECT_FALSE(view->showsEmptyState());
    auto line = [&](int row, int role) { return view->connections()->index(row).data(role).toString(); };
    EXPECT_EQ(line(0, WsConnectionsModel::URLRole), u"All connections");
    EXPECT_EQ(line(1, WsConnectionsModel::URLRole), u"feed.shop.test/live");
    // Feed was opened last and is listed first. Its line gives state, frames, bytes and close
    // code: two frames of 12 bytes are 24 B. The chat line below adds 41 and 10 to 51 B.
    EXPECT_EQ(line(1, WsConnectionsModel::DetailRole), u"closed · 2 · 24 B · 1006");
    // The scheme goes from the via value in the query as well as from the front.
    EXPECT_EQ(line(2, WsConnectionsModel::URLRole), u"chat.shop.test/ws?via=relay");
    EXPECT_EQ(line(2, WsConnectionsModel::DetailRole), u"open · 2 · 51 B");
    EXPECT_EQ(WebSocketView::stateColor(QStringLiteral("closed")), Theme::gray());
    screenshot(*view, QStringLiteral("websocket-all"));

    const QString chat = line(2, WsConnectionsModel::IdRole);
    EXPECT_TRUE(chat.endsWith(u":chat"));
    pickConnection(2);
    EXPECT_EQ(view->socket(), chat);
    EXPECT_EQ(shownData(), (QStringList{"{\"type\":\"hello\",\"n\":12345678901234567890}", "Hello back"}));
    // Button 1 leaves the frames that the app sent, and button 0 lifts the limit again.
    view->directionPicker()->button(1)->click();
    EXPECT_EQ(shownData(), (QStringList{"{\"type\":\"hello\",\"n\":12345678901234567890}"}));
    view->directionPicker()->button(0)->click();
    pickConnection(0);
    EXPECT_EQ(view->socket(), std::nullopt);
    // Upper case finds price, so case is ignored; the two feed frames match and neither chat frame
    // does.
    view->filterBar()->setQuery(QStringLiteral("PRICE"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frames()->rowCount() == 2; }, 5000)) << shownData().join(u'|').toStdString();

    // The JSON text frame shows a tree; the binary frame with the same data shows text.
    pickFrame(0);
    settleDetail();
    ASSERT_TRUE(view->showsDetail());
    EXPECT_EQ(view->detail()->shown(), view->detail()->tree());
    EXPECT_EQ(view->detail()->tree()->label(), u"frame");
    EXPECT_EQ(view->detail()->directionPill()->text(), u"RECEIVED");
    screenshot(*view, QStringLiteral("websocket-json-frame"));
    // The id is kept, not the row, because the row changes as the filter does.
    const QUuid jsonFrame = *view->selection();
    pickFrame(1);
    settleDetail();
    EXPECT_EQ(view->detail()->shown(), view->detail()->textView());
    EXPECT_EQ(view->detail()->textView()->toPlainText(), u"{\"price\":42}");
    EXPECT_TRUE(view->detail()->metaLabel()->text().endsWith(u" · 12 B"));
    screenshot(*view, QStringLiteral("websocket-binary-frame"));

    // A selection the filter hides shows "Select a frame" and comes back with it.
    view->select(jsonFrame);
    settleDetail();
    view->filterBar()->setQuery(QStringLiteral("hello"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frames()->rowCount() == 2; }, 5000));
    EXPECT_FALSE(view->showsDetail());
    view->filterBar()->setQuery(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->showsDetail(); }, 5000));
    EXPECT_EQ(view->detail()->frame().id, jsonFrame);

    // Copy, from the row menu and the detail, gives the data as sent.
    const int outRow = 0;
    std::unique_ptr<QMenu> menu(view->menuFor(outRow, nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"{\"type\":\"hello\",\"n\":12345678901234567890}");
    view->detail()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"{\"price\":42}");

    // Out of the scope, the page is empty though frames exist.
    store->follow(AppMode::web);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->showsEmptyState(); }, 5000));
    EXPECT_EQ(view->frames()->rowCount(), 0);
    screenshot(*view, QStringLiteral("websocket-empty"));
}

// A frame of megabytes, a bare number and a quoted string are shown as text
// and keep the window painting.
TEST_F(WebSocketPage, FramesThatAreNotArraysOrObjectsAreShownAsText)
{
    open();
    app(QStringLiteral("phone"), json(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone"})"));
    send("phone", R"({"t":"ws.open","id":"s","url":"wss://x.test"})");
    const QString huge = QString(8 << 20, u'x');
    send("phone", R"({"t":"ws.frame","id":"s","dir":"in","data":"42"})");
    send("phone", R"({"t":"ws.frame","id":"s","dir":"in","data":"\"word\""})");
    // Starts like an array but is cut off, so it does not parse and is shown as text.
    send("phone", R"({"t":"ws.frame","id":"s","dir":"in","data":"[1,2"})");
    send("phone", QStringLiteral(R"({"t":"ws.frame","id":"s","dir":"in","data":"%1"})").arg(huge));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frames()->rowCount() == 4; }, 20000));
    for (int row = 0; row < 4; ++row) {
        pickFrame(row);
        settleDetail();
        EXPECT_EQ(view->detail()->shown(), view->detail()->textView()) << row;
        EXPECT_LE(view->detail()->textView()->toPlainText().size(), 200'000);
    }
    // Row 3 with the huge text is the last one picked, so the note and the copy concern it: the
    // view is cut, the clipboard gets the full length.
    EXPECT_TRUE(view->detail()->truncatedNote()->isVisible());
    view->detail()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), huge.size());
    // Three font heights leave room for two lines and padding, so a row that wrapped the whole
    // text would fail.
    const QRect row = view->frameList()->visualRect(view->frames()->index(3));
    EXPECT_LE(row.height(), 3 * QFontMetrics(Theme::monoFont(12)).height()) << "two lines at most";
}

} // namespace
