// Every sheet and dialog by keyboard alone: Tab and Shift+Tab reach each of
// its controls once in reading order, Escape and Ctrl+W cancel it, Ctrl+Q
// quits as it does without a sheet.

#include "account/Account.h"
#include "account/ShareItem.h"
#include "account/views/ShareComposeSheet.h"
#include "account/views/SharesSheet.h"
#include "api/ApiClient.h"
#include "api/ApiRequest.h"
#include "api/views/ApiCurlSheet.h"
#include "api/views/ApiEnvironmentsSheet.h"
#include "api/views/ApiRenameDialog.h"
#include "api/views/ApiRunSheet.h"
#include "app/views/AppMenus.h"
#include "app/views/DesktopSetup.h"
#include "backend/DBWorkspace.h"
#include "backend/views/DBConnectionSheet.h"
#include "backend/views/NameSheet.h"
#include "guide/GuideCenter.h"
#include "guide/views/TourSheet.h"
#include "localisation/L10n.h"
#include "network/NetRule.h"
#include "network/RequestActions.h"
#include "network/views/BreakpointSheet.h"
#include "network/views/ComposeSheet.h"
#include "network/views/RuleEditorSheet.h"
#include "network/views/ShareImageSheet.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "updater/Updater.h"
#include "updater/views/UpdateSheets.h"
#include "utilities/views/ModelsSheet.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace mirelto;

namespace {

// What a user operates: buttons, fields, pickers, sliders, tab strips and
// lists. Scroll bars are reached through what they scroll.
bool isControl(const QWidget* w)
{
    // QScrollBar is a QAbstractSlider, so it must be turned away before the slider cast below
    // would accept it.
    if (qobject_cast<const QScrollBar*>(w))
        return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QAbstractItemView*>(w);
}

// Names a widget for failure messages: its class, then the first of object name, button text and
// accessible name that is not empty. A plain button reading Save comes out as QPushButton "Save".
std::string name(const QWidget* w)
{
    if (!w)
        return "nothing";
    std::string out = w->metaObject()->className();
    QString label = w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && label.isEmpty())
        label = b->text();
    if (label.isEmpty())
        label = w->accessibleName();
    if (!label.isEmpty())
        out += " \"" + label.toStdString() + "\"";
    return out;
}

// The controls a user can operate now, with what stands inside another
// control (a combo box's line edit, a spin box's field) left to it.
QList<QWidget*> controlsOf(QDialog& sheet)
{
    QList<QWidget*> out;
    for (QWidget* w : sheet.findChildren<QWidget*>()) {
        // Visible to the sheet, not on the screen: a control on a hidden page drops out, whether
        // or not the sheet itself is shown.
        if (!isControl(w) || !w->isVisibleTo(&sheet) || !w->isEnabled())
            continue;
        bool inner = false;
        // Climbs from the widget to the sheet. A control inside another control is dropped, unless
        // the outer one hands it the focus as its proxy. Inside a combo box everything is dropped,
        // proxy or not.
        for (QWidget* p = w->parentWidget(); p && p != &sheet; p = p->parentWidget())
            inner = inner || (isControl(p) && p->focusProxy() != w) || qobject_cast<QComboBox*>(p);
        if (!inner)
            out.append(w);
    }
    return out;
}

// The widget that stands for a focus owner among the controls: itself, or
// the control whose focus proxy it is (a code editor's text view).
QWidget* ownerOf(QWidget* focus, const QList<QWidget*>& controls)
{
    if (!focus)
        return nullptr;
    for (QWidget* c : controls) {
        // The last test covers focus that lands on a part of a control, such as the field within a
        // spin box.
        if (c == focus || c->focusProxy() == focus || c->isAncestorOf(focus))
            return c;
    }
    // Focus outside all the controls is given back as it is, so that the walk lists it and the Tab
    // test can report a stop that is no control.
    return focus;
}

// Presses the key from no focus round the sheet until the focus comes back
// to its first stop, and gives the stops in order.
QList<QWidget*> walk(QDialog& sheet, bool forward, const QList<QWidget*>& controls)
{
    // A sheet may open with the focus somewhere in the middle. Cleared, the first Tab goes to the
    // start of the chain and the first Shift+Tab to its end.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QList<QWidget*> stops;
    QWidget* first = nullptr;
    // The bound ends a walk that circles among later stops and never meets the first again.
    for (int i = 0; i < 200; ++i) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : &sheet;
        // A field that keeps Tab for indenting is left with Ctrl+Tab.
        auto* text = qobject_cast<QPlainTextEdit*>(from);
        // Only a writable text field that does not pass Tab on would take the key as text. A
        // read-only one is left with plain Tab.
        const bool indents = text && !text->tabChangesFocus() && !text->isReadOnly();
        Qt::KeyboardModifiers modifiers = forward ? Qt::NoModifier : Qt::ShiftModifier;
        if (indents)
            modifiers |= Qt::ControlModifier;
        // Qt reports Shift+Tab as Key_Backtab with Shift held, not as Key_Tab.
        QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab, modifiers);
        QWidget* now = ownerOf(QApplication::focusWidget(), controls);
        // Ends when the focus is lost, is back at the first stop, or did not move. With controls
        // A, B and C the stops are A, B, C, and the fourth key finds A again. A later stop met
        // twice is listed twice, which the count in the Tab test catches.
        if (!now || now == first || (!stops.isEmpty() && now == stops.back()))
            break;
        if (!first)
            first = now;
        stops.append(now);
    }
    return stops;
}

// A control's place in reading order: its row, then from the side a line
// starts at.
QPoint placeOf(const QDialog& sheet, const QWidget* w)
{
    // Controls sit in different parents, so their positions compare only in the sheet's own
    // coordinates.
    const QPoint topLeft = w->mapTo(&sheet, QPoint(0, 0));
    // Right to left, x is measured from the right edge: in a sheet 400 wide, a control at 300 and
    // 80 wide gets 400 - 380 = 20.
    const int x = sheet.isRightToLeft() ? sheet.width() - (topLeft.x() + w->width()) : topLeft.x();
    return {x, topLeft.y()};
}

// Whether `after` comes later than `before` when reading: lower down, or on
// the same line further along. Controls side by side in one row share it.
bool readsAfter(const QDialog& sheet, const QWidget* before, const QWidget* after)
{
    const QPoint a = placeOf(sheet, before);
    const QPoint b = placeOf(sheet, after);
    const int aBottom = a.y() + before->height();
    const int bBottom = b.y() + after->height();
    // Two controls share a row when their heights overlap at all; edges that only touch do not
    // count. With one from y 10 to 40, another starting at 38 is in its row and is judged by x,
    // while one starting at 40 is below it and reads after.
    const bool sameRow = b.y() < aBottom && a.y() < bBottom;
    return sameRow ? b.x() > a.x() : b.y() >= aBottom;
}

// One row of sheets(). A row that stops after make is ready at once and closes on Escape. Since
// cancels comes last, the Breakpoint row has to spell out ready in order to set it.
struct SheetCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    // What the sheet waits for before its keys work (the request card draws its picture first).
    std::function<bool(QDialog&)> ready = [](QDialog&) { return true; };
    // A held request waits for its answer: nothing but an answer closes its sheet.
    bool cancels = true;
};

// Owns the stores and services the sheets are made with. A sheet must be gone before the fixture
// is, so the tests hold their sheets in local variables.
class SheetKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language comes before apply(): the right-to-left tests likewise set it first and
        // expect the layout direction to follow once apply() has run.
        L10n::setLanguageForTesting(QStringLiteral("en"));
        DesktopSetup::apply();
    }

    // A finished request for the request card. It starts at the current time, so it differs from
    // run to run.
    NetEntry entry() const
    {
        NetEntry e;
        e.id = QStringLiteral("d:1");
        e.url = QStringLiteral("https://api.shop.example.com/v1/checkout");
        e.started = QDateTime::currentDateTime();
        e.status = 200;
        e.durationMs = 84;
        return e;
    }

    // The table both tests over all sheets go through; a new sheet is covered by adding a row. The
    // lambdas run after this function has returned, so they copy the local rules and the hit, and
    // reach the fixture's members through this. Each call of make builds a new sheet, because a
    // closed one cannot serve for the next key.
    std::vector<SheetCase> sheets()
    {
        NetRule mock;
        mock.action = NetRule::Action::mock;
        NetRule breakpoint;
        breakpoint.action = NetRule::Action::breakpoint;
        BreakHit hit;
        hit.url = QStringLiteral("https://api.shop.example.com/v1/checkout");
        hit.requestHeaders = QStringLiteral("Accept: */*");
        return {
            {"New connection", [this] { return std::make_unique<DBConnectionSheet>(workspace, DBConnection{}); }},
            {"New connection, SQLite",
             [this] {
                 DBConnection c;
                 c.kind = DBKind::sqlite;
                 return std::make_unique<DBConnectionSheet>(workspace, c);
             }},
            {"Name", [] { return std::make_unique<NameSheet>(QStringLiteral("Save query"), nullptr); }},
            {"Rule editor, mock", [this, mock] { return std::make_unique<RuleEditorSheet>(store, mock, false, guide, nullptr); }},
            {"Rule editor, breakpoint",
             [this, breakpoint] { return std::make_unique<RuleEditorSheet>(store, breakpoint, true, guide, nullptr); }},
            {"Breakpoint", [this, hit] { return std::make_unique<BreakpointSheet>(store, hit); },
             [](QDialog&) { return true; }, false},
            {"Edit and repeat",
             [this] {
                 return std::make_unique<ComposeSheet>(
                     store, ComposeDraft{QUuid::createUuid(), QUuid(), QStringLiteral("GET"),
                                         QStringLiteral("https://api.test/x"), QStringLiteral("Accept: */*"), QString()});
             }},
            {"Request card", [this] { return std::make_unique<ShareImageSheet>(store, entry()); },
             [](QDialog& d) { return !static_cast<ShareImageSheet&>(d).image().isNull(); }},
            {"Shares", [this] { return std::make_unique<SharesSheet>(store, account); }},
            {"Share",
             [this] {
                 return std::make_unique<ShareComposeSheet>(
                     ShareDraft{QUuid::createUuid(), ShareItem(ApiRequest::make("Login", "POST", "https://api.x.test/login"))},
                     account);
             }},
            {"Environments", [this] { return std::make_unique<ApiEnvironmentsSheet>(api, account); }},
            {"Import cURL", [this] { return std::make_unique<ApiCurlSheet>(api); }},
            {"Collection run", [this] { return std::make_unique<ApiRunSheet>(api); }},
            {"Rename", [] { return std::make_unique<ApiRenameDialog>(true, QStringLiteral("Shop")); }},
            {"Update", [this] { return std::make_unique<UpdateSheet>(updater); }},
            {"What's new", [this] { return std::make_unique<WhatsNewSheet>(updater); }},
            {"Models", [this] { return std::make_unique<ModelsSheet>(QStringLiteral(R"({"id": 1, "name": "a"})"), defaults, nullptr); }},
            {"Tour", [this] { return std::make_unique<TourSheet>(guide, defaults, [](Tool) {}, [](const QString&) {}); }},
        };
    }

    // Shows the sheet and waits until it is the active window, as QApplication::focusWidget() is
    // null while no window of the application is active. Returns false if either wait times out,
    // and the caller then stops its test.
    static bool open(QDialog& sheet)
    {
        sheet.show();
        if (!QTest::qWaitForWindowExposed(&sheet))
            return false;
        QApplication::setActiveWindow(&sheet);
        return QTest::qWaitForWindowActive(&sheet);
    }

    // Members are made from the top down, and updater takes defaults, so it has to stay below it.
    Defaults defaults;
    AppStore store{test::freePort()};
    GuideCenter guide;
    DBWorkspace workspace;
    Account account;
    ApiClient api;
    Updater updater{defaults, QStringLiteral("2.3.0")};
};

TEST_F(SheetKeyboard, TabAndShiftTabReachEveryControlOnceInReadingOrder)
{
    for (const SheetCase& c : sheets()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> sheet = c.make();
        // Reading order is judged by geometry, so the sheet gets the size it asks for, but no less
        // than its minimum: a hint of 400x300 with a minimum of 480x200 gives 480x300.
        sheet->resize(sheet->sizeHint().expandedTo(sheet->minimumSize()));
        ASSERT_TRUE(open(*sheet));
        // Taken once the sheet is open and laid out. Both walks use this one list, so a control
        // that only becomes enabled during a walk would be reported as a stop that is no control.
        const QList<QWidget*> controls = controlsOf(*sheet);
        ASSERT_FALSE(controls.isEmpty());

        const QList<QWidget*> forward = walk(*sheet, true, controls);
        std::string order;
        // Built before the checks, so that every failure below prints the whole order.
        for (QWidget* stop : forward)
            order += "\n  " + name(stop);
        SCOPED_TRACE("Tab order:" + order);
        // A count of 0 is a control Tab never reaches, 2 one it visits twice before the round is
        // complete.
        for (QWidget* control : controls)
            EXPECT_EQ(forward.count(control), 1) << name(control) << " is not reached once by Tab";
        for (QWidget* stop : forward)
            EXPECT_TRUE(controls.contains(stop)) << name(stop) << " is a stop but no control";
        // Only neighbouring stops are compared, so a failure names the one step that goes
        // backwards.
        for (qsizetype i = 1; i < forward.size(); ++i)
            EXPECT_TRUE(readsAfter(*sheet, forward[i - 1], forward[i]))
                << name(forward[i]) << " comes after " << name(forward[i - 1]);

        // Shift+Tab goes the same way back.
        QList<QWidget*> backward = walk(*sheet, false, controls);
        // The backward walk starts at the last control: C, B, A, which turned round must equal A,
        // B, C.
        std::reverse(backward.begin(), backward.end());
        EXPECT_TRUE(backward == forward) << "Shift+Tab takes another way";
    }
}

TEST_F(SheetKeyboard, EscapeAndCtrlWCancelEverySheetAndCtrlQQuitsFromIt)
{
    // The application's menus, whose quit command a sheet would shut out.
    QMainWindow main;
    int quits = 0;
    MenuCommands commands;
    // Counts instead of quitting, which would end the test process.
    commands.quit = [&] { ++quits; };
    AppMenus::build(*main.menuBar(), store, commands, &main);
    main.show();

    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const SheetCase& c : sheets()) {
        SCOPED_TRACE(c.name);
        // A new sheet for each key, as the first key has closed the one before.
        for (const Key& k : {Key{Qt::Key_Escape, Qt::NoModifier}, Key{Qt::Key_W, Qt::ControlModifier}}) {
            std::unique_ptr<QDialog> sheet = c.make();
            ASSERT_TRUE(open(*sheet));
            // Most rows are ready at once and do not wait. The long limit is for the request card,
            // which must have its picture.
            ASSERT_TRUE(QTest::qWaitFor([&] { return c.ready(*sheet); }, 60000));
            // From the first control, a text field as often as not.
            const QList<QWidget*> controls = controlsOf(*sheet);
            ASSERT_FALSE(controls.isEmpty());
            // The key goes to the focused control first, which could keep it for itself. That is
            // the case to check, more than a key sent straight to the sheet.
            controls.front()->setFocus(Qt::TabFocusReason);
            // Set up before the key, so that it sees a rejection sent during the key press.
            QSignalSpy rejected(sheet.get(), &QDialog::rejected);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.get(), k.key, k.modifiers);
            const std::string keys = QKeySequence(k.key | k.modifiers).toString().toStdString();
            if (c.cancels) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }, 5000)) << keys << " leaves it open";
                // QDialog emits rejected() for a cancel and not for an accept. Exactly one also
                // rules out a sheet that cancels twice.
                EXPECT_EQ(rejected.count(), 1) << "cancelled, not confirmed";
            } else {
                // There is nothing to wait for when a sheet should stay open, so the event loop
                // gets one short turn before the check.
                QTest::qWait(1);
                EXPECT_TRUE(sheet->isVisible()) << keys << " closed a sheet that waits for an answer";
            }
        }

        // Ctrl+Q is tried on every row, also on the breakpoint sheet that Escape does not close.
        std::unique_ptr<QDialog> sheet = c.make();
        ASSERT_TRUE(open(*sheet));
        const QList<QWidget*> controls = controlsOf(*sheet);
        controls.front()->setFocus(Qt::TabFocusReason);
        // The count runs on over all the sheets, so each is measured against its value just before
        // the key.
        const int before = quits;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.get(), Qt::Key_Q,
                        Qt::ControlModifier);
        EXPECT_EQ(quits, before + 1) << "Ctrl+Q quits";
    }
}

// Header boxes pass Tab on; code and body editors keep it for indenting and
// pass the focus on with Ctrl+Tab and Ctrl+Shift+Tab, as their tooltip says.
TEST_F(SheetKeyboard, OnlyCodeAndBodyEditorsKeepTab)
{
    // A mock rule is used because the test needs both a headers and a body editor in one sheet.
    NetRule mock;
    mock.action = NetRule::Action::mock;
    RuleEditorSheet sheet(store, mock, false, guide, nullptr);
    ASSERT_TRUE(open(sheet));
    CodeEditor* headers = sheet.headersEditor();
    CodeEditor* body = sheet.bodyEditor();
    // The tip belongs only to the editor that keeps Tab; on the headers it would describe keys
    // that do not act so.
    EXPECT_TRUE(headers->toolTip().isEmpty());
    EXPECT_EQ(body->toolTip(), CodeEditor::indentTip());
    EXPECT_TRUE(body->toolTip().contains(u"Ctrl+Tab"));

    // The focus and the keys go to the text view inside the editor, since that is the widget that
    // holds the cursor.
    headers->textView()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(headers->textView(), Qt::Key_Tab);
    // This also fixes the order: the body comes directly after the headers.
    EXPECT_EQ(QApplication::focusWidget(), body->textView()) << "Tab leaves the headers";
    EXPECT_FALSE(headers->text().contains(u'\t'));
    QTest::keyClick(body->textView(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), headers->textView()) << "Shift+Tab comes back";

    body->textView()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(body->textView(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), body->textView()) << "Tab indents the body";
    EXPECT_TRUE(body->text().contains(u'\t'));
    QTest::keyClick(body->textView(), Qt::Key_Tab, Qt::ControlModifier);
    // Which control follows the body is left open. It only has to be another one in the same
    // sheet, and one that lets plain Shift+Tab lead back.
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, body->textView());
    EXPECT_TRUE(sheet.isAncestorOf(next));
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), body->textView());
    QTest::keyClick(body->textView(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), headers->textView()) << "Ctrl+Shift+Tab goes back";
    // Ctrl+Tab and Ctrl+Shift+Tab were pressed in the body too, and must move the focus without
    // leaving a tab character behind.
    EXPECT_EQ(body->text().count(u'\t'), 1) << "only the one Tab was typed";
}

} // namespace
