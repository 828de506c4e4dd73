/*
 * Drives real top-level windows with simulated mouse and key events and checks how they open, take
 * focus, move, zoom and close. Auxiliary windows are looked up by a string id and survive closing,
 * so later steps meet the same objects again. The focus rules are installed for the application,
 * before the widgets they act on are made. Activation, maximizing and pop-ups depend on the window
 * system, so tests wait for these before they go on.
 */
#include "app/views/AuxWindows.h"
#include "app/views/FocusRingSuppressor.h"
#include "app/views/MainWindow.h"
#include "app/views/SettingsWindow.h"
#include "app/views/WindowDragArea.h"

#include "ShellViewTest.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using namespace mirelto;
using mirelto::test::ShellViewTest;

namespace {

// Both children can take the keyboard focus, so finding no focus in the window later really shows
// that it was given up. The widget has no parent yet; whoever calls this has to place it.
QWidget* plainContent()
{
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    column->addWidget(new QLineEdit);
    column->addWidget(new QPushButton(QStringLiteral("OK")));
    return w;
}

} // namespace

TEST_F(ShellViewTest, AnAuxiliaryWindowIsMadeOnceAndComesBackAfterClosing)
{
    int made = 0;
    // Counts its calls, which tells a window that was built again from one that was only shown
    // again.
    auto content = [&made] {
        ++made;
        return plainContent();
    };
    QWidget* first = AuxWindows::show(QStringLiteral("test.one"), QStringLiteral("One"), QSize(680, 340), content);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(680, 340));
    EXPECT_EQ(first->minimumSize(), first->maximumSize()) << "not resizable";
    EXPECT_EQ(first->windowTitle(), QStringLiteral("One"));
    // Qt ends the application when the last window with this attribute closes; an auxiliary window
    // must not count as one.
    EXPECT_FALSE(first->testAttribute(Qt::WA_QuitOnClose));
    // The available area leaves out panels and docks. Halving odd sizes can shift a centre by a
    // pixel in each direction, hence a tolerance of 2 for both together.
    const QPoint offCentre =
        first->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << "centred when first shown";
    // No control keeps the keyboard focus once the window is up; activation
    // comes from the platform at its own pace, so wait for it first.
    (void)QTest::qWaitForWindowActive(first, 2000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first->focusWidget(); }, 10000));

    // The same id with another title and size: the id alone decides which window is meant.
    QWidget* again = AuxWindows::show(QStringLiteral("test.one"), QStringLiteral("Other"), QSize(10, 10), content);
    EXPECT_EQ(again, first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("One")) << "an existing window keeps its title and size";
    EXPECT_EQ(first->size(), QSize(680, 340));

    first->move(40, 50);
    // Read back instead of assuming (40, 50), as the window manager may place the window a little
    // differently.
    const QPoint moved = first->pos();
    first->close();
    EXPECT_FALSE(first->isVisible());
    // Closing only hides the window; it stays registered under its id with its content.
    EXPECT_EQ(AuxWindows::window(QStringLiteral("test.one")), first);
    AuxWindows::show(QStringLiteral("test.one"), QStringLiteral("One"), QSize(680, 340), content);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), moved) << "at its last position";
    EXPECT_EQ(made, 1);

    QWidget* second = AuxWindows::show(QStringLiteral("test.two"), QStringLiteral("Two"), QSize(500, 300), content);
    EXPECT_NE(second, first);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(AuxWindows::window(QStringLiteral("nothing")), nullptr);
    mirelto::test::screenshot(*AuxWindows::showAbout(), "about");
}

TEST_F(ShellViewTest, DragAreasMoveTheWindowAndADoubleClickZoomsIt)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* strip = new QWidget;
    strip->setFixedHeight(40);
    // The button is a child of the strip but in no layout, so it sits in the top left corner and
    // leaves the middle of the strip free.
    auto* button = new QPushButton(QStringLiteral("Take"), strip);
    column->addWidget(strip);
    column->addStretch(1);
    WindowDragArea* area = WindowDragArea::attach(strip);
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy moves(area, &WindowDragArea::moveStarted);
    QSignalSpy zooms(area, &WindowDragArea::zoomed);
    // Half way down the 40 pixel strip and well to the right of the button, so the press lands on
    // the strip itself.
    const QPoint empty(300, 20);
    QTest::mousePress(strip, Qt::LeftButton, {}, empty);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, empty);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(zooms.count(), 0);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(moves.count(), 1) << "a press a control takes moves nothing";
    // Only the left button drags; the count has to stay at 1.
    QTest::mousePress(strip, Qt::RightButton, {}, empty);
    EXPECT_EQ(moves.count(), 1);

    QTest::mouseDClick(strip, Qt::LeftButton, {}, empty);
    EXPECT_EQ(zooms.count(), 1);
    QTRY_VERIFY(window.isMaximized());
    // The third click of a triple click is a press: a drag, not a zoom.
    QTest::mousePress(strip, Qt::LeftButton, {}, empty);
    EXPECT_EQ(zooms.count(), 1);
    // One more than before the double click, so the double click itself started no drag and the
    // single press after it did.
    EXPECT_EQ(moves.count(), 2);
    QTest::mouseDClick(strip, Qt::LeftButton, {}, empty);
    QTRY_VERIFY(!window.isMaximized());
}

TEST_F(ShellViewTest, FocusRulesLetOnlyTheKeyboardFocusControlsButLeaveTextFields)
{
    FocusRingSuppressor::install();
    ASSERT_TRUE(FocusRingSuppressor::installed());

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Go"));
    auto* check = new QCheckBox(QStringLiteral("On"));
    auto* picker = new QComboBox;
    picker->addItems({QStringLiteral("a"), QStringLiteral("b")});
    // An editable combo box is typed into, so it is expected among the text fields below and not
    // with the plain picker.
    auto* editable = new QComboBox;
    editable->setEditable(true);
    auto* slider = new QSlider(Qt::Horizontal);
    auto* tabs = new QTabBar;
    tabs->addTab(QStringLiteral("One"));
    auto* field = new QLineEdit;
    auto* text = new QPlainTextEdit;
    // Stands for a widget of the application's own that asked for click focus; the rules must
    // leave its policy alone.
    auto* custom = new QWidget;
    custom->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* w : std::initializer_list<QWidget*>{button, check, picker, editable, slider, tabs, field, text, custom})
        column->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Tab reaches the controls; a click gives them no focus (and no ring).
    for (QWidget* w : std::initializer_list<QWidget*>{button, check, picker, slider, tabs})
        EXPECT_EQ(w->focusPolicy(), Qt::TabFocus) << w->metaObject()->className();
    // Focus policies are sets of bits, so only the click bit is compared: StrongFocus is 11 and
    // contains ClickFocus, which is 2, while TabFocus is 1 and doesn't.
    for (QWidget* w : std::initializer_list<QWidget*>{editable, field, text, custom})
        EXPECT_EQ(w->focusPolicy() & Qt::ClickFocus, Qt::ClickFocus) << w->metaObject()->className();
    // The field holds the focus first, so a button that took it on the click would show in both
    // checks.
    field->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->hasFocus());
    EXPECT_TRUE(field->hasFocus());

    // Controls added later are cleaned too, and one that takes no focus keeps it so.
    auto* later = new QPushButton(QStringLiteral("Later"));
    auto* never = new QPushButton(QStringLiteral("Never"));
    never->setFocusPolicy(Qt::NoFocus);
    column->addWidget(later);
    column->addWidget(never);
    later->show();
    never->show();
    EXPECT_EQ(later->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(never->focusPolicy(), Qt::NoFocus);

    // On activation a text field keeps the focus, anything else gives it up.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // The window is already active and no real activation would follow, so the event is sent by
    // hand. The short wait after it gives work put off to the event loop a turn before the focus
    // is checked.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    QTest::qWait(1);
    EXPECT_EQ(window.focusWidget(), field);

    custom->setFocus();
    ASSERT_EQ(window.focusWidget(), custom);
    QApplication::sendEvent(&window, &activate);
    QTest::qWait(1);
    EXPECT_FALSE(custom->hasFocus());
    // hasFocus() is also false in a window that isn't active, so the focus widget the window
    // remembers is checked as well.
    EXPECT_NE(window.focusWidget(), custom);
}

// Tab passes over a scroll area to the controls in it, and shows the one it
// reaches.
TEST_F(ShellViewTest, TabReachesTheControlsOfAScrollAreaAndScrollsToThem)
{
    FocusRingSuppressor::install();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* area = new QScrollArea;
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    // Puts the button about 1200 pixels down in an area 200 high, so it can't be in view unless
    // the area scrolls.
    inner->addSpacing(1200);
    auto* deep = new QPushButton(QStringLiteral("Deep"));
    inner->addWidget(deep);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFixedHeight(200);
    column->addWidget(before);
    column->addWidget(area);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(area->focusPolicy(), Qt::ClickFocus) << "a click still lets the keys scroll it";

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), deep) << "the area itself is no stop";
    // The button's rectangle is mapped into the viewport's coordinates and must lie in it
    // completely. Without scrolling its top would be near 1200, far outside a height of at most
    // 200.
    const QRect shown = area->viewport()->rect();
    EXPECT_TRUE(shown.contains(QRect(deep->mapTo(area->viewport(), QPoint(0, 0)), deep->size())))
        << "the control reached is in view";
}

// The settings window and the auxiliary windows close like Linux windows, by
// Escape and Ctrl+W; Ctrl+Q quits from any of them.
TEST_F(ShellViewTest, EscapeAndCtrlWCloseAuxiliaryWindowsAndCtrlQQuitsFromAnyOfThem)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Functions instead of widgets, because each key closes the window and the next round has to
    // show it again: three windows with two keys make six rounds.
    const std::vector<std::function<QWidget*()>> windows{&SettingsWindow::show, &AuxWindows::showAbout,
                                                         &AuxWindows::showFeatures};
    for (const auto& open : windows) {
        for (const Key& k : {Key{Qt::Key_Escape, Qt::NoModifier}, Key{Qt::Key_W, Qt::ControlModifier}}) {
            QWidget* w = open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            QTest::keyClick(w, k.key, k.modifiers);
            EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString() << " " << k.key;
        }
    }

    // A control that uses Escape itself keeps it: an open pop-up list closes
    // first, the window stays.
    QWidget* about = AuxWindows::showAbout();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    // Added only for this check. The About window is kept after closing, so the picker is deleted
    // below or it would still be there the next time.
    auto* picker = new QComboBox(about);
    picker->addItems({QStringLiteral("a"), QStringLiteral("b")});
    picker->show();
    picker->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 10000));
    // The key goes to the pop-up, which is a window of its own and gets the keyboard while it is
    // open.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    EXPECT_TRUE(about->isVisible());
    delete picker;
    about->close();

    int quits = 0;
    MenuCommands commands;
    // Counts instead of quitting, which would end the test run. The command is given to the main
    // window alone, yet the shortcut has to reach it from the settings window too.
    commands.quit = [&quits] { ++quits; };
    AppStore store(test::freePort());
    MainWindow main(store, commands);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QWidget* settings = SettingsWindow::show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1) << "from the settings window";
    settings->close();
    // A window shortcut fires only in the active window, so the main window has to be active again
    // before the key is sent.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 2) << "from the main window";

}
