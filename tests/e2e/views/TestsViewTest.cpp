// The Tests page against a real store and test centre, with Python posing as
// the app on the real link: recording, saving, editing, running and stopping
// from the page, the toolbar's states, the list and the detail area.

#include "e2e/E2ESupport.h"
#include "e2e/TestCenter.h"
#include "e2e/TestListModel.h"
#include "e2e/views/RunSummary.h"
#include "e2e/views/StepList.h"
#include "e2e/views/TestEditorView.h"
#include "e2e/views/TestListView.h"
#include "e2e/views/TestsView.h"

#include "app/SidebarModel.h"
#include "app/views/FocusRingSuppressor.h"
#include "guide/GuideCenter.h"
#include "support/Screenshot.h"
#include "support/StoreLink.h"
#include "support/StoreTestSupport.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/EmptyState.h"
#include "ui/views/NoticeList.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/WrappedText.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;
using Kind = TestStep::Kind;

namespace {

// Each test that connects an app greets with this same text on connection "a", and so does the
// second connection made after a close in BadInputLeavesThePageUsable.
const char* hello = R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})";

struct TestsPage : StoreLink {
    GuideCenter guide;
    // Shared with FilePanels while a test runs. The fixture keeps its own handle so that a test
    // can queue the files a panel will return (opens) and read which folders were shown (reveals).
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    std::unique_ptr<TestsView> page;

    void SetUp() override
    {
        // The parent of the tests folder goes too, and before the base set-up runs, so no test
        // file from an earlier case is there to be found. The folder-line test also relies on
        // this: it expects the folder to be absent until the line is clicked.
        QDir(QFileInfo(TestCenter::folder()).absolutePath()).removeRecursively();
        FilePanels::setShared(panels);
        StoreLink::SetUp();
    }
    void TearDown() override
    {
        // The page was built on the store, the centre and the guide. Left to the fixture's
        // destructor it would outlive StoreLink::TearDown, so it is destroyed here first.
        page.reset();
        StoreLink::TearDown();
        FilePanels::setShared(nullptr);
    }
    TestCenter& center() { return *store->tests(); }
    // Calling this again replaces the page: the new one is built before the old one is destroyed,
    // and references and pointers into the old one are then no longer valid.
    TestsView& open(QSize size = {1040, 620})
    {
        page = std::make_unique<TestsView>(*store, center(), guide);
        page->resize(size);
        page->show();
        return *page;
    }
    // Adds a test straight to the centre, without the page. setTests takes the whole list, so the
    // current one is copied and extended. The new test is copied in, not moved, because its id is
    // still needed for the return value.
    QString save(const QString& name, std::vector<TestStep> steps)
    {
        E2ETest t = E2ETest::make(name);
        t.steps = std::move(steps);
        std::vector<E2ETest> all = center().tests();
        all.push_back(t);
        center().setTests(std::move(all));
        return t.id;
    }
    TestListModel& rows() { return *page->list()->model(); }
    // The model hands the status out as an integer, which is cast back to the enum here.
    StepStatus statusAt(int row) { return StepStatus(rows().data(rows().index(row), TestListModel::StatusRole).toInt()); }
    // A row without a duration gives an invalid QVariant, so callers check isValid() and not the
    // value.
    QVariant durationAt(int row) { return rows().data(rows().index(row), TestListModel::DurationRole); }
    // The tests tool's badge in the sidebar.
    std::optional<QString> badge()
    {
        // The sidebar is built afresh from the store on each call, so the badge is current and no
        // sidebar widget is needed. An empty result means the tool has no badge; a missing tool
        // also returns empty but records a failure, so the two cannot be mixed up.
        for (const SidebarItem& item : SidebarModel::build(*store, Page::tool(Tool::tests)))
            if (item.key == u"tool:tests")
                return item.badge;
        ADD_FAILURE() << "no tests tool in the sidebar";
        return {};
    }
    // Triggers the action directly instead of popping the menu up, which would need a real pointer
    // and a nested event loop. The text must match exactly, including the ellipsis character in
    // items such as Export….
    void chooseFromMenu(int row, const QString& text)
    {
        // The page is the menu's parent, but the menu is owned here and deleted on return; a
        // QObject takes itself off its parent when destroyed, so it is not deleted twice.
        std::unique_ptr<QMenu> menu(page->list()->menuFor(row, page.get()));
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                // An ASSERT leaves only the function it stands in. The calling test goes on after
                // a disabled item, with the failure recorded.
                ASSERT_TRUE(a->isEnabled()) << text.toStdString();
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }
    // Item views take mouse events on their viewport, and visualRect is in the viewport's
    // coordinates, so the click is sent there. The row has to be scrolled into view first, or the
    // point lies outside the viewport.
    void clickRow(int row)
    {
        QListView* list = page->list()->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows().index(row)).center());
    }
    // Returns at once if nothing runs. False means the run was still going after 20 seconds, so
    // tests with longer step timeouts have to stop the run before calling this.
    bool idle() { return QTest::qWaitFor([&] { return !center().running(); }, 20000); }
    // Lets a text that keeps the height of its width lay the page out again.
    static void settle()
    {
        // More than one round, because handling one batch of events can post further resize and
        // layout events.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

// One long story in which each block builds on the one before: the recorded draft becomes the
// saved test, that test is edited and run, and its status carries over into Run all.
TEST_F(TestsPage, RecordSaveEditRunAndStopATestAgainstTheApp)
{
    TestsView& view = open();
    EXPECT_EQ(view.emptyTitle(), u"No tests yet");
    EXPECT_FALSE(view.recordButton()->isEnabled());

    const QUuid device = app("a", msg(hello));
    // The greeting crosses a real link, so the button turns on some time after app() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.recordButton()->isEnabled(); }, 5000));
    EXPECT_EQ(view.deviceTitle()->text(), deviceById(*store, device)->title());
    EXPECT_EQ(view.deviceSymbol(), u"iphone");

    // Record from the toolbar, use the app, stop.
    view.recordButton()->click();
    ASSERT_TRUE(center().recording());
    EXPECT_TRUE(view.recordButton()->isHidden());
    EXPECT_FALSE(view.recordingIndicator()->isHidden());
    EXPECT_FALSE(view.cancelButton()->isHidden());
    EXPECT_FALSE(view.runAllButton()->isEnabled());
    // The app has to have been told to record before it sends events, so the script waits for that
    // message to arrive.
    ASSERT_TRUE(peer->waitForKind("a", "test.record"));
    // Each typing event carries the field's whole text so far: b, bo, bob. With the tap on submit
    // that makes four messages but only two recorded items.
    ASSERT_TRUE(peer->script("a", {
        {msg(R"({"t":"test.event","kind":"type","testID":"email","text":"b"})"), 0},
        {msg(R"({"t":"test.event","kind":"type","testID":"email","text":"bo"})"), 0},
        {msg(R"({"t":"test.event","kind":"type","testID":"email","text":"bob"})"), 0},
        {msg(R"({"t":"test.event","testID":"submit"})"), 0},
    }));
    // The typing merges into one item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return center().recordedCount() == 2; }, 10000));
    EXPECT_EQ(view.recordingText()->text(), u"Recording · 2 events");
    view.stopButton()->click();
    EXPECT_FALSE(center().recording());
    EXPECT_FALSE(view.recordButton()->isHidden());

    // The draft opens with its banner, first in the list, in its own words;
    // the recorder adds a final check for errors.
    ASSERT_TRUE(center().draft());
    const QString id = center().draft()->id;
    ASSERT_TRUE(view.editor());
    EXPECT_EQ(view.editor()->testID(), id);
    EXPECT_FALSE(view.editor()->banner()->isHidden());
    ASSERT_EQ(rows().rowCount(), 1);
    EXPECT_TRUE(rows().isDraft(0));
    // Two recorded items, the typing and the tap, plus the added check make three steps.
    EXPECT_EQ(rows().data(rows().index(0), TestListModel::StepLineRole).toString(), u"Not saved · 3 steps");
    EXPECT_EQ(page->list()->menuItems(0), QStringList({"Run", "Save", "Export…", "—", "Discard"}));
    EXPECT_FALSE(view.runAllButton()->isEnabled()) << "Run all runs saved tests only";

    // Saved from the banner: the same editor, now of a saved test.
    TestEditorView* editor = view.editor();
    editor->banner()->findChild<QAbstractButton*>("save")->click();
    ASSERT_EQ(center().tests().size(), 1u);
    EXPECT_EQ(view.editor(), editor);
    EXPECT_TRUE(editor->banner()->isHidden());
    EXPECT_FALSE(rows().isDraft(0));
    EXPECT_EQ(page->list()->menuItems(0), QStringList({"Run", "Duplicate", "Export…", "—", "Delete"}));
    // Saving also writes the test to disk, under a file name derived from its id.
    EXPECT_TRUE(QFileInfo::exists(testsPath(TestCenter::fileName(id))));
    EXPECT_TRUE(view.runAllButton()->isEnabled());

    // Edited in the editor: the list follows.
    editor->nameField()->selectAll();
    QTest::keyClicks(editor->nameField(), "Sign in");
    EXPECT_EQ(rows().data(rows().index(0)).toString(), u"Sign in");

    // Run from the editor: passes, with a duration in the row.
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":true})"), {"id"}));
    ASSERT_TRUE(peer->answer("a", "test.type", msg(R"({"t":"test.result","ok":true})"), {"id"}));
    EXPECT_EQ(statusAt(0), StepStatus::pending);
    EXPECT_FALSE(durationAt(0).isValid());
    editor->runButton()->click();
    EXPECT_TRUE(center().running());
    EXPECT_FALSE(view.stopRunButton()->isHidden());
    EXPECT_FALSE(view.recordButton()->isEnabled());
    // running() is true as soon as the button is clicked, but the row may change a little later,
    // so its status is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusAt(0) == StepStatus::running; }, 5000));
    EXPECT_FALSE(durationAt(0).isValid());
    ASSERT_TRUE(idle());
    EXPECT_EQ(statusAt(0), StepStatus::passed);
    EXPECT_TRUE(durationAt(0).isValid());
    EXPECT_EQ(editor->summary()->status()->text(), u"Passed");
    EXPECT_EQ(badge(), std::nullopt);
    EXPECT_FALSE(view.runAllButton()->isHidden());

    // Run from the row's menu, the app now refusing the tap: row, summary
    // and sidebar all say failed.
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":false,"error":"Hidden"})"), {"id"}));
    chooseFromMenu(0, QStringLiteral("Run"));
    ASSERT_TRUE(center().running());
    EXPECT_EQ(page->list()->menuItems(0).first(), u"[Run]");
    ASSERT_TRUE(idle());
    EXPECT_EQ(statusAt(0), StepStatus::failed);
    EXPECT_EQ(editor->summary()->status()->text(), u"Failed");
    EXPECT_EQ(badge(), std::optional<QString>(QStringLiteral("1")));

    // Run all, and stop it while the second test waits for a request.
    TestStep slow = TestStep::make(Kind::waitForRequest);
    slow.url = QStringLiteral("/api/never");
    slow.timeoutMs = 600000;
    const QString waiting = save(QStringLiteral("Waits"), {slow});
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":true})"), {"id"}));
    view.runAllButton()->click();
    // Tests run in list order, so once the second one is running the first has finished and its
    // status can be checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return center().runningTest() == waiting; }, 10000));
    EXPECT_EQ(statusAt(0), StepStatus::passed);
    EXPECT_EQ(statusAt(1), StepStatus::running);
    EXPECT_FALSE(durationAt(1).isValid());
    // The other row keeps its status and duration.
    EXPECT_TRUE(durationAt(0).isValid());
    view.stopRunButton()->click();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(view.stopRunButton()->isHidden());
    EXPECT_EQ(statusAt(1), StepStatus::failed);
    // Still 1, but for a different test: the first has passed this time, and the stopped one
    // counts as failed.
    EXPECT_EQ(badge(), std::optional<QString>(QStringLiteral("1")));
    clickRow(1);
    ASSERT_TRUE(view.editor());
    EXPECT_EQ(view.editor()->testID(), waiting);
    EXPECT_EQ(view.editor()->summary()->status()->text(), u"Failed");
}

// Walks the toolbar through its states in order: no app, app connected, recording, cancelled, and
// app gone again.
TEST_F(TestsPage, TheDeviceChipAndTheToolbarFollowTheAppAndTheCentre)
{
    TestsView& view = open();
    EXPECT_EQ(view.deviceTitle()->text(), u"No app");
    EXPECT_EQ(view.deviceSymbol(), u"iphone.slash");
    EXPECT_FALSE(view.recordButton()->isEnabled());
    EXPECT_FALSE(view.runAllButton()->isEnabled());
    EXPECT_EQ(view.recordButton()->toolTip(), u"Record what happens in the app and turn it into a test");
    EXPECT_TRUE(view.note()->isHidden());
    EXPECT_TRUE(view.recordingIndicator()->isHidden());
    EXPECT_TRUE(view.stopRunButton()->isHidden());

    const QUuid device = app("a", msg(hello));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.deviceSymbol() == u"iphone"; }, 5000));
    save(QStringLiteral("One"), {TestStep::make(Kind::wait)});
    EXPECT_TRUE(view.runAllButton()->isEnabled());

    // Recording: Run all off; a run does not start; the row menu's Run stays on.
    view.recordButton()->click();
    EXPECT_FALSE(view.runAllButton()->isEnabled());
    EXPECT_EQ(page->list()->menuItems(0).first(), u"Run");
    // The helper checks that the item is enabled and triggers it. A run that does start sets
    // running() at once, so it can be read straight away to show that none did.
    chooseFromMenu(0, QStringLiteral("Run"));
    EXPECT_FALSE(center().running());
    view.cancelButton()->click();
    EXPECT_FALSE(center().recording());
    // Cancel throws the recording away, whereas Stop would have turned it into a draft.
    EXPECT_FALSE(center().draft());
    EXPECT_TRUE(view.runAllButton()->isEnabled());

    // A known app that went away: its title, the crossed symbol, no Record.
    ASSERT_TRUE(peer->close("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.deviceSymbol() == u"iphone.slash"; }, 10000));
    EXPECT_EQ(view.deviceTitle()->text(), deviceById(*store, device)->title());
    EXPECT_FALSE(view.recordButton()->isEnabled());
}

// A note shows whole under the toolbar, every line of it and a file path too
// long for a line, at the page's smallest width; none takes no room.
TEST_F(TestsPage, ANoteShowsWholeUnderTheToolbar)
{
    TestsView& view = open(QSize(720, 480));
    EXPECT_TRUE(view.note()->isHidden());
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("Line %1 of the note").arg(i);
    // The file name has 120 letters without a space, so it can be shown whole only by breaking
    // inside the word.
    const QString path = QStringLiteral("/home/ana/.local/share/MirelTo/Tests/") + QString(120, u'x') + QStringLiteral(".json");
    const QStringList notes = {ten.join(u'\n'), QStringLiteral("Not a MirelTo test: ") + path, QStringLiteral("Short")};
    for (const QString& note : notes) {
        SCOPED_TRACE(note.toStdString());
        TestCenterTestAccess::setNote(center(), note);
        settle();
        ASSERT_FALSE(view.note()->isHidden());
        WrappedText* text = view.note()->textView(0);
        ASSERT_TRUE(text);
        const QStringList lines = text->shownLines();
        // remove() changes the string it is called on, and the note is const here, so a copy is
        // stripped. Spaces and line breaks are dropped on both sides because wrapping may swallow
        // them where a line ends; every other character has to match in order.
        QString whole = note;
        EXPECT_EQ(lines.join(QString()).remove(u' '), whole.remove(u' ').remove(u'\n')) << "every character is shown";
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every line has its room";
        EXPECT_LE(view.note()->geometry().right(), view.width());
        EXPECT_TRUE(text->toolTip().isEmpty()) << "nothing is left for a tooltip to tell";
    }
    // The loop leaves its last note, Short, in place, and that is what is measured here.
    EXPECT_EQ(view.note()->textView(0)->lines(400), QStringList {"Short"});
    TestCenterTestAccess::setNote(center(), ten.join(u'\n'));
    settle();
    // Each of the ten lines fits the width, so the shown lines equal the given ones, with no extra
    // wrapping.
    EXPECT_EQ(view.note()->textView(0)->shownLines(), ten);
    EXPECT_EQ(view.note()->height(), view.note()->sizeHint().height()) << "the note takes the room of its lines";
    test::screenshot(view, "tests-note-720");
    TestCenterTestAccess::setNote(center(), QString());
    EXPECT_TRUE(view.note()->isHidden());
}

// Covers what fills the detail area: a hint when there are no tests, another when none is
// selected, and otherwise the selected test's editor.
TEST_F(TestsPage, TheDetailAreaShowsTheSelectedTestOrWhyNot)
{
    TestsView& view = open();
    ASSERT_FALSE(view.editor());
    auto* empty = view.findChild<EmptyState*>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->titleLabel()->text(), u"No tests yet");
    EXPECT_TRUE(empty->hintLabel()->text().startsWith(u"Press Record and use the app"));
    EXPECT_EQ(empty->resolvedArt(), EmptyState::resolvedArt(QStringLiteral("commands"), QStringLiteral("No tests yet")));

    // Adding tests through the centre selects none of them, so the area changes its hint but shows
    // no editor yet.
    const QString a = save(QStringLiteral("A"), {});
    const QString b = save(QStringLiteral("B"), {});
    EXPECT_EQ(view.emptyTitle(), u"Select a test");
    // An id that matches no test is treated like no selection.
    center().setSelected(QStringLiteral("no-such-test"));
    EXPECT_EQ(view.emptyTitle(), u"Select a test");

    clickRow(0);
    EXPECT_EQ(center().selected(), std::optional<QString>(a));
    // A QPointer turns null when its object is deleted. The old editor is hidden at once but
    // deleted only later, which is why the test first checks that it is hidden and then waits for
    // null.
    QPointer<TestEditorView> first = view.editor();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->testID(), a);
    // Each test gets a fresh editor.
    clickRow(1);
    ASSERT_TRUE(view.editor());
    EXPECT_EQ(view.editor()->testID(), b);
    EXPECT_TRUE(first->isHidden());
    // The result of the wait is not used, as the check below reports a timeout.
    QTest::qWaitFor([&] { return first.isNull(); }, 10000);
    EXPECT_TRUE(first.isNull());

    // The row's menu: Duplicate selects the copy; Delete takes effect at once.
    chooseFromMenu(1, QStringLiteral("Duplicate"));
    ASSERT_EQ(center().tests().size(), 3u);
    EXPECT_EQ(center().tests()[2].name, u"B copy");
    EXPECT_EQ(view.editor()->testID(), center().tests()[2].id);
    chooseFromMenu(2, QStringLiteral("Delete"));
    EXPECT_EQ(center().tests().size(), 2u);
    // The list's New button makes a test and opens it.
    view.list()->newButton()->click();
    ASSERT_EQ(center().tests().size(), 3u);
    EXPECT_EQ(view.editor()->testID(), center().tests()[2].id);

    // The draft's menu: Discard without asking.
    TestCenterTestAccess::setDraft(center(), E2ETest::make(QString()));
    center().setSelected(center().draft()->id);
    EXPECT_EQ(view.editor()->testID(), center().draft()->id);
    chooseFromMenu(0, QStringLiteral("Discard"));
    EXPECT_FALSE(center().draft());
    EXPECT_EQ(rows().rowCount(), 3);
}

TEST_F(TestsPage, TheFolderLineShowsHomeAsTildeAndOpensTheFolder)
{
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    // Home is matched by whole folder names: with home /home/ann, the path /home/anna/… stays as
    // it is although it starts with the same letters. A home of / is not shortened either, and the
    // home folder itself becomes a lone ~.
    for (const Case& c : std::initializer_list<Case>{
             {"/home/ann/.local/share/MirelTo/Tests", "/home/ann", "~/.local/share/MirelTo/Tests"},
             {"/home/ann", "/home/ann", "~"},
             {"/srv/tests/MirelTo/Tests", "/home/ann", "/srv/tests/MirelTo/Tests"},
             {"/home/anna/MirelTo/Tests", "/home/ann", "/home/anna/MirelTo/Tests"},
             {"/data/MirelTo/Tests", "/", "/data/MirelTo/Tests"},
         })
        EXPECT_EQ(TestListView::shownFolder(QString::fromUtf8(c.path), QString::fromUtf8(c.home)),
                  QString::fromUtf8(c.shown))
            << c.path;

    TestsView& view = open();
    QWidget* line = view.list()->folderLine();
    EXPECT_EQ(line->accessibleName(), TestListView::shownFolder(TestCenter::folder(), QDir::homePath()));
    EXPECT_TRUE(line->accessibleName().startsWith(u"~/"));
    EXPECT_EQ(line->toolTip(), u"Tests are saved here. Click to open.");
    // Opening the page does not create the folder. The click has to do that before showing it, and
    // the check on reveals expects exactly one call.
    ASSERT_FALSE(QFileInfo::exists(TestCenter::folder()));
    QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    EXPECT_TRUE(QFileInfo(TestCenter::folder()).isDir());
    EXPECT_EQ(panels->reveals, QStringList{TestCenter::folder()});
}

TEST_F(TestsPage, BadInputLeavesThePageUsable)
{
    // An import that mixes a good and a bad file.
    const QString dir = QDir::homePath() + QStringLiteral("/import");
    writeFile(dir + QStringLiteral("/good.json"), testFile(QStringLiteral("x1"), QStringLiteral("Imported")));
    writeFile(dir + QStringLiteral("/bad.json"), "{ not json");
    // One answer of the file panel, holding both files. It is queued before the click because the
    // import asks for it while the click is handled.
    panels->opens.push_back({dir + QStringLiteral("/good.json"), dir + QStringLiteral("/bad.json")});
    TestsView& view = open();
    view.list()->importButton()->click();
    ASSERT_EQ(center().tests().size(), 1u);
    EXPECT_EQ(center().tests()[0].name, u"Imported");
    EXPECT_FALSE(view.note()->isHidden());
    // The good file is still imported, and the note gives only the bad one's name, without its
    // folder.
    EXPECT_EQ(view.note()->text(), u"Not a MirelTo test: bad.json");

    // A thousand tests, a 5,000-character name and a right-to-left one.
    std::vector<E2ETest> many = center().tests();
    // The imported test keeps index 0, so Test 0 lands at 1 and Test 999 at 1000, for 1,001 rows.
    // The two odd names below therefore replace those of Test 0 and Test 1.
    for (int i = 0; i < 1000; ++i)
        many.push_back(E2ETest::make(QStringLiteral("Test %1").arg(i)));
    many[1].name = QString(5000, u'n');
    many[2].name = QStringLiteral("اختبار تسجيل الدخول");
    center().setTests(many);
    ASSERT_EQ(rows().rowCount(), 1001);
    QListView* list = view.list()->list();
    // Row 1000 has to be inside the viewport before it can be clicked; the view is scrolled back
    // up for row 1 for the same reason.
    list->scrollToBottom();
    QCoreApplication::processEvents();
    clickRow(1000);
    ASSERT_TRUE(view.editor());
    EXPECT_EQ(view.editor()->testID(), many[1000].id);
    list->scrollToTop();
    clickRow(1);
    ASSERT_TRUE(view.editor());
    EXPECT_EQ(view.editor()->nameField()->text().size(), 5000);
    EXPECT_EQ(rows().data(rows().index(1)).toString().size(), 5000);
    screenshot(view, "tests-page-long-names");

    // The app going away mid-recording: what came before is kept.
    app("a", msg(hello));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.recordButton()->isEnabled(); }, 5000));
    view.recordButton()->click();
    ASSERT_TRUE(peer->waitForKind("a", "test.record"));
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"test.event","testID":"go"})")));
    // The event must have been counted before the connection closes, or the test could not tell a
    // kept event from a lost one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return center().recordedCount() == 1; }, 10000));
    ASSERT_TRUE(peer->close("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.deviceSymbol() == u"iphone.slash"; }, 10000));
    view.stopButton()->click();
    ASSERT_TRUE(center().draft());
    // The tap that arrived before the close, plus the check added when recording stops.
    EXPECT_EQ(center().draft()->steps.size(), 2u);
    EXPECT_FALSE(view.recordButton()->isEnabled());
    view.editor()->banner()->findChild<QAbstractButton*>("discard")->click();
    EXPECT_FALSE(center().draft());

    // And mid-run: the tap waiting for its answer fails, the run ends.
    app("a", msg(hello));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.recordButton()->isEnabled(); }, 5000));
    TestStep tap = TestStep::make(Kind::tap);
    tap.testID = QStringLiteral("never.answered");
    tap.timeoutMs = 600000;
    const QString id = save(QStringLiteral("Tap"), {tap});
    center().setSelected(id);
    view.editor()->runButton()->click();
    // Closing only after the app has received the tap makes sure the step is waiting for its
    // answer at that moment.
    ASSERT_TRUE(peer->waitForKind("a", "test.tap"));
    ASSERT_TRUE(peer->close("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.deviceSymbol() == u"iphone.slash"; }, 10000));
    // The tap waits out its time for an answer; Stop run ends it.
    ASSERT_FALSE(view.stopRunButton()->isHidden());
    view.stopRunButton()->click();
    ASSERT_TRUE(idle());
    // The new test comes after the 1,001 others, so its row is looked up by id.
    EXPECT_EQ(statusAt(rows().rowOf(id)), StepStatus::failed);
    EXPECT_TRUE(view.stopRunButton()->isHidden());
    EXPECT_FALSE(view.recordButton()->isEnabled());
    // Run all depends on there being saved tests, not on a connected app; Record needs the app.
    EXPECT_TRUE(view.runAllButton()->isEnabled());
}

// Takes four pictures per palette. The list mixes a failed, a passed and a long-waiting test with
// one that has neither name nor steps.
TEST_F(TestsPage, RendersIdleRecordingRunningAndFailedInBothPalettes)
{
    AppearanceSettings& settings = Theme::settings();
    // The settings are shared beyond this test, so the theme's name is kept and put back on the
    // last line.
    const QString theme = settings.theme();
    app("a", msg(hello));
    TestStep tap = TestStep::make(Kind::tap);
    tap.testID = QStringLiteral("checkout.pay");
    TestStep wait = TestStep::make(Kind::waitForRequest);
    wait.url = QStringLiteral("/api/orders");
    // With no time to wait and no such request made, this step fails right away. Its tap is
    // answered with success, so Checkout ends with one passed and one failed step.
    wait.timeoutMs = 0;
    const QString checkout = save(QStringLiteral("Checkout"), {tap, wait});
    const QString login = save(QStringLiteral("Login"), {TestStep::make(Kind::wait)});
    TestStep slow = TestStep::make(Kind::wait);
    // Ten minutes, so the test is still running when its picture is taken and ends only through
    // Stop run.
    slow.ms = 600000;
    const QString waits = save(QStringLiteral("Search results"), {slow});
    save(QString(), {});
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":true})"), {"id"}));
    center().run({checkout, login});
    ASSERT_TRUE(idle());
    TestCenterTestAccess::setNote(center(), QStringLiteral("Not a MirelTo test: notes.json"));
    center().setSelected(checkout);

    for (const char* palette : {"midnight", "paper"}) {
        settings.setTheme(QString::fromLatin1(palette));
        // A new page for each palette, opened after the theme is set.
        TestsView& view = open();
        // As in the application: buttons take no focus, so show no ring.
        FocusRingSuppressor::clean(&view);
        QTest::qWait(50);
        EXPECT_EQ(view.editor()->summary()->status()->text(), u"Failed");
        screenshot(view, QStringLiteral("tests-page-failed-") + palette);

        TestCenterTestAccess::setNote(center(), QString());
        center().setSelected(std::nullopt);
        view.recordButton()->click();
        ASSERT_TRUE(peer->send("a", msg(R"({"t":"test.event","testID":"cart.open"})")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return center().recordedCount() == 1; }, 10000));
        screenshot(view, QStringLiteral("tests-page-recording-") + palette);
        // Cancelling leaves no draft behind, so the list in the next pictures holds only the saved
        // tests.
        view.cancelButton()->click();

        center().setSelected(waits);
        center().run({waits});
        // The summary appears once the run has something to show, so the picture waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.editor()->summary()->isHidden(); }, 5000));
        QTest::qWait(50);
        screenshot(view, QStringLiteral("tests-page-running-") + palette);
        view.stopRunButton()->click();
        ASSERT_TRUE(idle());

        center().setSelected(std::nullopt);
        QTest::qWait(20);
        screenshot(view, QStringLiteral("tests-page-idle-") + palette);
        // Restores the selection and the note the loop started with, so the next palette's first
        // picture shows the failed test again.
        center().setSelected(checkout);
        TestCenterTestAccess::setNote(center(), QStringLiteral("Not a MirelTo test: notes.json"));
    }
    settings.setTheme(theme);
}
