/*
 * Drives a commands panel as a user would and compares the "run" frames that reach the app's end
 * of the link. The fixture builds the view on a live store and settings object; clicks and typing
 * go into the view, and nextRun() reads the resulting frames back in order. Because frames are
 * read by a running index, a test must fetch one after each action that sends it. The tests also
 * cover the link history, both on screen and in the settings.
 */
#include "panels/CommandListModel.h"
#include "panels/CommandsModel.h"
#include "panels/views/CommandDelegate.h"
#include "panels/views/CommandsView.h"

#include "platform/Defaults.h"
#include "support/StoreLink.h"
#include "ui/views/GlassField.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QListView>
#include <QPushButton>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct CommandsPage : test::StoreLink {
    Defaults defaults;
    std::unique_ptr<CommandsView> view;
    // Index of the next "run" frame to read. nextRun() advances it even when the wait fails, so
    // its failure message counts from 1.
    int runs = 0;

    void SetUp() override
    {
        StoreLink::SetUp();
        view = std::make_unique<CommandsView>(*store, defaults);
        view->resize(800, 700);
        view->show();
    }
    void TearDown() override
    {
        // The view was built on the store, so it goes before the base class tears the link down.
        view.reset();
        StoreLink::TearDown();
    }
    // The next "run" frame the app receives.
    JSONValue nextRun()
    {
        const auto got = peer->waitForKind("A", "run", runs++);
        EXPECT_TRUE(got) << "no run frame " << runs;
        return got ? got->msg : JSONValue();
    }
    void click(int row, bool field)
    {
        // The field and button of a row are rectangles computed by the delegate, so the click is
        // aimed at their centre in viewport coordinates, the same ones visualRect() uses.
        QListView* list = view->commandList();
        auto* delegate = static_cast<CommandDelegate*>(list->itemDelegate());
        const QModelIndex i = view->model()->commands()->index(row);
        const CommandDelegate::Rects r = delegate->rects(list->visualRect(i), i);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, (field ? r.field : r.button).center());
    }
};

JSONValue run(const QString& name, const QString& arg)
{
    return JSONValue::object({{"t", "run"}, {"name", name}, {"arg", arg}});
}

} // namespace

TEST_F(CommandsPage, EveryButtonSendsItsRunFrameExactly)
{
    EXPECT_TRUE(view->showsEmptyHint());
    EXPECT_FALSE(view->notice()->isVisible());
    const QUuid device = app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios"})"));
    // Three commands arrive but two rows are expected: "mirelto.x" is dropped while "Mirelto.y"
    // stays, so the reserved prefix is matched with case.
    deliver("A", msg(R"({"t":"commands","list":[{"name":"logout","title":"Log out","arg":true},{"name":"mirelto.x"},{"name":"Mirelto.y"}]})"),
            [&] { return view->model()->commands()->rowCount() == 2; });
    EXPECT_FALSE(view->showsEmptyHint());
    EXPECT_EQ(view->model()->commands()->command(1).name, u"Mirelto.y");

    view->reloadButton()->click();
    EXPECT_EQ(nextRun(), run("mirelto.reload", ""));
    view->devMenuButton()->click();
    EXPECT_EQ(nextRun(), run("mirelto.devMenu", ""));

    // The blanks around the link are trimmed in the frame and in the stored setting, while the
    // field keeps what was typed.
    QTest::keyClicks(view->urlField(), "  myapp://x  ");
    EXPECT_TRUE(view->openButton()->isEnabled());
    view->openButton()->click();
    EXPECT_EQ(nextRun(), run("mirelto.openURL", "myapp://x"));
    EXPECT_EQ(defaults.string("lastURL"), u"myapp://x");
    EXPECT_EQ(view->urlField()->text(), u"  myapp://x  ");
    ASSERT_EQ(view->historyButtons().size(), 1);

    // A link holding a line feed goes out with it; Return opens too.
    view->urlField()->setText("myapp://a\nb");
    QTest::keyClick(view->urlField(), Qt::Key_Return);
    EXPECT_EQ(nextRun(), run("mirelto.openURL", "myapp://a\nb"));
    // The history runs newest first, so after two links the last button holds the older one.
    view->historyButtons().back()->click();
    EXPECT_EQ(nextRun(), run("mirelto.openURL", "myapp://x"));
    EXPECT_EQ(view->urlField()->text(), u"myapp://x");

    // The argument goes out as typed, spaces and all; a command without a field sends "".
    click(0, true);
    auto* field = view->commandList()->findChild<GlassField*>();
    ASSERT_TRUE(field);
    QTest::keyClicks(field, " all devices ");
    click(0, false);
    EXPECT_EQ(nextRun(), run("logout", " all devices "));
    click(1, false);
    EXPECT_EQ(nextRun(), run("Mirelto.y", ""));

    view->urlField()->clear();
    EXPECT_FALSE(view->openButton()->isEnabled());

    store->closed(store->deviceToConn().value(device));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->notice()->isVisible(); }, 5000));
}

TEST_F(CommandsPage, NineDistinctLinksLeaveEightInTheSettings)
{
    app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios"})"));
    // Opening links 1 to 9 drops link 1: eight remain, with link 9 in front.
    for (int i = 1; i <= 9; ++i) {
        view->urlField()->setText(QStringLiteral("myapp://screen/%1").arg(i));
        view->openButton()->click();
        EXPECT_EQ(nextRun(), run("mirelto.openURL", QStringLiteral("myapp://screen/%1").arg(i)));
    }
    const QStringList stored = CommandsModel::storedHistory(defaults);
    EXPECT_EQ(stored.size(), 8);
    EXPECT_EQ(stored.front(), u"myapp://screen/9");
    EXPECT_EQ(view->historyButtons().size(), 8);
}
