// The step rows, their reports and status icons, and the step form: what
// each shows for a result, the edits they write through the binding, and
// the menus filled from Python posing as the app on the real link.

#include "e2e/StepChoices.h"
#include "e2e/TestCenter.h"
#include "api/views/RunStatusIcon.h"
#include "e2e/views/StepList.h"
#include "e2e/views/StepEditor.h"
#include "e2e/views/StepReport.h"
#include "e2e/views/StepRow.h"
#include "localisation/L10n.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/StoreLink.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/RevealBox.h"
#include "ui/views/WholeNumberField.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace mirelto;
using namespace mirelto::test;
using Kind = TestStep::Kind;

namespace {

// A test held here, written back by the views.
struct Held {
    E2ETest test = E2ETest::make(QStringLiteral("Checkout"));
    int writes = 0;
    // Both functions capture this, so the Held must stay where it is and outlive the views bound
    // to it. A write replaces the whole test and is counted, which lets a test tell "no write"
    // from "wrote the same".
    TestBinding binding()
    {
        return {[this] { return &test; }, [this](const E2ETest& t) {
                    test = t;
                    ++writes;
                }};
    }
};

// The duration is the same in each result, so whether a row shows it depends on the status alone.
StepResult result(StepStatus status, const QString& message = {}, const QString& expected = {},
                  const QString& actual = {}, std::optional<QString> requestID = {})
{
    return StepResult{QString(), status, 1234, message, expected, actual, std::move(requestID)};
}

// Turns a menu into one comparable list: a separator becomes a dash, and a disabled entry gets "
// (off)" after its text.
QStringList texts(QMenu& menu)
{
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("—") : a->text() + (a->isEnabled() ? "" : " (off)"));
    return out;
}

struct Views : ::testing::Test {
    // The tests compare visible English texts, which must not depend on the language of the
    // machine.
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }
};

} // namespace

TEST_F(Views, StatusIconsFollowTheTableAndShareOneClock)
{
    // Pending and skipped are each compared with the other's tint, which shows that the two are
    // equal; the check after the loop pins the actual value.
    const struct {
        StepStatus status;
        const char* symbol;
        QColor tint;
    } cases[] = {
        {StepStatus::pending, "circle", RunStatusIcon::tint(StepStatus::skipped)},
        {StepStatus::passed, "checkmark.circle.fill", Theme::green()},
        {StepStatus::failed, "xmark.octagon.fill", Theme::red()},
        {StepStatus::skipped, "minus.circle", RunStatusIcon::tint(StepStatus::pending)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunStatusIcon::symbol(c.status), QString::fromLatin1(c.symbol));
        EXPECT_TRUE(Symbols::resolves(RunStatusIcon::symbol(c.status)));
        EXPECT_EQ(RunStatusIcon::tint(c.status), c.tint);
    }
    // The tolerance allows for rounding where a colour stores its alpha in whole steps.
    EXPECT_NEAR(RunStatusIcon::tint(StepStatus::pending).alphaF(), Theme::secondaryText().alphaF() * 0.6, 0.01);
    EXPECT_EQ(RunStatusIcon(StepStatus::passed, 13).sizeHint().width(), 17);

    // Spinners turn only while shown and running, all on one clock.
    QWidget box;
    std::vector<RunStatusIcon*> icons;
    for (int i = 0; i < 50; ++i)
        icons.push_back(new RunStatusIcon(StepStatus::running, 12, &box));
    // The icons are running, but their parent has not been shown, so none of them turns yet.
    EXPECT_EQ(RunStatusIcon::turning(), 0);
    box.show();
    EXPECT_EQ(RunStatusIcon::turning(), 50);
    icons[0]->setStatus(StepStatus::passed);
    EXPECT_EQ(RunStatusIcon::turning(), 49);
    // A deleted icon has to leave the shared clock by itself. As a QObject child it also leaves
    // box, so it is not deleted a second time.
    delete icons[1];
    EXPECT_EQ(RunStatusIcon::turning(), 48);
    box.hide();
    EXPECT_EQ(RunStatusIcon::turning(), 0);
}

TEST_F(Views, ReportsShowTheMessageAndForFailuresBothSides)
{
    const auto colourOf = [](QLabel* l) { return l->palette().color(QPalette::WindowText); };
    // A passed step shows its message in the secondary colour and has no columns.
    StepReport passed(result(StepStatus::passed, "logged in"));
    ASSERT_TRUE(passed.message());
    EXPECT_EQ(passed.message()->text(), u"logged in");
    EXPECT_EQ(colourOf(passed.message()), Theme::secondaryText());
    EXPECT_FALSE(passed.columns());

    // The expected side is empty and the actual side is not. One filled side is enough for both
    // columns, and the empty one shows a dash.
    StepReport failed(result(StepStatus::failed, "Mismatch: id", "", "id = nothing"));
    EXPECT_EQ(colourOf(failed.message()), Theme::red());
    ASSERT_TRUE(failed.columns());
    EXPECT_EQ(failed.expectedTitle()->text(), u"EXPECTED");
    EXPECT_EQ(failed.expectedValue()->text(), u"\u2014");
    EXPECT_EQ(failed.actualValue()->text(), u"id = nothing");
    EXPECT_TRUE(failed.actualValue()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    StepReport bare(result(StepStatus::failed, "Failed"));
    EXPECT_FALSE(bare.columns());
    EXPECT_FALSE(StepReport::shows(result(StepStatus::passed)));
    // An expected text alone is reason enough for a report, even without a message and on a passed
    // step.
    EXPECT_TRUE(StepReport::shows(result(StepStatus::passed, {}, "x")));
    EXPECT_EQ(failed.actualTitle()->text(), u"ACTUAL");
}

TEST_F(Views, RowsShowOnlyWhatTheirResultCarries)
{
    Held held;
    held.test.steps = {TestStep::make(Kind::tap), TestStep::make(Kind::waitForRequest)};
    // The row works without a store or a centre. It is the first of two steps, so moving up is off
    // and moving down is on.
    StepRow none(nullptr, nullptr, held.binding(), 0, std::nullopt, false, {});
    EXPECT_EQ(none.statusIcon()->status(), StepStatus::pending);
    EXPECT_TRUE(none.duration()->isHidden());
    EXPECT_TRUE(none.networkButton()->isHidden());
    EXPECT_FALSE(none.report());
    EXPECT_EQ(texts(*none.menu()),
              QStringList({"Move up (off)", "Move down", "Duplicate", "—", "Delete step"}));

    // Each result carries a duration, yet the running and the skipped row hide it. The failed one
    // has no texts and therefore no report.
    const struct {
        StepResult result;
        bool duration, network, report;
    } cases[] = {
        {result(StepStatus::running), false, false, false},
        {result(StepStatus::skipped, "Stopped"), false, false, true},
        {result(StepStatus::passed, "GET x · 200", {}, {}, "D:1"), true, true, true},
        {result(StepStatus::failed), true, false, false},
    };
    for (const auto& c : cases) {
        // One row takes the results in turn, so each case also shows that the parts left from the
        // one before disappear.
        none.setResult(c.result);
        EXPECT_EQ(none.statusIcon()->status(), c.result.status);
        // isHidden() asks whether the part itself was hidden. isVisible() would be false
        // throughout, as the row is not on screen.
        EXPECT_EQ(!none.duration()->isHidden(), c.duration) << int(c.result.status);
        EXPECT_EQ(!none.networkButton()->isHidden(), c.network) << int(c.result.status);
        EXPECT_EQ(none.report() != nullptr, c.report) << int(c.result.status);
    }
    EXPECT_EQ(none.duration()->text(), TestFormat::duration(1234));
    none.setResult(result(StepStatus::skipped, "Stopped"));
    EXPECT_EQ(none.report()->message()->palette().color(QPalette::WindowText), Theme::secondaryText());
}

TEST_F(Views, ClicksMenusAndTheSwitchEditTheBoundTest)
{
    std::unique_ptr<AppStore> owned = composeStore(0);
    AppStore& store = *owned;
    TestCenter& center = *store.tests();
    center.setStore(&store);
    Held held;
    // Step 1 is the request wait and the other four are taps.
    for (int i = 0; i < 5; ++i)
        held.test.steps.push_back(TestStep::make(i == 1 ? Kind::waitForRequest : Kind::tap));
    // Put back before each of the edits below, so that each starts from the same five steps.
    const E2ETest original = held.test;
    bool open = false;
    StepRow request(&store, &center, held.binding(), 1, result(StepStatus::passed, {}, {}, {}, "D:7"), false,
                    [&](bool on) { open = on; });
    request.resize(600, request.sizeHint().height());
    request.show();
    const QPoint onHeader = request.header()->geometry().center() - QPoint(100, 0);

    // Ctrl-click on a request wait with a request reveals it and stays shut.
    QTest::mouseClick(&request, Qt::LeftButton, Qt::ControlModifier, onHeader);
    EXPECT_EQ(store.revealRequest(), std::optional<QString>("D:7"));
    EXPECT_FALSE(open);
    QTest::mouseClick(&request, Qt::LeftButton, Qt::NoModifier, onHeader);
    EXPECT_TRUE(open);
    StepRow tap(&store, &center, held.binding(), 0, result(StepStatus::passed, {}, {}, {}, "D:8"), false,
                [&](bool on) { open = on; });
    open = false;
    // Its result has a request id too, but the step is no request wait, so the click opens the row
    // instead of revealing the request.
    tap.click(true);
    EXPECT_TRUE(open);
    // Second of five steps, so both moves are on; "Show in Network" is listed because the result
    // names a request.
    EXPECT_EQ(texts(*request.menu()),
              QStringList({"Move up", "Move down", "Duplicate", "Show in Network", "—", "Delete step"}));

    // The switch: off draws the card at half opacity and keeps the result.
    request.stepSwitch()->click();
    EXPECT_FALSE(held.test.steps[1].enabled);
    // The cast is unchecked and relies on the row using an opacity effect, and no other kind, for
    // a step that is off.
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(request.graphicsEffect())->opacity(), 0.5);
    EXPECT_EQ(request.statusIcon()->status(), StepStatus::passed);
    held.test = original;

    // Moves, duplicates and deletes, each one write of the whole test.
    const auto ids = [&] {
        QStringList out;
        for (const TestStep& s : held.test.steps)
            out << s.id;
        return out;
    };
    const QStringList before = ids();
    StepRow third(&store, &center, held.binding(), 2, std::nullopt, false, {});
    // The row at index 2 moves up one place: 0 1 2 3 4 becomes 0 2 1 3 4.
    third.move(-1);
    EXPECT_EQ(ids(), QStringList({before[0], before[2], before[1], before[3], before[4]}));
    held.test = original;
    third.duplicate();
    ASSERT_EQ(held.test.steps.size(), 6u);
    // The copy sits directly after its original, at index 3, under an id of its own.
    EXPECT_NE(held.test.steps[3].id, before[2]);
    TestStep copy = held.test.steps[3];
    copy.id = before[2];
    EXPECT_EQ(copy, original.steps[2]);
    held.test = original;
    third.remove();
    EXPECT_EQ(ids(), QStringList({before[0], before[1], before[3], before[4]}));

    // A row whose step is gone reads a wait step and changes nothing.
    held.test = original;
    held.writes = 0;
    // Index 9 lies beyond the five steps, as for a row that outlives the step it was built for.
    StepRow gone(&store, &center, held.binding(), 9, std::nullopt, true, {});
    EXPECT_EQ(gone.step().kind, Kind::wait);
    gone.move(-1);
    gone.remove();
    gone.stepSwitch()->click();
    EXPECT_EQ(held.test, original);
    // Not even an equal test was written back, which the comparison above could not tell.
    EXPECT_EQ(held.writes, 0);
    gone.duplicate();
    EXPECT_EQ(held.test, original);

    // One-step test: both moves are off.
    held.test.steps.resize(1);
    StepRow only(&store, &center, held.binding(), 0, std::nullopt, false, {});
    EXPECT_EQ(texts(*only.menu()).mid(0, 2), QStringList({"Move up (off)", "Move down (off)"}));
}

TEST_F(Views, EveryFormControlWritesExactlyItsOwnField)
{
    Held held;
    // Each call replaces the bound test's steps with one new step, so an editor from an earlier
    // call then points at the later step. TRACE and verbose are not in the pickers' lists;
    // building a form or editing another field must leave them alone.
    const auto form = [&](Kind kind) {
        held.test.steps = {TestStep::make(kind)};
        held.test.steps[0].method = QStringLiteral("TRACE");
        held.test.steps[0].level = QStringLiteral("verbose");
        return std::make_unique<StepEditor>(nullptr, StepBinding{held.binding(), 0});
    };
    // Each control, what it is given, and the one field that must change.
    struct Case {
        Kind kind;
        const char* control;
        QString typed;
        // Makes the expected change on a copy of the step. Comparing whole steps then also catches
        // a control that writes to a second field.
        std::function<void(TestStep&)> expect;
    };
    // Numbers may have a group separator ("1,500" is 1500) or a minus sign, and "-0" gives 0. For
    // "1e9" and "12abc" the expected change is empty: text that is not a whole number must leave
    // the old value.
    const std::vector<Case> cases = {
        {Kind::mock, "url", "/orders", [](TestStep& s) { s.url = "/orders"; }},
        {Kind::mock, "status", "404", [](TestStep& s) { s.status = 404; }},
        {Kind::mock, "delay", "1,500", [](TestStep& s) { s.delayMs = 1500; }},
        {Kind::deeplink, "url", "shop://x", [](TestStep& s) { s.url = "shop://x"; }},
        {Kind::command, "name", "logout", [](TestStep& s) { s.name = "logout"; }},
        {Kind::command, "arg", "all", [](TestStep& s) { s.arg = "all"; }},
        {Kind::command, "timeout", "-0", [](TestStep& s) { s.timeoutMs = 0; }},
        {Kind::tap, "testID", "pay", [](TestStep& s) { s.testID = "pay"; }},
        {Kind::type, "text", "hi", [](TestStep& s) { s.text = "hi"; }},
        {Kind::wait, "ms", "-250", [](TestStep& s) { s.ms = -250; }},
        {Kind::wait, "ms", "1e9", [](TestStep&) {}},
        {Kind::wait, "ms", "12abc", [](TestStep&) {}},
        {Kind::waitForScreen, "name", "Cart", [](TestStep& s) { s.name = "Cart"; }},
        {Kind::expectState, "path", "redux.n", [](TestStep& s) { s.path = "redux.n"; }},
        {Kind::expectState, "value", "2", [](TestStep& s) { s.value = "2"; }},
        {Kind::expectLog, "text", "done", [](TestStep& s) { s.text = "done"; }},
        {Kind::expectLog, "timeout", "100", [](TestStep& s) { s.timeoutMs = 100; }},
    };
    for (const Case& c : cases) {
        auto editor = form(c.kind);
        TestStep want = held.test.steps[0];
        c.expect(want);
        // Gives null when the name is unknown or belongs to another type of control, and the
        // ASSERT below then names the control.
        auto* line = qobject_cast<QLineEdit*>(editor->control(c.control));
        ASSERT_TRUE(line) << c.control;
        // One edit with the whole text, as a paste makes.
        line->selectAll();
        // Typed key by key, "12abc" would pass through "12", which is a valid number and would be
        // stored.
        line->insert(c.typed);
        EXPECT_EQ(held.test.steps[0], want) << TestStep::title(c.kind).toStdString() << " " << c.control;
    }

    // Pickers: a method or level outside the list shows none and stays.
    auto mock = form(Kind::mock);
    auto* method = qobject_cast<QComboBox*>(mock->control("method"));
    EXPECT_EQ(method->currentIndex(), -1);
    EXPECT_EQ(method->itemText(0), u"Any");
    EXPECT_EQ(held.test.steps[0].method, u"TRACE");
    // Emits the signal that a user's choice sends; setCurrentIndex() would not emit it. Index 2 is
    // POST.
    method->activated(2);
    EXPECT_EQ(held.test.steps[0].method, u"POST");
    auto* body = qobject_cast<CodeEditor*>(mock->control("body"));
    auto* plain = mock->control("plainHint");
    // Asks whether the hint would show if the form did, since the form itself is not on screen.
    EXPECT_FALSE(plain->isVisibleTo(mock.get()));
    body->textEdited("plain words");
    EXPECT_EQ(held.test.steps[0].body, u"plain words");
    EXPECT_TRUE(plain->isVisibleTo(mock.get()));
    // A bare number is valid JSON, so the hint about plain text goes away again.
    body->textEdited("42");
    EXPECT_FALSE(plain->isVisibleTo(mock.get()));
    auto log = form(Kind::expectLog);
    auto* level = qobject_cast<QComboBox*>(log->control("level"));
    EXPECT_EQ(level->currentIndex(), -1);
    level->activated(0);
    EXPECT_EQ(held.test.steps[0].level, u"");
    auto type = form(Kind::type);
    qobject_cast<QCheckBox*>(type->control("submit"))->click();
    EXPECT_TRUE(held.test.steps[0].submit);

    // Expected status: on takes 200, the number writes, off takes none.
    auto request = form(Kind::waitForRequest);
    auto* expect = qobject_cast<QCheckBox*>(request->control("expectStatus"));
    EXPECT_FALSE(request->control("any")->isHidden());
    expect->click();
    EXPECT_EQ(held.test.steps[0].expectStatus, std::optional<qint64>(200));
    // The "any" label and the number field stand in for each other: the label shows only while no
    // status is expected.
    EXPECT_TRUE(request->control("any")->isHidden());
    auto* status = qobject_cast<QLineEdit*>(request->control("expectStatusValue"));
    status->clear();
    // Typed key by key after clearing, so the field has to cope with the passing values 2 and 20
    // before it reaches 201.
    QTest::keyClicks(status, "201");
    EXPECT_EQ(held.test.steps[0].expectStatus, std::optional<qint64>(201));
    expect->click();
    EXPECT_EQ(held.test.steps[0].expectStatus, std::nullopt);

    // Checks: added with a new id, exists hides the value and keeps it, removed by id.
    auto* add = qobject_cast<QAbstractButton*>(request->control("addCheck"));
    add->click();
    // Gives the form a turn of the event loop to follow the added check before it is used again.
    QCoreApplication::processEvents();
    // Looked up again instead of going through add, so the test does not depend on the first
    // button outliving a change to the form.
    qobject_cast<QAbstractButton*>(request->control("addCheck"))->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(held.test.steps[0].checks.size(), 2u);
    // A copy, so its id stays usable while the list of checks is edited below.
    const BodyCheck first = held.test.steps[0].checks[0];
    EXPECT_FALSE(first.id.isEmpty());
    EXPECT_NE(first.id, held.test.steps[0].checks[1].id);
    EXPECT_EQ(first.target, BodyCheck::Target::response);
    EXPECT_EQ(first.op, CheckOp::equals);
    QWidget* line = request->control("check:" + first.id);
    ASSERT_TRUE(line);
    QTest::keyClicks(line->findChild<QLineEdit*>("value"), "7");
    // Index 3 is "exists", which needs no value. The field is hidden but the 7 stays stored, ready
    // if another comparison is chosen later.
    line->findChild<QComboBox*>("op")->activated(3);
    EXPECT_TRUE(line->findChild<QLineEdit*>("value")->isHidden());
    EXPECT_EQ(held.test.steps[0].checks[0].op, CheckOp::exists);
    EXPECT_EQ(held.test.steps[0].checks[0].value, u"7");
    line->findChild<QComboBox*>("target")->activated(1);
    EXPECT_EQ(held.test.steps[0].checks[0].target, BodyCheck::Target::request);
    const QString second = held.test.steps[0].checks[1].id;
    line->findChild<QAbstractButton*>("remove")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(held.test.steps[0].checks.size(), 1u);
    // The second check is the one left, so the button removed its own line and not simply the
    // last.
    EXPECT_EQ(held.test.steps[0].checks[0].id, second);
}

using FormLink = StoreLink;

TEST_F(FormLink, MenusFillFromTheFocusedAppAndRefreshReachesIt)
{
    StoreLink& link = *this;
    AppStore& store = *link.store;
    // No focused app: no command or screen menu, the testID menu says so.
    Held held;
    held.test.steps = {TestStep::make(Kind::command), TestStep::make(Kind::waitForScreen), TestStep::make(Kind::tap)};
    // The three forms are built before any app connects, so the menus checked later have to follow
    // the store and not just what it held at the start.
    auto command = std::make_unique<StepEditor>(&store, StepBinding{held.binding(), 0});
    auto screen = std::make_unique<StepEditor>(&store, StepBinding{held.binding(), 1});
    auto tap = std::make_unique<StepEditor>(&store, StepBinding{held.binding(), 2});
    EXPECT_TRUE(command->control("commandMenu")->isHidden());
    EXPECT_TRUE(screen->control("screenMenu")->isHidden());
    EXPECT_EQ(texts(*tap->testIDMenu()),
              QStringList({"No testIDs yet, refresh the layout (off)", "—", "Refresh from layout"}));

    link.app("a", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})"));
    // deliver() gets a condition on the store for each message, so the next step does not run
    // before the list has arrived.
    link.deliver("a", msg(R"({"t":"commands","list":[{"name":"reload","title":"Reload"},{"name":"logout","title":"Log out"}]})"),
                 [&] { return !StepChoices::commands(store).empty(); });
    // Cart is nested under Home; the screen menu below lists both on one level.
    link.deliver("a", msg(R"({"t":"nav","routes":[{"name":"Home","children":[{"name":"Cart"}]}],"path":["Home"]})"),
                 [&] { return !StepChoices::screens(store).isEmpty(); });
    link.deliver("a", msg(R"({"t":"layout","root":{"name":"View","props":{"testID":"pay"},"children":[{"name":"Text","props":{"testID":"Buy"}}]}})"),
                 [&] { return !StepChoices::testIDs(store).isEmpty(); });
    // Lets the forms react to the store's changes before their menu buttons are looked at.
    QCoreApplication::processEvents();
    EXPECT_FALSE(command->control("commandMenu")->isHidden());
    EXPECT_FALSE(screen->control("screenMenu")->isHidden());

    // Picking a command from the menu must fill in the name and leave the argument as the user
    // wrote it.
    held.test.steps[0].arg = QStringLiteral("keep");
    auto commands = command->commandMenu();
    EXPECT_EQ(texts(*commands), QStringList({"Reload \u00B7 reload", "Log out \u00B7 logout"}));
    commands->actions()[0]->trigger();
    EXPECT_EQ(held.test.steps[0].name, u"reload");
    EXPECT_EQ(held.test.steps[0].arg, u"keep");
    EXPECT_EQ(texts(*screen->screenMenu()), QStringList({"Home", "Cart"}));
    auto ids = tap->testIDMenu();
    // The layout has "pay" outside "Buy", but the menu sorts them and puts the refresh entry last,
    // behind a separator.
    EXPECT_EQ(texts(*ids), QStringList({"Buy", "pay", "—", "Refresh from layout"}));
    ids->actions()[1]->trigger();
    EXPECT_EQ(held.test.steps[2].testID, u"pay");
    // The choice has to reach the text field as well as the bound step, or the form would show an
    // old value.
    EXPECT_EQ(qobject_cast<QLineEdit*>(tap->control("testID"))->text(), u"pay");
    ids->actions().back()->trigger();
    // The refresh is a message to the app, so it is checked at the receiving end of the link.
    EXPECT_TRUE(link.peer->waitForKind("a", "layout.refresh"));
}

TEST_F(Views, AnEditThroughTheCentreIsStoredAndReadAgainAfterARestart)
{
    // This fixture does not clear the data folder, and the count of one below needs an empty
    // start.
    QDir(QFileInfo(TestCenter::folder()).absolutePath()).removeRecursively();
    QString id;
    {
        TestCenter center;
        E2ETest t = E2ETest::make(QStringLiteral("Stored"));
        t.steps = {TestStep::make(Kind::wait)};
        center.setTests({t});
        id = t.id;
        // Unlike Held, this binding goes through the centre: reads look the test up by id and
        // writes go to update(), which saves them.
        const TestBinding binding{[&] { return center.find(id); }, [&](const E2ETest& e) { center.update(e); }};
        center.setSelected(id);
        StepEditor editor(nullptr, StepBinding{binding, 0});
        auto* ms = qobject_cast<QLineEdit*>(editor.control("ms"));
        ms->clear();
        QTest::keyClicks(ms, "750");
    }
    // Made after the editor and the first centre are gone, so the 750 can only come from the file.
    TestCenter again;
    ASSERT_EQ(again.tests().size(), 1u);
    EXPECT_EQ(again.tests()[0].steps[0].ms, 750);
}

TEST_F(Views, RendersOfPassedFailedAndOffStepsInBothPalettes)
{
    AppearanceSettings& settings = Theme::settings();
    // The theme is a setting shared by the whole process; it is remembered here and put back at
    // the end so that later tests see the one they expect.
    const QString theme = settings.theme();
    Held held;
    held.test.steps = {TestStep::make(Kind::tap), TestStep::make(Kind::waitForRequest), TestStep::make(Kind::wait)};
    held.test.steps[0].testID = QStringLiteral("checkout.pay");
    held.test.steps[1].url = QStringLiteral("/api/orders");
    held.test.steps[1].expectStatus = 200;
    held.test.steps[2].enabled = false;
    for (const char* palette : {"midnight", "paper"}) {
        settings.setTheme(QString::fromLatin1(palette));
        // A new page for each palette, so the rows are built under the theme they are pictured in.
        QWidget page;
        auto* v = new QVBoxLayout(&page);
        v->addWidget(new StepRow(nullptr, nullptr, held.binding(), 0, result(StepStatus::passed, {}, {}, {}), false, {}));
        v->addWidget(new StepRow(nullptr, nullptr, held.binding(), 1,
                                 result(StepStatus::failed, "Mismatch: status 404, expected 200", "status 200",
                                        "status 404", "D:1"),
                                 true, {}));
        v->addWidget(new StepRow(nullptr, nullptr, held.binding(), 2, std::nullopt, false, {}));
        page.resize(640, page.sizeHint().height());
        page.show();
        screenshot(page, QStringLiteral("step-rows-") + palette);
    }
    settings.setTheme(theme);
}

TEST_F(FormLink, AListBuildsRowsAsTheyComeIntoViewAndFollowsARunStepByStep)
{
    QDir(QFileInfo(TestCenter::folder()).absolutePath()).removeRecursively();
    app("a", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})"));
    // Has the faked app answer each tap with success, so that the 300 steps of the run below can
    // pass.
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":true})"), {"id"}));
    TestCenter& center = *store->tests();
    E2ETest test = E2ETest::make(QStringLiteral("Long"));
    for (int i = 0; i < 300; ++i)
        test.steps.push_back(TestStep::make(Kind::tap));
    center.setTests({test});
    center.setSelected(test.id);
    const QString id = test.id;
    // Edits made by the list go through the centre, as they do when a row deletes its step at the
    // end.
    const TestBinding binding{[&] { return center.find(id); }, [&](const E2ETest& t) { center.update(t); }};
    StepList list(store.get(), center, binding);
    list.resize(600, 400);
    list.show();
    QTest::qWait(50);
    EXPECT_EQ(list.count(), 300);
    EXPECT_GT(list.built(), 0);
    // The bound is loose, as row heights vary with fonts; what matters is that it stays far below
    // 300.
    EXPECT_LT(list.built(), 20);
    // A row that has not come into view does not exist yet, so row() may return null and has to be
    // checked before use.
    EXPECT_FALSE(list.row(299));

    // At most one open row, and only it has a form.
    list.setOpen(2);
    // Row 2 is open, so a click closes it and leaves none open.
    list.row(2)->click(false);
    EXPECT_EQ(list.open(), std::nullopt);
    list.setOpen(1);
    list.setOpen(3);
    // Opening 3 closed row 1 and took its form away, with no separate call to close it.
    EXPECT_FALSE(list.row(1)->expanded());
    EXPECT_FALSE(list.row(1)->editor());
    EXPECT_TRUE(list.row(3)->editor());

    // A row in view unfolds its form and folds it away; opened again while
    // it folds, the same form turns back.
    StepRow* third = list.row(3);
    // Taken from the neighbour, a closed row of the same kind, as the height that row 3 has to
    // return to.
    const int closedHeight = list.row(4)->height();
    ASSERT_TRUE(third->formBox());
    RevealBox* box = third->formBox();
    // Waits until part of the form shows, so that closing it next starts a real folding movement.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->shown() > 0; }, 5000));
    list.setOpen(std::nullopt);
    EXPECT_EQ(third->formBox(), box);
    // While it folds, the row already reports no form, although the box is still there and moving.
    EXPECT_FALSE(third->editor());
    EXPECT_TRUE(box->animating());
    list.setOpen(3);
    EXPECT_EQ(third->formBox(), box);
    // Opening again during the fold takes back the form inside the box instead of building a
    // second one, so its state is kept.
    EXPECT_EQ(third->editor(), box->findChild<StepEditor*>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->animating(); }, 5000));
    EXPECT_EQ(box->shown(), 1);
    // Waited for, not checked at once, because the layout may settle a turn after the movement
    // ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->height() == box->content()->height(); }, 5000));
    EXPECT_GT(third->height(), closedHeight + 40);
    // Becomes null when the box is deleted, which shows that a folded form is really freed and not
    // just hidden.
    QPointer<RevealBox> gone(box);
    list.setOpen(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gone; }, 5000));
    EXPECT_FALSE(third->formBox());
    EXPECT_TRUE(QTest::qWaitFor([&] { return third->height() == closedHeight; }, 5000));
    list.setOpen(3);
    ASSERT_TRUE(third->formBox());
    // A form opened after the old one was freed starts folded and unfolds anew.
    EXPECT_LT(third->formBox()->shown(), 1);

    // A loop of its own: qWaitFor's pauses between turns would set the pace.
    QEventLoop loop;
    // A signal sent inside run(), before exec(), does not end the loop, since exec() starts
    // afresh; the loop waits for the next change.
    QObject::connect(&center, &TestCenter::runningChanged, &loop, &QEventLoop::quit);
    // Limits the wait to a minute. If it ends the loop, the check that the centre is no longer
    // running fails.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    center.run(QStringList{test.id});
    loop.exec();
    ASSERT_FALSE(center.running());
    QCoreApplication::processEvents();
    EXPECT_EQ(list.row(0)->statusIcon()->status(), StepStatus::passed);
    // The run went through all 300 steps without the list building rows for those out of view.
    EXPECT_LT(list.built(), 20);
    // Built a few rows a turn as they come into view.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Set again on each try, because the maximum can move as rows are built and their real
        // heights replace the earlier ones.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        return list.row(299) != nullptr;
    }, 5000));
    // This row was built after the run had ended, so it takes its status from the centre and not
    // from having watched the step.
    EXPECT_EQ(list.row(299)->statusIcon()->status(), StepStatus::passed);
    // Leaves room for the rows seen at the top and those now at the bottom; scrolling to the end
    // must not build the ones between.
    EXPECT_LT(list.built(), 40);

    // A row's own delete: the list follows on the next turn.
    list.row(299)->remove();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.count() == 299; }, 5000));
    // The delete went through the binding, so the centre's own test is one step shorter, not just
    // the list.
    EXPECT_EQ(center.tests().front().steps.size(), 299u);
}
