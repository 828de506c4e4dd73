/*
 * Drives the row of global buttons against a real store and checks what it shows and does, then
 * checks the header and page that hold such a row. The fixture builds the row over the store it
 * inherits. A test changes the store or clicks a button, then reads the row's visible items by
 * object name, in layout order. The menu tests look actions up by their text and trigger them
 * directly, without opening the menu. The last two tests build their own widgets and compare
 * geometry, so they let the layouts settle first.
 */
#include "app/views/AuxWindows.h"
#include "app/views/GlobalActions.h"
#include "ui/views/ToolHeader.h"
#include "app/views/ToolPage.h"
#include "guide/GuideCenter.h"
#include "ui/Theme.h"
#include "ui/views/GlassCard.h"
#include "ui/views/GlassControl.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include "ShellViewTest.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace mirelto;
using mirelto::test::ShellViewTest;

namespace {

// Both apps connect to the same store but count for different modes: this one brings up pause and
// clear in frontend mode, the web one below does so in web mode.
const char* const iosApp = R"({"app":"Shop","platform":"ios","device":"iPhone 15","os":"17.2"})";
const char* const webApp = R"({"app":"Site","platform":"web","device":"Firefox","sdk":"web"})";

class GlobalActionsTest : public ShellViewTest {
protected:
    void SetUp() override
    {
        // The base goes first, since the row is built over the store it prepares. The row must
        // also be shown here: isVisible() is false for children of a hidden parent, and shown()
        // would then list nothing.
        ShellViewTest::SetUp();
        actions = std::make_unique<GlobalActions>(store, commands());
        actions->show();
    }

    // Called from SetUp(), not from a constructor, so the override of a derived fixture is
    // reached. The default leaves the session commands empty, which keeps their menu items
    // disabled.
    virtual MenuCommands commands() { return {}; }

    // Shown items, left to right.
    QStringList shown() const
    {
        QStringList out;
        // The cast is unchecked, so the row's top-level layout has to stay a QHBoxLayout. Spacers
        // and nested layouts have no widget and are skipped; a visible widget without an object
        // name would add an empty string to the list.
        QHBoxLayout* row = static_cast<QHBoxLayout*>(actions->layout());
        for (int i = 0; i < row->count(); ++i) {
            QWidget* w = row->itemAt(i)->widget();
            if (w && w->isVisible())
                out << w->objectName();
        }
        return out;
    }

    // Destroyed before the members of ShellViewTest, so the row goes before the store it refers
    // to.
    std::unique_ptr<GlobalActions> actions;
};

// Separators become "-", so one list comparison covers texts, order and grouping.
QStringList itemTexts(const QMenu& menu)
{
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Matches the whole text, including the single-character ellipsis, and gives null when nothing
// matches. The tests use the result unchecked, so a renamed menu item has to be renamed in them
// too.
QAction* item(const QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

} // namespace

TEST_F(GlobalActionsTest, WithNothingCapturedOnlyTheGuideButtonAndTheMoreMenuShow)
{
    EXPECT_EQ(shown(), QStringList({"guideButton", "more"}));
    EXPECT_EQ(actions->moreButton()->toolTip(), QStringLiteral("More"));
    EXPECT_EQ(actions->moreButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(actions->moreButton()->sizeHint(), QSize(30, 30));
    mirelto::test::screenshot(*actions, "actions-empty");
}

TEST_F(GlobalActionsTest, PauseAndClearFollowTheDevicesOfTheCurrentMode)
{
    mirelto::test::connectApp(store, webApp);
    EXPECT_EQ(shown(), QStringList({"guideButton", "more"})) << "a browser tab belongs to web mode";
    store.follow(AppMode::web);
    EXPECT_EQ(shown(), QStringList({"pause", "clear", "guideButton", "more"}));
    // The web app is still connected here, so the buttons hide because of the mode and not because
    // the store is empty.
    store.follow(AppMode::frontend);
    EXPECT_EQ(shown(), QStringList({"guideButton", "more"}));

    const QUuid conn = mirelto::test::connectApp(store, iosApp);
    EXPECT_EQ(shown(), QStringList({"pause", "clear", "guideButton", "more"}));
    store.closed(conn);
    // Makes sure the closed app is still listed; otherwise the next check would not be about a
    // disconnected device.
    ASSERT_FALSE(store.devices().empty());
    EXPECT_EQ(shown(), QStringList({"pause", "clear", "guideButton", "more"})) << "a disconnected app stays in the list";
}

TEST_F(GlobalActionsTest, PauseFlipsRecordingAndShowsItsState)
{
    mirelto::test::connectApp(store, iosApp);
    StyledButton* pause = actions->pauseButton();
    EXPECT_EQ(pause->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(pause->icon(), QStringLiteral("pause.fill"));
    EXPECT_EQ(pause->toolTip(), QStringLiteral("Pause"));
    // std::get throws when the button has another style, so this also checks the style's type.
    EXPECT_FALSE(std::get<GlassIconButtonStyle>(pause->style()).on);
    EXPECT_EQ(std::get<GlassIconButtonStyle>(pause->style()).size, 30);

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(store.paused());
    EXPECT_EQ(pause->icon(), QStringLiteral("play.fill"));
    EXPECT_EQ(pause->toolTip(), QStringLiteral("Resume"));
    EXPECT_TRUE(std::get<GlassIconButtonStyle>(pause->style()).on);
    mirelto::test::screenshot(*actions, "actions-paused");

    // The menus pause too; the button follows the store, not its own clicks.
    store.setPaused(false);
    EXPECT_EQ(pause->icon(), QStringLiteral("pause.fill"));
    EXPECT_EQ(pause->toolTip(), QStringLiteral("Pause"));
}

TEST_F(GlobalActionsTest, ClearEmptiesTheCapturedLists)
{
    const QUuid conn = mirelto::test::connectApp(store, iosApp);
    // Without a line to remove, the zero after the click would prove nothing.
    ASSERT_GT(store.logs().size(), 0) << "the connect notice is a log line";
    EXPECT_EQ(actions->clearButton()->toolTip(), QStringLiteral("Clear logs and network"));
    EXPECT_EQ(actions->clearButton()->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(actions->clearButton(), Qt::LeftButton);
    EXPECT_EQ(store.logs().size(), 0);
    EXPECT_FALSE(store.devices().empty()) << "clearing keeps the devices";
    Q_UNUSED(conn);
}

TEST_F(GlobalActionsTest, ALoadedSessionShowsItsChipAndCloses)
{
    const QString name = QStringLiteral("checkout-flow-with-a-very-long-name-recorded-on-friday-evening.mirelto");
    AppStoreTestAccess::setSession(store, SessionInfo{name, QDateTime::currentDateTime()});
    EXPECT_EQ(shown(), QStringList({"sessionChip", "pause", "clear", "guideButton", "more"})) << "pause and clear without devices";
    // The widths below mean something only once the row has its preferred size and pending layout
    // events have run.
    actions->adjustSize();
    QApplication::processEvents();
    ThemedLabel* label = actions->sessionName();
    // 0x2026 is the ellipsis: the name is cut to fit kNameWidth, and the tooltip keeps it whole.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), GlobalActions::kNameWidth);
    EXPECT_LE(label->width(), GlobalActions::kNameWidth);
    EXPECT_EQ(label->toolTip(), name);
    EXPECT_EQ(actions->sessionChip()->height(), 30);
    EXPECT_EQ(actions->closeSessionButton()->toolTip(), QStringLiteral("Close session"));
    mirelto::test::screenshot(*actions, "actions-session");

    QTest::mouseClick(actions->closeSessionButton(), Qt::LeftButton);
    EXPECT_FALSE(store.session());
    EXPECT_EQ(shown(), QStringList({"guideButton", "more"}));

    // A name that fits is shown unchanged, without an ellipsis. It also shows that the chip's
    // label takes a new name after a session was closed.
    AppStoreTestAccess::setSession(store, SessionInfo{QStringLiteral("short.mirelto"), QDateTime()});
    EXPECT_EQ(actions->sessionName()->text(), QStringLiteral("short.mirelto"));
}

TEST_F(GlobalActionsTest, ASessionErrorShowsInRedBesideTheButtons)
{
    mirelto::test::connectApp(store, iosApp);
    AppStoreTestAccess::setSessionError(store, QStringLiteral("The file is not a MirelTo session."));
    EXPECT_EQ(shown(), QStringList({"sessionError", "pause", "clear", "guideButton", "more"}));
    actions->adjustSize();
    QApplication::processEvents();
    EXPECT_EQ(actions->sessionError()->text(), QStringLiteral("The file is not a MirelTo session."));
    EXPECT_EQ(actions->sessionError()->palette().color(QPalette::WindowText), Theme::red());
    mirelto::test::screenshot(*actions, "actions-error");
    // An empty error takes the label out of the row again and leaves the other items as they were.
    AppStoreTestAccess::setSessionError(store, QString());
    EXPECT_EQ(shown(), QStringList({"pause", "clear", "guideButton", "more"}));
}

TEST_F(GlobalActionsTest, TheMoreMenuOpensTheTourAndTheAuxiliaryWindows)
{
    QMenu& menu = *actions->moreMenu();
    EXPECT_EQ(itemTexts(menu), QStringList({"Open session…", "Save session…", "-", "Tutorial",
                                            "Everything MirelTo does", "About MirelTo"}));
    // Until the session commands are given, their items cannot be chosen.
    EXPECT_FALSE(item(menu, QStringLiteral("Open session…"))->isEnabled());
    EXPECT_FALSE(item(menu, QStringLiteral("Save session…"))->isEnabled());
    for (QAction* a : menu.actions())
        EXPECT_TRUE(a->isSeparator() || !a->icon().isNull()) << a->text().toStdString();

    // The guide is shared by the whole process. It is cleared first so that only the menu item can
    // turn the tour on, and cleared again below so that later tests do not inherit it.
    GuideCenter::shared().setShowTour(false);
    item(menu, QStringLiteral("Tutorial"))->trigger();
    EXPECT_TRUE(GuideCenter::shared().showTour());
    GuideCenter::shared().setShowTour(false);

    item(menu, QStringLiteral("About MirelTo"))->trigger();
    QWidget* about = AuxWindows::window(QStringLiteral("about"));
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About MirelTo"));
    EXPECT_EQ(about->size(), QSize(680, 340));
    item(menu, QStringLiteral("About MirelTo"))->trigger();
    // Choosing the item twice gives the same window, not a second one.
    EXPECT_EQ(AuxWindows::window(QStringLiteral("about")), about);

    item(menu, QStringLiteral("Everything MirelTo does"))->trigger();
    QWidget* features = AuxWindows::window(QStringLiteral("features"));
    ASSERT_TRUE(features);
    EXPECT_NE(features, about);
    EXPECT_EQ(features->windowTitle(), QStringLiteral("Everything MirelTo does"));
    EXPECT_EQ(features->size(), QSize(1100, 800));
}

namespace {

class GlobalActionsWithSessionsTest : public GlobalActionsTest {
protected:
    MenuCommands commands() override
    {
        MenuCommands c;
        // The commands hold this fixture's address and only count their calls, so they must not
        // run after the fixture is gone.
        c.openSession = [this] { ++opened; };
        c.saveSession = [this] { ++saved; };
        return c;
    }
    int opened = 0;
    int saved = 0;
};

} // namespace

// The items run a different number of times, once and twice, so commands wired to each other's
// items would fail the test.
TEST_F(GlobalActionsWithSessionsTest, SessionItemsRunTheSessionCommands)
{
    QMenu& menu = *actions->moreMenu();
    item(menu, QStringLiteral("Open session…"))->trigger();
    item(menu, QStringLiteral("Save session…"))->trigger();
    item(menu, QStringLiteral("Save session…"))->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(saved, 2);
}

TEST_F(ShellViewTest, ThePageFrameLaysOutHeaderAndCard)
{
    // Made without a parent: the header becomes its parent, as checked below, and so deletes it. A
    // second owner would delete it twice.
    auto* global = new GlobalActions(store);
    ToolPage page(QStringLiteral("Network"), QStringLiteral("globe"), global);
    auto* content = new QLabel(QStringLiteral("small"));
    page.setContent(content);
    page.resize(900, 600);
    page.show();
    QApplication::processEvents();

    ToolHeader* header = page.header();
    EXPECT_EQ(header->geometry(), QRect(0, 2, 900, 52));
    // The card starts where the header ends, 2 + 52 = 54, and takes the rest of the page: 600 - 54
    // = 546.
    EXPECT_EQ(page.card()->geometry(), QRect(0, 54, 900, 546));
    EXPECT_EQ(content->size(), page.card()->size()) << "small content still fills the card";
    EXPECT_EQ(page.card()->radius(), 18);
    EXPECT_TRUE(page.card()->shadow());
    EXPECT_EQ(header->globalActions(), global);
    EXPECT_EQ(global->parentWidget(), header);
    EXPECT_EQ(header->actions()->count(), 0) << "a page without actions shows nothing after the toolbar";
    // QRect::right() is the last column inside, left + width - 1. With 2 pixels kept free at the
    // edge of a 900-pixel header, that is column 897.
    EXPECT_EQ(global->geometry().right(), 900 - 2 - 1) << "an empty actions slot takes no room";
    EXPECT_EQ(header->titleLabel()->font().pointSizeF(), Theme::systemFont(15, QFont::DemiBold).pointSizeF());
    mirelto::test::screenshot(page, "page-frame");
}

TEST_F(ShellViewTest, ALongTitleStaysWholeWhileTheMiddleGivesWay)
{
    const QString title = QStringLiteral("A very long page title that takes much of the header's width");
    ToolHeader header(title, QStringLiteral("globe"), new GlobalActions(store));
    auto* middle = new QLabel(QStringLiteral("a middle control with some width of its own"));
    // A plain QLabel will not shrink below its text by itself. The explicit minimum lifts that
    // limit, so the layout can take width from this label instead of the title.
    middle->setMinimumWidth(20);
    header.middle()->addWidget(middle);
    auto* trailing = new QLabel(QStringLiteral("trailing"));
    header.actions()->addWidget(trailing);
    header.resize(620, ToolHeader::kHeight);
    header.show();
    QApplication::processEvents();

    ThemedLabel* label = header.titleLabel();
    // Full preferred width and unchanged text together mean the title was neither squeezed nor
    // shortened.
    EXPECT_EQ(label->width(), label->sizeHint().width());
    EXPECT_EQ(label->text(), title);
    EXPECT_LT(middle->width(), middle->sizeHint().width());
    EXPECT_LT(label->geometry().right(), middle->geometry().left());
    EXPECT_LE(trailing->geometry().right(), header.width() - 2);
    // The title follows an 8-pixel margin, the icon and an 8-pixel gap; with an icon 20 wide it
    // would start at 36.
    EXPECT_EQ(label->geometry().left(), 8 + header.iconLabel()->width() + 8);
    mirelto::test::screenshot(header, "header-long-title");
}
