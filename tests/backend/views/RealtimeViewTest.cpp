// The realtime page driven offscreen against Python's websockets and an
// event-stream server on loopback, and its log's filter rules over a fixture.

#include "api/ApiClient.h"
#include "api/views/ApiPairsEditor.h"
#include "api/views/ApiTextWell.h"
#include "backend/BackendFiles.h"
#include "backend/BackendSecrets.h"
#include "backend/RealtimeClient.h"
#include "backend/RealtimeLogModel.h"
#include "backend/RealtimePageRules.h"
#include "backend/RealtimePeer.h"
#include "backend/views/HeadersPopover.h"
#include "backend/views/RealtimeView.h"
#include "network/views/BodyView.h"
#include "platform/KeychainStore.h"
#include "store/AppStore.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/ByteSize.h"
#include "ui/Theme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ViewFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

using State = RealtimeClient::State;

// Holds a client, a store and a page for each test. open() builds the page on references to the
// other two, so a test that wants another client must swap it in before it calls open(), and the
// page has to go before the client it refers to. The log is checked in two ways:
// client->messages() is what the client recorded, while shownTexts() is what the page's filters
// let through.
class RealtimeViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The folder is emptied before the client is made, so that headers or snippets left by an
        // earlier client do not turn up in this test. A new client does pick up saved headers, as
        // the lost-header test shows.
        QDir(BackendFiles::folder(RealtimeFiles::folder)).removeRecursively();
        client = std::make_unique<RealtimeClient>();
        store = std::make_unique<AppStore>(freePort());
        ApiEnvironment env = ApiEnvironment::make(QStringLiteral("Local"));
        // The active environment is what turns "hi {{name}}" into "hi bob" when the echo test
        // sends its draft.
        env.variables = {ApiPair::make(QStringLiteral("name"), QStringLiteral("bob"))};
        store->api()->setEnvironments({env});
        store->api()->setActiveEnvironment(env.id);
    }
    void TearDown() override
    {
        // The page refers to the client, so it is destroyed first; the store stays until the
        // fixture itself goes.
        page.reset();
        client.reset();
        ViewTest::TearDown();
    }

    // The returned reference holds until page is reset or open() runs again, which replaces the
    // page.
    RealtimeView& open()
    {
        page = std::make_unique<RealtimeView>(*client, *store);
        page->resize(1100, 640);
        page->show();
        return *page;
    }

    // Flushing first moves messages still waiting in the client into its log. The texts then come
    // from the model, row by row, so the current direction and filter decide what is listed.
    std::vector<QString> shownTexts()
    {
        client->flushLog();
        std::vector<QString> out;
        for (int row = 0; row < page->logModel()->rowCount(); ++row)
            out.push_back(page->logModel()->entry(row).text);
        return out;
    }
    // Flushes at each poll, since a message may still be pending when the check runs, and tests
    // for an empty log before calling back(). The text has to be the last one at the moment of a
    // poll: if another message gets in behind it first, the wait runs out and gives false.
    bool waitLast(const QString& text, int ms = 20000)
    {
        return QTest::qWaitFor([&] {
            client->flushLog();
            return !client->messages().empty() && client->messages().back().text == text;
        }, ms);
    }

    // Members are destroyed in reverse order, so the page still goes before the store and the
    // client if TearDown has not cleared them.
    std::unique_ptr<RealtimeClient> client;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<RealtimeView> page;
};

// Each call draws a new id, so rows with equal texts still count as different messages.
RealtimeMessage entry(RealtimeDirection direction, const QString& text, const QString& event = {},
                      const QString& eventID = {})
{
    return RealtimeMessage {QUuid::createUuid(), direction, 0, text, event, eventID, false};
}

} // namespace

TEST(RealtimeLogModel, FiltersByDirectionAndTextButNotEventId)
{
    // The cap is far above the six rows used here, so nothing is dropped and log positions stay
    // put.
    CappedList<RealtimeMessage> log(5000);
    log.appendAll({entry(RealtimeDirection::system, "Connecting to ws://x"),
                   entry(RealtimeDirection::incoming, "plain text", "message", "id-77"),
                   entry(RealtimeDirection::incoming, "Hello\nWorld", "greet"),
                   entry(RealtimeDirection::outgoing, "ping pong"),
                   entry(RealtimeDirection::incoming, "Straße ÉCOLE")});
    RealtimeLogModel model(log);
    // Watches the model's signals and indexes through the changes below. In Fatal mode an
    // inconsistent row change aborts the run instead of just being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto texts = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.entry(row).text;
        return out;
    };
    struct Case {
        // 0 lets every direction through, 1 the incoming and 2 the outgoing messages; the system
        // line comes up under 0 alone.
        int direction;
        const char* filter;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {0, "", {"Connecting to ws://x", "plain text", "Hello\nWorld", "ping pong", "Straße ÉCOLE"}},
        {1, "", {"plain text", "Hello\nWorld", "Straße ÉCOLE"}},
        {2, "", {"ping pong"}},
        // The event is searched, in any case; the event id is not.
        {0, "MESSAGE", {"plain text"}},
        {0, "GREET", {"Hello\nWorld"}},
        {0, "id-77", {}},
        {0, "école", {"Straße ÉCOLE"}},
        // Not trimmed: the space must be there.
        {0, " pong", {"ping pong"}},
        {0, "pong ", {}},
        {1, "ping", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " / " + std::to_string(c.direction));
        // One model serves all the cases, so each filter is applied on top of the rows left by the
        // one before, and rows that wrongly stay hidden or shown make the next list differ.
        model.setDirection(c.direction);
        model.setQuery(QString::fromUtf8(c.filter));
        EXPECT_EQ(texts(), c.shown);
    }
    // With both filters open, row numbers match log positions again: row 2 is "Hello\nWorld" and
    // row 4 is "Straße ÉCOLE".
    model.setDirection(0);
    model.setQuery(QString());
    const QModelIndex row = model.index(2);
    EXPECT_EQ(row.data(RealtimeLogModel::RowTextRole).toString(), QStringLiteral("Hello World"));
    // The size is in UTF-8 bytes, not characters: of the 12 characters here, ß and É take two
    // bytes each, which makes 14.
    EXPECT_EQ(model.index(4).data(RealtimeLogModel::SizeRole).toLongLong(), QByteArray("Straße ÉCOLE").size());
    // A row lays out only the start of a huge text.
    log.append(entry(RealtimeDirection::incoming, QString(10 << 20, u'x')));
    // The message was appended after the model was built and still shows up as row 5. Its row text
    // is cut at rowChars, while the size reports all 10,485,760 bytes.
    EXPECT_EQ(model.index(5).data(RealtimeLogModel::RowTextRole).toString().size(), RealtimeLogModel::rowChars);
    EXPECT_EQ(model.index(5).data(RealtimeLogModel::SizeRole).toLongLong(), qint64(10 << 20));
}

TEST(RealtimePageRules, SnippetNamesStatesAndDeletes)
{
    // A typed name wins once its outer spaces and tabs are removed. If nothing is left, the first
    // 24 characters of the text become the name, here a to x, and a shorter text is used whole.
    EXPECT_EQ(RealtimePageRules::snippetName(QStringLiteral(" \tping\t "), QStringLiteral("x")), QStringLiteral("ping"));
    EXPECT_EQ(RealtimePageRules::snippetName(QStringLiteral("  "), QStringLiteral("abcdefghijklmnopqrstuvwxyz1234")),
              QStringLiteral("abcdefghijklmnopqrstuvwx"));
    // User-perceived characters: a flag and an accented letter count one each.
    const QString flags = QString::fromUtf8("🇫🇷e\u0301") + QString(30, u'z');
    // The flag is four UTF-16 units and the accented e two, yet together they use up just 2 of the
    // 24 places, which leaves 22 for z. Cutting by QString length would leave room for 18.
    EXPECT_EQ(RealtimePageRules::snippetName(QString(), flags), QString::fromUtf8("🇫🇷e\u0301") + QString(22, u'z'));
    EXPECT_EQ(RealtimePageRules::snippetName(QString(), QStringLiteral("short")), QStringLiteral("short"));

    EXPECT_EQ(RealtimePageRules::stateText(State::disconnected), QStringLiteral("Offline"));
    EXPECT_EQ(RealtimePageRules::stateText(State::connecting), QStringLiteral("Connecting"));
    EXPECT_EQ(RealtimePageRules::stateText(State::connected), QStringLiteral("Connected"));
    // Blank means spaces and tabs here. A lone newline counts as an address, so a check built on
    // QString::trimmed() would give a different answer.
    EXPECT_FALSE(RealtimePageRules::canConnect(QStringLiteral(" \t ")));
    EXPECT_TRUE(RealtimePageRules::canConnect(QStringLiteral("\n")));

    const std::vector<RealtimeSnippet> list = {{"A", "one", "1"}, {"B", "two", "2"}, {"A", "three", "3"}, {"C", "four", "4"}};
    // Removal goes by id and takes both entries that share "A"; the other two keep their order.
    const auto left = RealtimePageRules::withoutSnippet(list, QStringLiteral("A"));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].name, QStringLiteral("two"));
    EXPECT_EQ(left[1].name, QStringLiteral("four"));
}

TEST_F(RealtimeViewTest, EchoPeerRoundTripWithTheEnvironment)
{
    RealtimePeer peer;
    // Stops here if the peer did not start, since the steps below need its address.
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    RealtimeView& view = open();
    EXPECT_EQ(view.logShown(), view.noMessages());
    EXPECT_FALSE(view.connectButton()->isEnabled()) << "blank address";
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Offline"));
    EXPECT_EQ(view.connectButton()->text(), QStringLiteral("Connect"));
    EXPECT_FALSE(view.sendButton()->isEnabled());

    const QString address = peer.ws(QStringLiteral("/echo"));
    view.addressField()->setText(address);
    // setText() does not emit textEdited as typing does, so the signal is raised by hand to pass
    // the address on to the client.
    view.addressField()->textEdited(address);
    EXPECT_EQ(client->url(), address);
    EXPECT_TRUE(view.connectButton()->isEnabled());
    view.connectButton()->click();
    // No event loop runs between the click and these checks, so the connection cannot have
    // completed yet and the connecting state can be read without a race.
    EXPECT_EQ(client->messages().back().text, QStringLiteral("Connecting to ") + address);
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Connecting"));
    EXPECT_EQ(view.connectButton()->text(), QStringLiteral("Disconnect"));
    EXPECT_FALSE(view.protocolPills()->isEnabled());
    EXPECT_FALSE(view.sendButton()->isEnabled()) << "not while connecting";
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->state() == State::connected; }, 20000));
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Connected"));
    EXPECT_EQ(view.logShown(), view.logList());

    // The placeholder stays in the draft and is filled in when the text is sent, so the same draft
    // can be sent again under other values.
    client->setDraft(QStringLiteral("hi {{name}}"));
    EXPECT_EQ(view.draftBox()->text(), QStringLiteral("hi {{name}}"));
    EXPECT_TRUE(view.sendButton()->isEnabled());
    // Shortcuts go to the focused window's focused widget.
    QApplication::setActiveWindow(&view);
    view.draftBox()->textView()->setFocus();
    QTest::keyClick(view.draftBox()->textView(), Qt::Key_Return, Qt::ControlModifier);
    // Waiting for an incoming last message passes over the outgoing line, which is logged before
    // the echo.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        client->flushLog();
        return client->messages().back().direction == RealtimeDirection::incoming;
    }, 20000));
    EXPECT_EQ(client->messages().back().text, QStringLiteral("hi bob"));
    // The second-last entry is the outgoing line: the log records the text as sent, with the
    // variable already filled in.
    EXPECT_EQ(client->messages()[client->messages().size() - 2].text, QStringLiteral("hi bob"));
    EXPECT_EQ(client->draft(), QStringLiteral("hi {{name}}")) << "sending keeps the draft";

    // The detail of the echo, and Copy of its row.
    view.select(client->messages().back().id);
    EXPECT_EQ(view.detailShown(), view.detailPane());
    EXPECT_TRUE(view.detailTags().isEmpty());
    // "hi bob" is six bytes long.
    EXPECT_EQ(view.sizeLabel()->text(), ByteSize::format(6));
    // The test owns the menu although the view is passed as its parent; the unique_ptr deletes it
    // before the view goes.
    std::unique_ptr<QMenu> menu(view.rowMenu(view.logModel()->rowCount() - 1, &view));
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().front()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hi bob"));

    // Under "In" the system lines go; the selection stays in the detail.
    view.setDirection(1);
    EXPECT_EQ(shownTexts(), (std::vector<QString> {QStringLiteral("hi bob")}));
    view.setFilter(QStringLiteral("nothing"));
    // The log still has messages, so the page says that none match rather than that there are
    // none.
    EXPECT_EQ(view.logShown(), view.noMatch());
    EXPECT_EQ(view.detailShown(), view.detailPane()) << "a hidden selection stays shown";
    view.setFilter(QString());
    view.setDirection(0);

    // Return in the address field disconnects while connected.
    QTest::keyClick(view.addressField(), Qt::Key_Return);
    // The state changes within the key press itself, with no wait for the peer.
    EXPECT_EQ(client->state(), State::disconnected);
    EXPECT_EQ(client->messages().back().text, QStringLiteral("Disconnected"));
    EXPECT_TRUE(view.protocolPills()->isEnabled());

    // Clear log: the empty state, and no detail.
    view.clearButton()->click();
    EXPECT_TRUE(client->messages().empty());
    EXPECT_EQ(view.logShown(), view.noMessages());
    // The detail's empty state is looked up by type below the pane's parent widget. A second
    // EmptyState added there could make this find the wrong one.
    EXPECT_EQ(view.detailShown(), view.detailPane()->parentWidget()->findChild<EmptyState*>());
    EXPECT_FALSE(view.selected());
}

TEST_F(RealtimeViewTest, DroppedPeerReconnectsWithAutoReconnect)
{
    RealtimePeer peer;
    ASSERT_TRUE(peer.ok());
    RealtimeView& view = open();
    client->setUrl(peer.ws(QStringLiteral("/drop")));
    view.autoReconnectBox()->setChecked(true);
    EXPECT_TRUE(client->autoReconnect());
    view.toggleConnection();
    // The generation reaches 2 with the retry, and 20 s leaves ample room for its 2 s delay. One
    // more entry has followed the countdown by then, hence size() - 2 below.
    ASSERT_TRUE(QTest::qWaitFor([&] { client->flushLog(); return client->generation() == 2; }, 20000));
    EXPECT_EQ(client->messages()[client->messages().size() - 2].text, QStringLiteral("Reconnecting in 2 s"));
    // Auto-reconnect is still ticked, yet a disconnect by hand must end in the disconnected state
    // and not in another retry.
    view.toggleConnection();
    EXPECT_EQ(client->state(), State::disconnected);
}

TEST_F(RealtimeViewTest, EventStreamShowsTagsAndNoComposer)
{
    RealtimePeer peer;
    ASSERT_TRUE(peer.ok());
    RealtimeView& view = open();
    // The protocol's enum value is used as the pill's number, so the order of the pills has to
    // match the enum.
    view.protocolPills()->setSelection(int(RealtimeProtocol::sse));
    EXPECT_EQ(client->proto(), RealtimeProtocol::sse);
    EXPECT_FALSE(view.composer()->isVisible());
    EXPECT_EQ(view.addressField()->placeholderText(), RealtimePageRules::placeholder(RealtimeProtocol::sse));
    client->setUrl(peer.sse(QStringLiteral("/events")));
    view.toggleConnection();
    // The closing line comes after the events, so once it is last the whole stream is in the log.
    ASSERT_TRUE(waitLast(QStringLiteral("Connection closed")));
    client->flushLog();
    const auto& log = client->messages();
    // These point into the client's log and would dangle if its entries moved or were dropped.
    // They are taken after the stream has closed, when nothing more is arriving.
    const RealtimeMessage* greet = nullptr;
    const RealtimeMessage* second = nullptr;
    for (const RealtimeMessage& m : log) {
        if (m.event == u"greet")
            greet = &m;
        if (m.text == u"second")
            second = &m;
    }
    ASSERT_TRUE(greet && second);
    view.select(greet->id);
    EXPECT_EQ(view.detailTags(), QStringList({QStringLiteral("greet"), QStringLiteral("id 7")}));
    // "message" gets a tag in the detail, never in the row.
    view.select(second->id);
    EXPECT_EQ(view.detailTags(), QStringList({QStringLiteral("message"), QStringLiteral("id 7")}));
    // The body view becomes ready some time after the selection, so a screenshot taken at once
    // could miss the text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.bodyView()->ready(); }, 20000));
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        screenshot(view, QStringLiteral("realtime-sse-%1").arg(QLatin1String(theme)));
    }
}

TEST_F(RealtimeViewTest, ToolbarSnippetsAndHeadersFollowTheClient)
{
    RealtimeView& view = open();
    // Headers count the enabled rows with a key, untrimmed.
    client->setHeaders({ApiPair::make("A", "1"), ApiPair::make("B", "2", false), ApiPair::make("", "x"),
                        ApiPair::make(" ", "y")});
    EXPECT_EQ(view.headersButton()->text(), QStringLiteral("Headers · 2"));
    client->setHeaders({ApiPair::make("B", "2", false)});
    EXPECT_EQ(view.headersButton()->text(), QStringLiteral("Headers"));
    view.headersButton()->click();
    EXPECT_TRUE(view.showHeaders());
    EXPECT_EQ(view.headersPopover()->size(), QSize(520, 268));
    view.setShowHeaders(false);

    // Return on a blank address reaches the client, which says why.
    QTest::keyClick(view.addressField(), Qt::Key_Return);
    // Nothing follows the colon because the address is empty. This entry is also the first in the
    // log, so the page changes from its empty state to the list.
    EXPECT_EQ(client->messages().back().text, QStringLiteral("Invalid URL: "));
    EXPECT_EQ(view.logShown(), view.logList());

    // The snippets menu: empty, then save with a blank name, pick, delete.
    auto titles = [&] {
        // The menu is built anew on each call, so the titles reflect the client's snippets and
        // draft at that moment.
        std::unique_ptr<QMenu> menu(view.buildSnippetsMenu());
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("—") : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    };
    EXPECT_EQ(titles(), QStringList({"No saved snippets (off)", "—", "Save current as snippet… (off)"}));
    // A draft with text in it is what enables the save entry, which was off in the list above.
    client->setDraft(QStringLiteral("{\"op\":\"subscribe\",\"channel\":\"prices\"}"));
    // The sheet has to open without blocking, since the keys that close it are sent by the lines
    // that follow. Escape closes it and saves nothing.
    view.openSnippetSheet();
    EXPECT_TRUE(view.showSnippet());
    QTest::keyClick(view.snippetField(), Qt::Key_Escape);
    EXPECT_FALSE(view.showSnippet());
    EXPECT_TRUE(client->snippets().empty());
    view.openSnippetSheet();
    QTest::keyClick(view.snippetField(), Qt::Key_Return);
    ASSERT_EQ(client->snippets().size(), 1u);
    // The name field was left blank, so the name is the first 24 characters of the draft, which
    // end inside "channel".
    EXPECT_EQ(client->snippets()[0].name, QStringLiteral("{\"op\":\"subscribe\",\"chann"));
    // The id is a UUID in its 36-character form, without braces and in capitals.
    EXPECT_EQ(client->snippets()[0].id.size(), 36);
    EXPECT_EQ(client->snippets()[0].id, client->snippets()[0].id.toUpper());
    view.openSnippetSheet();
    view.setSnippetName(QStringLiteral("  named  "));
    view.saveSnippet();
    ASSERT_EQ(client->snippets().size(), 2u);
    EXPECT_EQ(client->snippets()[1].name, QStringLiteral("named"));
    EXPECT_EQ(titles(), QStringList({"{\"op\":\"subscribe\",\"chann", "named", "—", "Save current as snippet…", "Delete"}));

    // The draft is emptied first, so the text seen after the pick must come from the snippet.
    // Action 1 is "named", the second one saved.
    client->setDraft(QString());
    std::unique_ptr<QMenu> menu(view.buildSnippetsMenu());
    menu->actions()[1]->trigger();
    EXPECT_EQ(client->draft(), client->snippets()[1].text);
    // The last entry opens a submenu that lists the snippets in the same order, so its first
    // action removes the one without a typed name.
    QMenu* remove = menu->actions().back()->menu();
    ASSERT_TRUE(remove);
    remove->actions()[0]->trigger();
    ASSERT_EQ(client->snippets().size(), 1u);
    EXPECT_EQ(client->snippets()[0].name, QStringLiteral("named"));
}

TEST_F(RealtimeViewTest, FollowKeepsTheNewestInViewAtTheCap)
{
    RealtimePeer peer;
    ASSERT_TRUE(peer.ok());
    RealtimeView& view = open();
    view.resize(900, 400);
    // The peer sends more messages than the log holds, so old entries are dropped at the top while
    // new ones arrive, and following has to cope with both.
    client->setUrl(peer.ws(QStringLiteral("/flood/6000")));
    view.toggleConnection();
    ASSERT_TRUE(waitLast(QStringLiteral("flood done"), 120000));
    // The wait above returns as soon as the text is in the log; the list may still have layout and
    // scrolling to do in the event loop.
    QTest::qWait(50);
    EXPECT_EQ(client->messages().size(), RealtimeClient::logLimit);
    QScrollBar* bar = view.logList()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest message is in view";

    // Follow off: nothing moves; turning it on waits for the next change.
    view.setFollow(false);
    // The bar is put at the far end from the newest message, so an unwanted scroll would show in
    // its value.
    bar->setValue(0);
    client->setDraft(QStringLiteral("more"));
    // send() takes its text as an argument, so the log ends in "one" and not in the draft's
    // "more".
    client->send(QStringLiteral("one"));
    ASSERT_TRUE(waitLast(QStringLiteral("one")));
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), 0);
    view.followBox()->setChecked(true);
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), 0);
    client->send(QStringLiteral("two"));
    ASSERT_TRUE(waitLast(QStringLiteral("two")));
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), bar->maximum());
    screenshot(view, "realtime-flood");
    client->disconnect();
}

// After a relaunch without a keyring, the headers popover's rows whose values
// the last run held only in memory ask for them again; typed in, they are
// ordinary rows. The GraphQL page shares the popover.
TEST_F(RealtimeViewTest, AHeaderLostWithTheLastRunAsksForItsValueAgain)
{
    // The client from SetUp is dropped before the keychain backend is swapped, so it takes no part
    // in the two runs played out below.
    client.reset();
    auto failing = std::make_shared<MemoryKeychain>();
    failing->setFailure(QStringLiteral("no Secret Service on the bus"));
    KeychainStore::setBackend(failing);
    const ApiPair auth = ApiPair::make(QStringLiteral("Authorization"), QStringLiteral("Bearer in-memory"));
    // This header has no value from the start, which lets the test tell an empty value from a lost
    // one.
    const ApiPair plain = ApiPair::make(QStringLiteral("X-Plain"), QString());
    {
        // This block plays the first run. The secrets are declared before the client so that they
        // outlive it, and flush() comes before both go. The header rows are kept for the next run;
        // the value held in memory is not.
        BackendSecrets secrets;
        RealtimeClient first(nullptr, &secrets);
        ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.isLoaded(); }, 20000));
        first.setHeaders({auth, plain});
        first.flush();
    }
    // The client lives in the fixture but points at this local object, so it has to be reset
    // before the test returns, or it would be left with a dangling pointer.
    BackendSecrets secrets;
    client = std::make_unique<RealtimeClient>(nullptr, &secrets);
    ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.isLoaded(); }, 20000));
    RealtimeView& view = open();
    view.headersButton()->click();
    auto* popover = qobject_cast<HeadersPopover*>(view.headersPopover());
    ASSERT_TRUE(popover);
    // The wells are found by the ids the headers had in the first run, so ids must survive saving
    // and loading.
    auto* lost = qobject_cast<ApiTextWell*>(popover->editor()->valueField(auth.id));
    auto* empty = qobject_cast<ApiTextWell*>(popover->editor()->valueField(plain.id));
    ASSERT_TRUE(lost && empty);
    EXPECT_TRUE(lost->text().isEmpty());
    EXPECT_TRUE(lost->lost());
    EXPECT_EQ(lost->placeholderText(), QStringLiteral("Enter it again: it was not kept"));
    EXPECT_FALSE(lost->toolTip().isEmpty());
    EXPECT_FALSE(empty->lost()) << "an empty value that no run held is just empty";
    // The room for text is the contents width less the well's own text margins and 4 pixels more
    // on each side. A placeholder wider than that would be cut off.
    const QMargins pad = lost->textMargins() + QMargins(4, 0, 4, 0);
    EXPECT_LE(lost->fontMetrics().horizontalAdvance(lost->placeholderText()),
              lost->contentsRect().width() - pad.left() - pad.right())
        << "the request shows whole";
    screenshot(*popover, "realtime-headers-lost");

    // Typing reaches the client's headers with no step to confirm it, and it clears the lost mark.
    QTest::keyClicks(lost, QStringLiteral("Bearer again"));
    EXPECT_EQ(client->headers()[0].value, QStringLiteral("Bearer again"));
    EXPECT_FALSE(lost->lost());
    EXPECT_EQ(lost->placeholderText(), QStringLiteral("Value"));
    view.setShowHeaders(false);
    // The page goes first, then the client, then the local secrets, so nothing outlives what it
    // refers to. The backend is set through a static call and would outlast this test, so one
    // without the failure is put in its place.
    page.reset();
    client.reset();
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
}
