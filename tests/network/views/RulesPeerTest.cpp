/*
 * Plays one app over a real local link and checks what the desktop sends it when the rules page
 * and the breakpoint sheets are used with mouse and keys. The fixture starts the store on a free
 * port and connects a peer that has said hello before a test body runs. Input passes from the
 * widgets through the store to the peer, where the tests wait for the nth message of a kind, so
 * the order and number of messages matter as much as their content. Breakpoints start at the other
 * end: the peer sends hits and the presenter puts up a sheet for them.
 */
#include "app/Composition.h"
#include "NetworkViewSupport.h"

#include "share/ShareDrafts.h"
#include "network/RulesListModel.h"
#include "network/views/BreakField.h"
#include "network/views/BreakpointPresenter.h"
#include "network/views/BreakpointSheet.h"
#include "network/views/RuleEditorSheet.h"
#include "network/views/RuleRowDelegate.h"
#include "network/views/RulesListView.h"
#include "network/views/RulesView.h"
#include "support/StorePeer.h"
#include "support/TestSupport.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/StyledButton.h"
#include "ui/views/WholeNumberField.h"

#include <QLabel>
#include <QCloseEvent>
#include <QMenu>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The desktop's store on a real link, one app played by Python's websockets.
struct RulesOverTheLink : ::testing::Test {
    std::unique_ptr<Defaults> defaults = std::make_unique<Defaults>();
    // Built from *defaults, so it stands after it: members are built in this order and destroyed
    // in reverse.
    std::unique_ptr<AppearanceSettings> settings = std::make_unique<AppearanceSettings>(*defaults, std::nullopt);
    quint16 port = freePort();
    std::unique_ptr<AppStore> store;
    std::unique_ptr<StorePeer> peer;
    const QString app = QStringLiteral("phone");

    // GoogleTest skips the test body when an ASSERT fails in here, so the tests may count on a
    // store that serves and lists one device.
    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        Theme::setSettingsForTesting(settings.get());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Rules left under this key by an earlier run go before the store is composed, since the
        // first test expects an empty list as the answer to hello.
        Defaults::standard().remove(QStringLiteral("mirelto.rules"));
        store = composeStore(port);
        store->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->serverOK(); }, 10000)) << store->serverError().toStdString();
        peer = std::make_unique<StorePeer>(port);
        ASSERT_TRUE(peer->open(app)) << peer->error().toStdString();
        ASSERT_TRUE(peer->send(app, message(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone"})")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->devices().size() == 1; }, 10000));
    }
    // The peer goes first, while the store it is connected to still exists. The theme gives up its
    // pointer before the settings member is destroyed, which happens after TearDown.
    void TearDown() override
    {
        peer.reset();
        store.reset();
        QLocale::setDefault(QLocale::c());
        Theme::setSettingsForTesting(nullptr);
    }
    // The names of the rules of the `nth` "rules" message (from 0), in order.
    QStringList rulesMessage(int nth)
    {
        // A disabled rule gets -off after its id, so B switched off reads B-off. When no message
        // comes, a placeholder is returned, which fails the comparison legibly instead of reading
        // a missing value.
        const auto m = peer->waitForKind(app, QStringLiteral("rules"), nth);
        if (!m)
            return {QStringLiteral("<none>")};
        QStringList out;
        for (const JSONValue& r : m->msg.value(u"list").toArray())
            out << r.value(u"id").toString() + (r.value(u"enabled").toBool() ? QString() : QStringLiteral("-off"));
        return out;
    }
    // Counts what has arrived so far without waiting, so call it after the last expected message
    // has been waited for.
    int rulesMessages() const
    {
        int n = 0;
        for (const StorePeer::Event& e : peer->received(app))
            n += e.msg.value(u"t").toString() == u"rules";
        return n;
    }
    NetRule rule(const char* id)
    {
        NetRule r = NetRule::make();
        r.id = QString::fromLatin1(id);
        r.name = r.id;
        return r;
    }
    // Both halves are sent whatever the phase. The texts are put in without escaping, so they must
    // hold no quotes or backslashes.
    JSONValue hit(const QString& id, const QString& phase, const QString& url)
    {
        return message(QStringLiteral(R"({"t":"bp.hit","id":"%1","phase":"%2","request":{"method":"GET","url":"%3",
            "headers":{"A":"1"},"body":"b"},"response":{"status":200,"headers":{"C":"3"},"body":"r"}})")
                           .arg(id, phase, url)
                           .toUtf8());
    }
};

// Message numbers run through the whole test: 0 answers hello, 1 is setRules, 2 the toggle, 3 the
// drag, 4 and 5 the row menu, 6 Save, 7 the editor's Delete, 8 the Delete key. A step added in
// between shifts those after it.
TEST_F(RulesOverTheLink, EachActionOnThePageSendsOneRulesMessageAndCancelSendsNone)
{
    ShareDrafts drafts;
    // The answer to hello.
    EXPECT_EQ(rulesMessage(0), QStringList{});
    store->setRules({rule("A"), rule("B"), rule("C")});
    EXPECT_EQ(rulesMessage(1), (QStringList{"A", "B", "C"}));

    RulesView view(*store, drafts, nullptr);
    view.resize(900, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    RulesListView* list = view.list();
    // Worked out anew at each call, because rows and rules change places between the steps.
    auto parts = [&](int row) {
        return RuleRowDelegate::parts(list->visualRect(list->model()->index(row, 0)), store->rules()[size_t(row)]);
    };

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parts(1).toggle.center().toPoint());
    EXPECT_EQ(rulesMessage(2), (QStringList{"A", "B-off", "C"}));

    const QPoint from = parts(2).title.center().toPoint();
    // Three pixels below the top of row 0, so the drop lands before it: A, B-off, C becomes C, A,
    // B-off.
    const QPoint to = parts(0).plate.topLeft().toPoint() + QPoint(40, 3);
    dragWithMouse(list->viewport(), from, to);
    EXPECT_EQ(rulesMessage(3), (QStringList{"C", "A", "B-off"}));

    std::unique_ptr<QMenu> menu(view.rowMenu(1));
    // Actions are picked by position, so a new entry placed above these in the row menu would
    // change what is triggered.
    menu->actions()[1]->trigger(); // Duplicate
    const QStringList dup = rulesMessage(4);
    ASSERT_EQ(dup.size(), 4);
    EXPECT_EQ(dup.mid(0, 3), (QStringList{"C", "A", "B-off"}));
    EXPECT_NE(dup[3], u"A");
    menu.reset(view.rowMenu(3));
    menu->actions()[3]->trigger(); // Delete
    EXPECT_EQ(rulesMessage(5), (QStringList{"C", "A", "B-off"}));
    menu.reset();

    // Edited and cancelled, then escaped: nothing.
    view.edit(0);
    ASSERT_TRUE(view.editor());
    // The typed text gives Cancel something to discard. Were it sent, it would arrive as message
    // 6, where the check below expects the URL /a in the second rule.
    QTest::keyClicks(view.editor()->urlField(), "/never");
    view.editor()->cancelButton()->click();
    view.edit(0);
    ASSERT_TRUE(view.editor());
    QTest::keyClicks(view.editor()->urlField(), "/never");
    QTest::keyClick(view.editor(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.editor() == nullptr; }));

    // Save keeps the place; the editor's Delete removes.
    view.edit(1);
    ASSERT_TRUE(view.editor());
    view.editor()->urlField()->setFocus();
    QTest::keyClicks(view.editor()->urlField(), "/a");
    view.editor()->saveButton()->click();
    EXPECT_EQ(rulesMessage(6), (QStringList{"C", "A", "B-off"}));
    const auto saved = peer->waitForKind(app, QStringLiteral("rules"), 6);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->msg.value(u"list").toArray()[1].value(u"url").toString(), u"/a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.editor() == nullptr; }));
    view.edit(0);
    ASSERT_TRUE(view.editor());
    view.editor()->deleteButton()->click();
    EXPECT_EQ(rulesMessage(7), (QStringList{"A", "B-off"}));

    // The Delete key on the selected row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.editor() == nullptr; }));
    // The title is clicked because a click on the toggle would switch the rule on and send a
    // message of its own.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parts(1).title.center().toPoint());
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(rulesMessage(8), (QStringList{"A"}));
    // Numbers 0 to 8 make nine; an extra message from an earlier step would raise the count or
    // shift a comparison above.
    EXPECT_EQ(rulesMessages(), 9);
}

// Hits r1 to r7 take the sheet through its ways to end: r1 is continued with edits, r2 aborted, r3
// to r5 continued together, r6 dropped by a disconnect and r7 closed by code.
TEST_F(RulesOverTheLink, TheSheetStaysUntilItsHitIsAnsweredAndAnswersWhatTheButtonsSay)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    BreakpointPresenter presenter(*store, &window);

    ASSERT_TRUE(peer->send(app, hit(QStringLiteral("r1"), QStringLiteral("request"), QStringLiteral("https://a.test/1"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.sheet() != nullptr; }, 10000));
    BreakpointSheet* first = presenter.sheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(first->size(), QSize(700, 600));
    EXPECT_EQ(first->titleLabel()->text(), u"Request is paused");
    EXPECT_FALSE(first->waitingLabel()->isVisible());
    EXPECT_FALSE(first->continueAllButton()->isVisible());
    ASSERT_TRUE(peer->send(app, hit(QStringLiteral("r2"), QString(), QStringLiteral("https://a.test/2"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->breaks().size() == 2; }, 10000));
    EXPECT_EQ(presenter.sheet(), first);
    EXPECT_TRUE(first->waitingLabel()->isVisible());
    EXPECT_EQ(first->waitingLabel()->text(), u"1 more waiting");
    EXPECT_TRUE(first->continueAllButton()->isVisible());
    screenshot(*first, "breakpoint-request");

    // Neither Escape nor the window's close button dismiss it.
    QTest::keyClick(first, Qt::Key_Escape);
    // A close event starts out accepted, so finding it not accepted shows that the sheet refused
    // it. The spontaneous flag marks it as coming from the window system, unlike the close() at
    // the end of the test, which must succeed.
    QCloseEvent closeButton;
    QSpontaneKeyEvent::setSpontaneous(&closeButton);
    // Delivered as the window system delivers it: sendEvent would clear the flag.
    QCoreApplication::instance()->notify(first, &closeButton);
    EXPECT_FALSE(closeButton.isAccepted());
    QCoreApplication::processEvents();
    ASSERT_EQ(presenter.sheet(), first);
    EXPECT_TRUE(first->isVisible());

    // The method's colour follows the typed text; Continue sends the edits.
    BreakField* method = first->methodField();
    EXPECT_EQ(method->color(), Theme::method(QStringLiteral("GET")));
    method->selectAll();
    QTest::keyClicks(method, "DELETE");
    EXPECT_EQ(method->color(), Theme::method(QStringLiteral("DELETE")));
    first->urlField()->selectAll();
    QTest::keyClicks(first->urlField(), "https://b.test/");
    first->headersEditor()->textView()->selectAll();
    QTest::keyClicks(first->headersEditor()->textView(), "X: 9");
    QTest::keyClick(first->headersEditor()->textView(), Qt::Key_Return); // a line break only
    // Still two held: Return did not press Continue. The blank line it leaves adds no header to
    // the reply below.
    EXPECT_EQ(store->breaks().size(), 2u);
    first->bodyEditor()->textView()->selectAll();
    QTest::keyClicks(first->bodyEditor()->textView(), "edited");
    first->continueButton()->click();
    const auto resumed = peer->waitForKind(app, QStringLiteral("bp.resume"), 0);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->msg, message(R"({"t":"bp.resume","id":"r1","phase":"request","request":{"method":"DELETE",
        "url":"https://b.test/","headers":{"X":"9"},"body":"edited"}})"));

    // The second hit, a response by its empty phase, takes a new sheet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.sheet() && presenter.sheet() != first; }));
    BreakpointSheet* second = presenter.sheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_EQ(second->titleLabel()->text(), u"Response is paused");
    EXPECT_EQ(second->methodField(), nullptr);
    EXPECT_FALSE(second->waitingLabel()->isVisible());
    screenshot(*second, "breakpoint-response");
    second->statusField()->clear();
    // The changed status must not show up: an abort carries id, phase and the abort flag, and the
    // phase goes back empty as it came.
    QTest::keyClicks(second->statusField(), "503");
    second->abortButton()->click();
    const auto aborted = peer->waitForKind(app, QStringLiteral("bp.resume"), 1);
    ASSERT_TRUE(aborted);
    EXPECT_EQ(aborted->msg, message(R"({"t":"bp.resume","id":"r2","phase":"","abort":true})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.sheet() == nullptr; }));

    // Continue all answers every hit as received, in order, the edited one too.
    for (const char* id : {"r3", "r4", "r5"})
        ASSERT_TRUE(peer->send(app, hit(QString::fromLatin1(id), QStringLiteral("response"), QStringLiteral("u"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->breaks().size() == 3; }, 10000));
    ASSERT_TRUE(presenter.sheet());
    EXPECT_EQ(presenter.sheet()->waitingLabel()->text(), u"2 more waiting");
    presenter.sheet()->bodyEditor()->textView()->selectAll();
    QTest::keyClicks(presenter.sheet()->bodyEditor()->textView(), "not sent");
    presenter.sheet()->continueAllButton()->click();
    for (int i = 0; i < 3; ++i) {
        // Replies 0 and 1 went to r1 and r2, so i = 0 waits for reply 2 and expects r3, with the
        // body r and not the text typed above.
        const auto m = peer->waitForKind(app, QStringLiteral("bp.resume"), 2 + i);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->msg, message(QStringLiteral(R"({"t":"bp.resume","id":"r%1","phase":"response",
            "response":{"status":200,"headers":{"C":"3"},"body":"r"}})")
                                      .arg(3 + i)
                                      .toUtf8()));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.sheet() == nullptr; }));

    // A held body of 10 MB and a 1 MB URL open; the app's disconnect closes the sheet.
    JSONValue big = hit(QStringLiteral("r6"), QStringLiteral("request"), QString(1 << 20, u'u'));
    JSONValue request = big.value(u"request");
    request.insert(QStringLiteral("body"), QString(10 << 20, u'b'));
    big.insert(QStringLiteral("request"), request);
    ASSERT_TRUE(peer->send(app, big));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.sheet() != nullptr; }, 20000));
    // A QPointer turns null when the sheet is deleted, so the wait below accepts both a sheet that
    // is gone and one that is hidden but not yet deleted.
    QPointer<BreakpointSheet> last = presenter.sheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(last));
    ASSERT_TRUE(peer->close(app));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.sheet() == nullptr && (!last || !last->isVisible()); }, 10000));
    EXPECT_TRUE(store->breaks().empty());

    // Quitting closes every window, the sheet's too.
    ASSERT_TRUE(peer->open(app));
    ASSERT_TRUE(peer->send(app, message(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone"})")));
    ASSERT_TRUE(peer->send(app, hit(QStringLiteral("r7"), QStringLiteral("request"), QStringLiteral("u"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.sheet() != nullptr; }, 10000));
    // close() sends its event without the spontaneous flag, so the sheet accepts here what it
    // refused above.
    EXPECT_TRUE(presenter.sheet()->close());
}

} // namespace
