/*
 * Checks the settings window: the order of its tabs, the page behind each one, and which tab it
 * shows when opened. One stored value, under SettingsView::key in Defaults::standard(), runs
 * through the tests: a click on a tab or a link writes it, a first opening leaves it unset, and a
 * new view over the same store reads it. The fixture removes that value before a test and closes
 * the window after it, so a tab chosen in one test is not found in the store by the next.
 */
#include "account/views/AccountSettingsView.h"
#include "app/views/AuxWindows.h"
#include "app/views/SettingsButton.h"
#include "app/views/SettingsView.h"
#include "app/views/SettingsWindow.h"
#include "guide/views/GuideSettingsView.h"
#include "mcp/views/McpSettingsView.h"
#include "ui/views/AppearanceSettingsView.h"
#include "ui/views/EmptyState.h"
#include "updater/views/UpdatesSettingsView.h"

#include "ShellViewTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace mirelto;
using mirelto::test::ShellViewTest;

namespace {

class SettingsTest : public ShellViewTest {
protected:
    void SetUp() override
    {
        ShellViewTest::SetUp();
        // Without this, a tab stored by an earlier run would be shown where a test expects the
        // first opening.
        Defaults::standard().remove(QString::fromLatin1(SettingsView::key));
    }
    void TearDown() override
    {
        // Some tests never open the window, so the lookup may come back null.
        if (QWidget* w = AuxWindows::window(QStringLiteral("settings")))
            w->close();
        ShellViewTest::TearDown();
    }

    // An empty optional means no tab was ever chosen, which the tests keep apart from a stored
    // "appearance".
    static std::optional<QString> stored() { return Defaults::standard().string(QString::fromLatin1(SettingsView::key)); }
};

} // namespace

TEST_F(SettingsTest, TabsComeInTheirOrderWithTitlesAndIcons)
{
    QStringList ids, titles, icons;
    for (const SettingsView::Tab& t : SettingsView::tabs()) {
        ids << t.id;
        titles << t.title;
        icons << t.icon;
    }
    // These ids are also what is stored and what page() and tabButton() take. After a rename, an
    // old stored id counts as unknown and Appearance is shown.
    EXPECT_EQ(ids, QStringList({"appearance", "account", "mcp", "updates", "guide"}));
    EXPECT_EQ(titles, QStringList({"Appearance", "Account", "AI agents", "Updates", "Tips"}));
    EXPECT_EQ(icons, QStringList({"paintpalette", "person.crop.circle", "sparkles", "arrow.down.circle", "lightbulb"}));
}

TEST_F(SettingsTest, FirstOpenShowsAppearanceAndEveryTabHasItsPage)
{
    QWidget* window = SettingsWindow::show();
    ASSERT_TRUE(window);
    SettingsView* view = SettingsWindow::view();
    ASSERT_TRUE(view);
    EXPECT_EQ(window->size(), QSize(760, 680));
    EXPECT_EQ(view->size(), QSize(760, 680));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(view->currentTab(), QStringLiteral("appearance"));
    EXPECT_TRUE(view->tabButton(QStringLiteral("appearance"))->isChecked());
    // The cast gives null both for a missing page and for one of another class, so each of these
    // lines checks the two at once.
    EXPECT_TRUE(qobject_cast<AppearanceSettingsView*>(view->page(QStringLiteral("appearance"))));
    EXPECT_TRUE(view->page(QStringLiteral("appearance"))->isVisible());
    EXPECT_TRUE(qobject_cast<McpSettingsView*>(view->page(QStringLiteral("mcp"))));
    EXPECT_TRUE(qobject_cast<AccountSettingsView*>(view->page(QStringLiteral("account"))));
    EXPECT_TRUE(qobject_cast<UpdatesSettingsView*>(view->page(QStringLiteral("updates"))));
    EXPECT_TRUE(qobject_cast<GuideSettingsView*>(view->page(QStringLiteral("guide"))));
    EXPECT_FALSE(stored()) << "only a choice is stored";
    mirelto::test::screenshot(*window, "settings-appearance");
}

TEST_F(SettingsTest, TheChosenTabIsRememberedAcrossClosingAndRestarts)
{
    QWidget* window = SettingsWindow::show();
    SettingsView* view = SettingsWindow::view();
    QTest::mouseClick(view->tabButton(QStringLiteral("updates")), Qt::LeftButton);
    // Checked before the window closes: the click itself stores the tab, not the closing.
    EXPECT_EQ(stored(), QStringLiteral("updates"));
    EXPECT_EQ(view->currentTab(), QStringLiteral("updates"));
    EXPECT_TRUE(view->page(QStringLiteral("updates"))->isVisible());
    mirelto::test::screenshot(*window, "settings-updates");
    window->close();
    // Closing only hides the window. The pointers to it and to its view are used again below.
    EXPECT_FALSE(window->isVisible());

    // The gear reopens the same window on the last tab.
    SettingsButton gear;
    EXPECT_EQ(gear.toolTip(), QStringLiteral("Settings (Ctrl+,)"));
    EXPECT_EQ(gear.icon(), QStringLiteral("gearshape"));
    QTest::mouseClick(&gear, Qt::LeftButton);
    EXPECT_EQ(AuxWindows::window(QStringLiteral("settings")), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(view->currentTab(), QStringLiteral("updates"));

    // A restart: a new view over the same store.
    SettingsView fresh(Defaults::standard());
    EXPECT_EQ(fresh.currentTab(), QStringLiteral("updates"));
}

TEST_F(SettingsTest, ALinkOpensItsTabWhateverWasChosenLast)
{
    SettingsWindow::show();
    SettingsView* view = SettingsWindow::view();
    // Tips is chosen first, so that neither the default nor the last choice can explain the jump
    // to "mcp".
    QTest::mouseClick(view->tabButton(QStringLiteral("guide")), Qt::LeftButton);

    QPushButton link(QStringLiteral("Set up AI agents"));
    SettingsWindow::openOnClick(&link, QStringLiteral("mcp"));
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(stored(), QStringLiteral("mcp"));
    EXPECT_EQ(view->currentTab(), QStringLiteral("mcp")) << "also while the window is open";

    // The same with the window closed: the view from before has to be on the asked tab when it is
    // shown again.
    AuxWindows::window(QStringLiteral("settings"))->close();
    SettingsWindow::showTab(QStringLiteral("account"));
    EXPECT_EQ(view->currentTab(), QStringLiteral("account"));
}

TEST_F(SettingsTest, AnUnknownStoredTabShowsAppearanceAndKeepsTheValue)
{
    // No tab has this id.
    Defaults::standard().setString(QString::fromLatin1(SettingsView::key), QStringLiteral("telemetry"));
    SettingsView view(Defaults::standard());
    EXPECT_EQ(view.currentTab(), QStringLiteral("appearance"));
    EXPECT_TRUE(view.tabButton(QStringLiteral("appearance"))->isChecked());
    // The fallback is for showing only. Writing "appearance" back would lose the stored value.
    EXPECT_EQ(stored(), QStringLiteral("telemetry"));
    // The rule by itself: nothing stored gives Appearance, a known id gives itself.
    EXPECT_EQ(SettingsView::shownTab(std::nullopt), QStringLiteral("appearance"));
    EXPECT_EQ(SettingsView::shownTab(QStringLiteral("guide")), QStringLiteral("guide"));
}
