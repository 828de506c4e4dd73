/*
 * Drives the rules page and its editor sheet with clicks, keys, drags and menu actions, then
 * checks what reached the store. A fixture holds the page and the share drafts; a test puts its
 * rules in the store, shows the page and reads the outcome from store.rules(), with a spy on
 * rulesChanged where the number of writes matters. Editor edits stay in the sheet's own rule until
 * it is saved, so several checks compare the sheet with an unchanged store. Row positions come
 * from the delegate's own geometry and shift with each change, so they are asked for again before
 * each click.
 */
#include "NetworkViewSupport.h"

#include "share/ShareDrafts.h"
#include "guide/GuideCenter.h"
#include "network/RulesListModel.h"
#include "network/views/RuleEditorSheet.h"
#include "network/views/RuleRowDelegate.h"
#include "network/views/RulesListView.h"
#include "network/views/RulesView.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/EmptyState.h"
#include "ui/views/StyledButton.h"
#include "ui/views/WholeNumberField.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The view is built on references to the store and the drafts, so it must go first. Declaring
// drafts before view gives that order on destruction, and TearDown also resets the view before the
// base class tears down.
struct RulesPage : StoreViewTest {
    ShareDrafts drafts;
    std::unique_ptr<RulesView> view;

    void SetUp() override
    {
        StoreViewTest::SetUp();
        // The default locale is process-wide and decides how numbers are grouped: 2000 reads
        // "2,000" in US English. TearDown puts the C locale back so that later tests do not
        // inherit this one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store.setRules({});
    }
    void TearDown() override
    {
        view.reset();
        QLocale::setDefault(QLocale::c());
        StoreViewTest::TearDown();
    }
    // A failed ASSERT here leaves this helper but not the test that called it.
    void show(int width = 900, int height = 520)
    {
        view = std::make_unique<RulesView>(store, drafts, nullptr);
        view->resize(width, height);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // The default method "*" matches any method and is labelled ANY in the list.
    NetRule rule(const QString& name, const QString& method = QStringLiteral("*"),
                 NetRule::Action action = NetRule::Action::mock)
    {
        NetRule r = NetRule::make();
        r.name = name;
        r.method = method;
        r.action = action;
        return r;
    }
    QStringList names() const
    {
        QStringList n;
        for (const NetRule& r : store.rules())
            n << r.name;
        return n;
    }
    // Asks the delegate for the same layout it uses for the row, in viewport coordinates, so that
    // a click lands on the intended part. The row must exist in both the model and the store, and
    // the result goes stale once rows move or the list scrolls.
    RuleRowDelegate::Parts parts(int row) const
    {
        RulesListView* list = view->list();
        return RuleRowDelegate::parts(list->visualRect(list->model()->index(row, 0)), store.rules()[size_t(row)]);
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. With no editor
    // open it records the failure and returns null, so callers check the result.
    RuleEditorSheet* openEditor()
    {
        RuleEditorSheet* editor = view->editor();
        EXPECT_NE(editor, nullptr);
        if (editor) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        }
        return editor;
    }
    // Finds the item by its visible text; a miss is recorded as a failure and gives null.
    QAction* addAction(const QString& title)
    {
        for (QAction* a : view->addMenu()->actions()) {
            if (a->text() == title)
                return a;
        }
        ADD_FAILURE() << "no menu item " << title.toStdString();
        return nullptr;
    }
};

// The page is shown first because isVisible is false for any child of a hidden window, which would
// make the Share all check pass for the wrong reason.
TEST_F(RulesPage, EmptyPageOffersAddRuleButNoShareAll)
{
    show();
    EXPECT_TRUE(view->emptyNote()->isVisible());
    EXPECT_EQ(view->emptyNote()->titleLabel()->text(),
              u"No rules. Add one here or right-click a request on the Network tab.");
    EXPECT_FALSE(view->shareAllButton()->isVisible());
    EXPECT_TRUE(view->addButton()->isVisible());
    EXPECT_EQ(view->addButton()->width(), 190);
    QStringList items;
    for (QAction* a : view->addMenu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Mock response", "Breakpoint", "Delay", "Fail"}));
    screenshot(*view, "rules-empty");
}

TEST_F(RulesPage, AddDelayOpensANewRuleSheetAndMockFailKeepsHeadersAndBody)
{
    show();
    addAction(QStringLiteral("Delay"))->trigger();
    RuleEditorSheet* editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isModal());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    EXPECT_EQ(editor->titleLabel()->text(), u"New rule");
    // A rule that is not in the store yet has nothing to delete, so the sheet has no such button.
    EXPECT_EQ(editor->deleteButton(), nullptr);
    // The field shows the grouped text while the rule holds the plain number.
    EXPECT_EQ(editor->delayField()->text(), u"2,000");
    EXPECT_EQ(editor->rule().delayMs, 2000);
    EXPECT_FALSE(editor->statusField()->isVisible());
    EXPECT_FALSE(editor->headersEditor()->isVisible());
    EXPECT_EQ(editor->size(), QSize(620, 420));
    screenshot(*editor, "rule-editor-delay");

    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so it is emitted by hand. The ASSERT leaves just the lambda, not the test.
    auto pick = [&](const QString& title) {
        const int at = editor->actionPicker()->findText(title);
        ASSERT_GE(at, 0);
        editor->actionPicker()->setCurrentIndex(at);
        Q_EMIT editor->actionPicker()->activated(at);
    };
    pick(QStringLiteral("Mock response"));
    // The sheet grows from 420 to 620 high to make room for status, headers and body, and shrinks
    // again for Fail.
    EXPECT_EQ(editor->size(), QSize(620, 620));
    EXPECT_LE(editor->layout()->minimumSize().height(), 620) << "the body would be cut off";
    EXPECT_TRUE(editor->statusField()->isVisible());
    editor->headersEditor()->textView()->setFocus();
    // A Content-Type line is already in the editor, so the cursor goes to its end before Return
    // starts a new line for X-Test.
    editor->headersEditor()->textView()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor->headersEditor()->textView(), Qt::Key_Return);
    QTest::keyClicks(editor->headersEditor()->textView(), "X-Test: 1");
    editor->bodyEditor()->textView()->setFocus();
    QTest::keyClicks(editor->bodyEditor()->textView(), "{\"ok\":true}");
    // Return in a code editor is a line break, not Save.
    QTest::keyClick(editor->bodyEditor()->textView(), Qt::Key_Return);
    EXPECT_EQ(view->editor(), editor);
    EXPECT_TRUE(store.rules().empty());
    // Copies are taken now so that they can be compared after the action has been switched away
    // and back.
    const QString headers = editor->rule().headers;
    const QString body = editor->rule().body;
    EXPECT_EQ(headers, u"Content-Type: application/json\nX-Test: 1");
    EXPECT_EQ(body, u"{\"ok\":true}\n");
    screenshot(*editor, "rule-editor-mock");

    pick(QStringLiteral("Fail"));
    EXPECT_EQ(editor->size(), QSize(620, 420));
    EXPECT_FALSE(editor->statusField()->isVisible());
    EXPECT_FALSE(editor->headersEditor()->isVisible());
    EXPECT_TRUE(editor->errorField()->isVisible());
    EXPECT_EQ(editor->errorField()->text(), u"Network request failed");
    pick(QStringLiteral("Mock response"));
    // Hiding the editors for Fail must not clear them: coming back to Mock response shows the same
    // text.
    EXPECT_EQ(editor->headersEditor()->text(), headers);
    EXPECT_EQ(editor->bodyEditor()->text(), body);

    // Return from a single-line field saves, with the fields not shown.
    pick(QStringLiteral("Delay"));
    editor->nameField()->setFocus();
    QTest::keyClicks(editor->nameField(), "slow");
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    ASSERT_EQ(store.rules().size(), 1u);
    const NetRule& saved = store.rules()[0];
    EXPECT_EQ(saved.name, u"slow");
    EXPECT_EQ(saved.action, NetRule::Action::delay);
    // The rule is saved as a delay, yet the headers and body typed for the mock go with it, so a
    // later switch back to a mock would still find them.
    EXPECT_EQ(saved.headers, headers);
    EXPECT_EQ(saved.body, body);
    // The sheet may go away a little after the save, so this waits instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->editor() == nullptr; }));
}

TEST_F(RulesPage, EditorKeepsUnlistedMethodsReadsNumbersAndOffersTipsWhileOpen)
{
    GuideCenter guide;
    NetRule traced = rule(QStringLiteral("t"), QStringLiteral("TRACE"));
    store.setRules({traced});
    // Created after setRules, so the count starts at 0 and a later 0 means the editor wrote
    // nothing.
    QSignalSpy assigned(&store, &AppStore::rulesChanged);
    {
        // The false marks an existing rule: the title is "Edit rule" and there is a delete button,
        // unlike the sheet opened from the add menu.
        RuleEditorSheet editor(store, traced, false, guide, nullptr);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        EXPECT_EQ(editor.titleLabel()->text(), u"Edit rule");
        ASSERT_NE(editor.deleteButton(), nullptr);
        // TRACE must be shown as the current choice; if the picker fell back to a listed method,
        // saving would change the rule.
        EXPECT_EQ(editor.methodPicker()->currentText(), u"TRACE");
        EXPECT_EQ(editor.methodPicker()->itemText(0), u"Any");

        ASSERT_TRUE(guide.context(RuleEditorSheet::hintContext));
        // Reads the hints from the guide on each call, because they change while the sheet is
        // open: the url tip is there for an empty field and gone after "/api" is typed.
        auto tipIds = [&] {
            QStringList ids;
            for (const IdleHint& h : guide.context(RuleEditorSheet::hintContext)->hints)
                ids << h.id;
            return ids;
        };
        EXPECT_EQ(guide.context(RuleEditorSheet::hintContext)->priority, 1);
        EXPECT_TRUE(tipIds().contains(u"rule.url"));
        editor.urlField()->setFocus();
        QTest::keyClicks(editor.urlField(), "/api");
        EXPECT_FALSE(tipIds().contains(u"rule.url"));

        // The order of the rows matters. "1,500" sets 1500; "abc" is no number and twenty nines
        // overflow qint64, so both leave that 1500 in place. "-3" is taken as it stands, and "404"
        // shows that the field still accepts values afterwards.
        const struct {
            const char* typed;
            qint64 status;
        } numbers[] = {{"1,500", 1500}, {"abc", 1500}, {"99999999999999999999", 1500}, {"-3", -3}, {"404", 404}};
        // Pasted, so that each text is read once as a whole.
        for (const auto& n : numbers) {
            QGuiApplication::clipboard()->setText(QString::fromLatin1(n.typed));
            editor.statusField()->setFocus();
            // Selecting the old text makes the paste replace it instead of joining on to it. Typed
            // key by key, the twenty nines would first pass through shorter numbers that do fit.
            editor.statusField()->selectAll();
            QTest::keyClick(editor.statusField(), Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(editor.rule().status, n.status) << n.typed;
        }
        // Index 0 is Any, so index 1 is the first named method, GET.
        editor.methodPicker()->setCurrentIndex(1);
        Q_EMIT editor.methodPicker()->activated(1);
        EXPECT_EQ(editor.rule().method, u"GET");

        // Escape after edits writes nothing.
        QTest::keyClick(&editor, Qt::Key_Escape);
        EXPECT_FALSE(editor.isVisible());
        EXPECT_EQ(assigned.count(), 0);
        EXPECT_EQ(store.rules()[0], traced);
        // The editor object is still alive at this point, so the hint context has to go when the
        // sheet is closed, not when it is destroyed.
        EXPECT_FALSE(guide.context(RuleEditorSheet::hintContext));
    }
    {
        // Saved untouched, the unlisted method stays.
        RuleEditorSheet editor(store, traced, false, guide, nullptr);
        editor.show();
        editor.urlField()->setFocus();
        QTest::keyClicks(editor.urlField(), "/x");
        editor.saveButton()->click();
        // Saving writes over the rule with the same identity instead of adding a second one.
        ASSERT_EQ(store.rules().size(), 1u);
        EXPECT_EQ(store.rules()[0].method, u"TRACE");
        EXPECT_EQ(store.rules()[0].url, u"/x");
    }
}

TEST_F(RulesPage, RowsShowMethodPillsDimWhenOffAndActOnClicksKeysAndTheMenu)
{
    NetRule any = rule(QStringLiteral("any"));
    NetRule lower = rule(QString(), QStringLiteral("get"), NetRule::Action::delay);
    // With an empty name and a very long url, this rule tests the title's width; the disabled rule
    // below does the same with its error text.
    lower.url = QStringLiteral("/api/") + QString(100'000, u'x') + QStringLiteral("/end");
    lower.delayMs = 1500;
    NetRule bp = rule(QStringLiteral("bp"), QStringLiteral("POST"), NetRule::Action::breakpoint);
    NetRule off = rule(QStringLiteral("off"), QStringLiteral("DELETE"), NetRule::Action::fail);
    off.enabled = false;
    off.error = QString(100'000, u'e');
    store.setRules({any, lower, bp, off});
    show();
    EXPECT_TRUE(view->shareAllButton()->isVisible());
    EXPECT_EQ(RuleRowDelegate::methodLabel(QStringLiteral("*")), u"ANY");
    EXPECT_EQ(RuleRowDelegate::methodLabel(QStringLiteral("get")), u"get");
    EXPECT_EQ(Theme::method(QStringLiteral("get")), Theme::method(QStringLiteral("GET")));
    // A 100 KB title and error fit their row.
    for (int r : {1, 3}) {
        // Title, summary and edit must follow each other from left to right without overlapping,
        // however long the text is.
        const RuleRowDelegate::Parts p = parts(r);
        EXPECT_LE(p.title.right(), p.summary.left());
        EXPECT_LE(p.summary.right(), p.edit.left());
    }
    screenshot(*view, "rules-midnight");
    settings->setTheme(QStringLiteral("daylight"));
    // Lets the events queued by the theme change run before the picture is taken.
    QCoreApplication::processEvents();
    screenshot(*view, "rules-daylight");

    // The spy starts after the rules are set and counts writes: the toggle makes 1, Duplicate and
    // Delete from the menu 2 and 3, the drag 4, and the Delete key 5. Sharing and a cancelled edit
    // add none.
    QSignalSpy assigned(&store, &AppStore::rulesChanged);
    RulesListView* list = view->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parts(3).toggle.center().toPoint());
    EXPECT_TRUE(store.rules()[3].enabled);
    EXPECT_EQ(assigned.count(), 1);

    // "Share all…" takes every rule in order; "Share securely…" just one.
    view->shareAllButton()->click();
    ASSERT_TRUE(drafts.draft());
    EXPECT_EQ(drafts.draft()->item.kind(), ShareKind::rules);
    EXPECT_EQ(*drafts.draft()->item.rules(), store.rules());
    // Row 2 is "bp". The menu is kept for several actions, and this test deletes it when done.
    QMenu* menu = view->rowMenu(2);
    QStringList labels;
    for (QAction* a : menu->actions())
        labels << a->text();
    EXPECT_EQ(labels, (QStringList{"Edit", "Duplicate", "Share securely…", "Delete"}));
    // The id is copied before the next share, which puts a new draft in place of this one.
    const QUuid shareAll = drafts.draft()->id;
    menu->actions()[2]->trigger();
    EXPECT_NE(drafts.draft()->id, shareAll);
    EXPECT_EQ(*drafts.draft()->item.rules(), std::vector<NetRule>{bp});
    // Duplicate puts the copy at the end of the list, not beside the original. The Delete that
    // follows removes the original at row 2 and leaves the copy.
    menu->actions()[1]->trigger();
    EXPECT_EQ(names(), (QStringList{"any", "", "bp", "off", "bp"}));
    // The copy has an id of its own and stays.
    menu->actions()[3]->trigger();
    EXPECT_EQ(names(), (QStringList{"any", "", "off", "bp"}));
    EXPECT_EQ(assigned.count(), 3);
    delete menu;

    // The last row dragged to the top.
    const QPoint from = parts(2).title.center().toPoint();
    const QPoint to = parts(0).plate.topLeft().toPoint() + QPoint(40, 3);
    dragWithMouse(list->viewport(), from, to);
    EXPECT_EQ(names(), (QStringList{"off", "any", "", "bp"}));
    EXPECT_EQ(assigned.count(), 4);

    // A double click edits; Delete removes the selected rows.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, parts(1).title.center().toPoint());
    ASSERT_TRUE(openEditor());
    EXPECT_EQ(view->editor()->rule().name, u"any");
    view->editor()->cancelButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->editor() == nullptr; }));
    EXPECT_EQ(assigned.count(), 4);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parts(0).title.center().toPoint());
    // The Ctrl-click adds row 2 to the selection, so "off" and the unnamed rule go together. Both
    // removals arrive as one rulesChanged, taking the count from 4 to 5.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, parts(2).title.center().toPoint());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(names(), (QStringList{"any", "bp"}));
    EXPECT_EQ(assigned.count(), 5);
}

TEST_F(RulesPage, FiveThousandRulesScrollToTheLast)
{
    std::vector<NetRule> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back(rule(QStringLiteral("rule %1").arg(i), i % 2 ? QStringLiteral("GET") : QStringLiteral("*"), NetRule::allActions[size_t(i % 4)]));
    // Odd rows get GET and even rows "*", while the actions repeat in steps of four, so the long
    // list mixes different kinds of row.
    store.setRules(many);
    show();
    RulesListView* list = view->list();
    EXPECT_EQ(list->model()->rowCount(), 5000);
    list->scrollToBottom();
    // Pending layout and scroll events run first, so that the hit test sees the final position.
    QCoreApplication::processEvents();
    // A point 10 pixels above the bottom edge must fall on the last row, index 4999; a scroll
    // range that is too short would give a smaller row, and one that is too long would give -1.
    EXPECT_EQ(list->indexAt(QPoint(100, list->viewport()->height() - 10)).row(), 4999);
}

} // namespace
