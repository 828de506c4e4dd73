/*
 * Drives the network view as a connected app would: JSON messages go into the store, the table
 * model is flushed, a request is selected, and the inspector is read back. The tests follow a
 * request from open to complete, then cover errors, GraphQL, the tabs, the copy actions, the
 * context menu, rule drafts and the compose sheet. Bodies become ready on their own time, so a
 * test waits for them before it reads anything drawn from a body.
 */
#include "NetworkViewSupport.h"

#include "app/views/GlobalActions.h"
#include "network/RequestTableModel.h"
#include "panels/views/BodyView.h"
#include "network/views/ComposeSheet.h"
#include "network/views/HeaderList.h"
#include "network/views/MetricTile.h"
#include "network/views/NetInspector.h"
#include "network/views/NetworkView.h"
#include "network/views/RuleEditorSheet.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/Pill.h"
#include "ui/views/StyledButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Holds one connected phone and one shown view over the store of the base fixture. A test sends
// messages first and inspects after, since a request must be in the model before it can be
// selected.
struct Inspector : StoreViewTest {
    QUuid phone;
    std::unique_ptr<NetworkView> view;

    void SetUp() override
    {
        StoreViewTest::SetUp();
        phone = connect(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15"})");
        view = std::make_unique<NetworkView>(store, new GlobalActions(store));
        view->resize(1300, 760);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // The flush stands between two rounds of events: the first delivers what the store has queued,
    // the flush brings the model up to date at once, and the second lets the views react to it.
    void settle()
    {
        QCoreApplication::processEvents();
        view->model().flush();
        QCoreApplication::processEvents();
    }
    void send(const QString& json)
    {
        feed(phone, json.toUtf8());
        settle();
    }
    // The id in a message is the app's own; the view selects by an id made from the device and
    // that one together.
    QString idOf(const QString& requestId) const { return NetEntry::makeId(deviceOf(phone), requestId); }
    NetInspector* inspect(const QString& requestId)
    {
        view->select(idOf(requestId));
        settle();
        return view->inspector();
    }
    // Reads the four tiles in order; the GraphQL test below shows them as time, size, encoding and
    // type.
    QStringList tiles(NetInspector* i) const
    {
        QStringList out;
        for (int n = 0; n < 4; ++n)
            out << i->tile(n)->value();
        return out;
    }
    // Waits for both bodies, whichever tab is shown. A failed assertion here ends only this
    // helper, and the calling test runs on.
    void waitForBodies(NetInspector* i)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return i->responseBody()->ready() && i->requestBody()->ready(); }, 20000));
        QCoreApplication::processEvents();
    }
};

TEST_F(Inspector, ARequestStillOpenUpdatesInPlaceAsTheAppCompletesIt)
{
    send(R"({"t":"net.start","id":"1","method":"GET","url":"https://shop.test/cart"})");
    NetInspector* i = inspect("1");
    ASSERT_NE(i, nullptr);
    waitForBodies(i);
    EXPECT_EQ(i->statusPill()->text(), u"\u2026");
    EXPECT_EQ(i->statusPill()->color(), Theme::secondaryText());
    // With no end message there is nothing to measure, so all four tiles hold a dash.
    EXPECT_EQ(tiles(i), QStringList(4, QStringLiteral("\u2014")));
    EXPECT_EQ(i->responseBody()->emptyNote()->titleLabel()->text(), u"Waiting for response");
    EXPECT_FALSE(i->measurementLabel()->isVisible());
    screenshot(*view, "inspector-pending");

    // The end message carries a time but no status, size or headers. The request counts as
    // finished all the same: the status reads 0, the encoding none, and the measurement leaves the
    // size out.
    send(R"({"t":"net.end","id":"1","ms":12})");
    waitForBodies(i);
    EXPECT_EQ(view->inspector(), i) << "the same inspector updates in place";
    EXPECT_EQ(i->statusPill()->text(), u"0");
    EXPECT_EQ(i->tile(2)->value(), u"none");
    EXPECT_EQ(i->responseBody()->emptyNote()->titleLabel()->text(), u"Empty response body");
    EXPECT_EQ(i->measurementLabel()->text(), u"12 ms");
}

TEST_F(Inspector, FailedAndGraphQLRequestsShowTheirErrorOperationAndHeaders)
{
    send(R"({"t":"net.start","id":"f","method":"POST","url":"https://shop.test/pay","headers":{"b":"2","A":"1"}})");
    send(R"({"t":"net.end","id":"f","error":"The network connection was lost.","ms":1000})");
    NetInspector* i = inspect("f");
    waitForBodies(i);
    EXPECT_EQ(i->statusPill()->text(), u"ERR");
    EXPECT_EQ(i->statusPill()->color(), Theme::red());
    EXPECT_TRUE(i->errorLabel()->isVisible());
    EXPECT_EQ(i->errorLabel()->text(), u"The network connection was lost.");
    EXPECT_FALSE(i->operationRow()->isVisible());
    // The third tab holds the headers, so neither body is the shown content. It is left open on
    // purpose, for the check below that selecting another request keeps it.
    i->tabs()->button(2)->click();
    EXPECT_NE(i->shownContent(), i->responseBody());
    EXPECT_NE(i->shownContent(), i->requestBody());
    const auto rows = i->requestHeaders()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].first, u"A:") << "names in plain character order";
    EXPECT_EQ(rows[1].first, u"b:");
    EXPECT_TRUE(i->responseHeaders()->rows().isEmpty());
    screenshot(*view, "inspector-failed");

    send(R"({"t":"net.start","id":"g","method":"POST","url":"https://shop.test/graphql",)"
         R"("body":"{\"query\":\"query GetCart { cart { id } }\"}"})");
    // The odd capitals in content-ENCODING check that header names are matched whatever their
    // case: the third tile must still read br.
    send(R"({"t":"net.end","id":"g","status":200,"ms":40,"size":2100,)"
         R"("headers":{"content-type":"application/json","content-ENCODING":"br"},"body":"{\"data\":{\"cart\":{\"id\":7}}}"})");
    i = inspect("g");
    waitForBodies(i);
    EXPECT_EQ(i->tab(), 2) << "the tab stays while the selection moves";
    EXPECT_TRUE(i->operationRow()->isVisible());
    EXPECT_EQ(tiles(i), (QStringList{"40 ms", "2.1 KB", "br", "JSON"}));
    EXPECT_EQ(i->measurementLabel()->text(), u"40 ms · 2.1 KB");
    i->tabs()->button(0)->click();
    EXPECT_EQ(i->shownContent(), i->responseBody());
    screenshot(*view, "inspector-graphql");
}

TEST_F(Inspector, EachRequestsBodiesStartAfreshAndCurlCopiesWithACheckMark)
{
    send(R"({"t":"net.start","id":"a","url":"https://a.test/","body":"{\"q\":1}"})");
    send(R"({"t":"net.end","id":"a","status":200,"body":"{\"x\":{\"y\":1}}"})");
    send(R"({"t":"net.start","id":"b","url":"https://b.test/"})");
    send(R"({"t":"net.end","id":"b","status":200,"body":"{\"x\":2}"})");
    NetInspector* i = inspect("a");
    waitForBodies(i);
    // Sets a mode and a query on the first request's body, so that the second has something to
    // inherit if the reset is missed. Both bodies share the key x, so a query left over would find
    // a hit there too.
    i->responseBody()->setMode(1);
    i->responseBody()->setQuery(QStringLiteral("x"));
    inspect("b");
    waitForBodies(i);
    EXPECT_EQ(i->responseBody()->mode(), 0);
    EXPECT_TRUE(i->responseBody()->query().isEmpty());

    i->curlButton()->click();
    EXPECT_TRUE(i->copied());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->inspected()->curl());
    // The check mark goes away by itself, so the test waits for that and clicks nothing more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !i->copied(); }, 10000));
}

TEST_F(Inspector, TheMenuListsItsTenItemsAndTurnsRequestsIntoRules)
{
    // The length and the transfer coding are there to be dropped when this response becomes a mock
    // further down.
    send(R"({"t":"net.start","id":"m","method":"GET","url":"https://shop.test/items/4"})");
    send(R"({"t":"net.end","id":"m","status":404,"headers":{"Content-Length":"12","Content-Type":"application/json",)"
         R"("Transfer-Encoding":"chunked"},"body":"{\"error\":\"none\"}"})");
    NetInspector* i = inspect("m");
    std::unique_ptr<QMenu> menu(view->requestMenu(*view->inspected(), nullptr));
    QStringList items;
    for (QAction* a : menu->actions()) {
        // Separators are actions too and take up an index. That makes 5 the breakpoint, 9 the
        // response copy and 11 the share item in the triggers below; a new item in the menu shifts
        // them.
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_EQ(items, (QStringList{"Repeat", "Edit and repeat…", "Open in API client", "-", "Mock this response…",
                                  "Breakpoint on this URL", "-", "Copy URL", "Copy as cURL", "Copy response", "-",
                                  "Share as image…"}));
    const size_t before = store.rules().size();
    menu->actions()[5]->trigger();
    // Triggered twice, the item adds two rules with the same URL and different ids: a repeat is
    // not merged into the rule already there.
    menu->actions()[5]->trigger();
    ASSERT_EQ(store.rules().size(), before + 2);
    const NetRule& first = store.rules()[before];
    const NetRule& second = store.rules()[before + 1];
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.url, second.url);
    EXPECT_EQ(first.action, NetRule::Action::breakpoint);
    menu->actions()[9]->trigger();
    // The copy is the indented display form, not the single line that was captured.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"{\n  \"error\" : \"none\"\n}");
    menu->actions()[11]->trigger();
    ASSERT_TRUE(view->shareTarget());
    EXPECT_EQ(view->shareTarget()->entry.id, idOf("m"));

    i->mockButton()->click();
    RuleEditorSheet* editor = view->ruleEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), u"New rule");
    EXPECT_EQ(editor->rule().status, 404);
    // Of the three captured headers only the content type is kept. The other two describe how the
    // captured body was sent, and a length of 12 would not fit the indented body of the mock.
    EXPECT_EQ(editor->rule().headers, u"Content-Type: application/json");
    EXPECT_EQ(editor->rule().body, u"{\n  \"error\" : \"none\"\n}");
    screenshot(*editor, "inspector-mock-editor");
    editor->reject();
    // Events must run before the sheet is checked to be gone, and the editor pointer is not used
    // after this.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->ruleEditor(), nullptr);
    EXPECT_FALSE(view->ruleDraft());
    // The two rules counted here are the breakpoints from the menu; the mock draft adds none.
    EXPECT_EQ(store.rules().size(), before + 2) << "Cancel stores nothing";
}

TEST_F(Inspector, TheComposeSheetTakesAHugeBodyAndMultiLineHeadersAsCaptured)
{
    // A 10 MB body on one line: shown read-only, kept whole in the draft.
    const QString big = QStringLiteral("{\"blob\":\"") + QString(10 * 1024 * 1024, u'x') + QStringLiteral("\"}");
    JSONValue start = JSONValue::object({{"t", "net.start"}, {"id", "big"}, {"method", "put"},
                                         {"url", "https://shop.test/upload"},
                                         {"headers", JSONValue::object({{"X-Multi", "one\ntwo"}})},
                                         {"body", big}});
    // The message goes to the store as a ready value, not as text through send(), so the settling
    // that send() does has to follow by hand.
    store.handle(phone, start, false);
    settle();
    NetInspector* i = inspect("big");
    ASSERT_NE(i, nullptr);
    i->editButton()->click();
    ComposeSheet* sheet = view->composeSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->bodyEditor()->textView()->isReadOnly());
    // The editor holds only part of the body, so the draft must not be filled from the editor's
    // text, or the request would go out cut short.
    EXPECT_LT(sheet->bodyEditor()->text().size(), big.size());
    EXPECT_EQ(sheet->draft().body, big) << "a body too large to edit goes out as captured";
    EXPECT_EQ(sheet->headersEditor()->text().split(u'\n'), (QStringList{"X-Multi: one", "two"}))
        << "a line break in a header value shows as its own line";
    // The limit applies to each editor by itself: a body too large to edit leaves the headers open
    // to changes.
    EXPECT_FALSE(sheet->headersEditor()->textView()->isReadOnly());
    EXPECT_EQ(sheet->size(), QSize(ComposeSheet::sheetWidth, ComposeSheet::sheetHeight));
    sheet->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->composeSheet(), nullptr);
    // Cancel has to drop the draft along with the sheet, and with it the view's hold on the large
    // body.
    EXPECT_FALSE(view->composeDraft());
}

} // namespace
