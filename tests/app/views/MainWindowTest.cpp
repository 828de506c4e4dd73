/*
 * Drives the main window with simulated keys, clicks and app messages, then checks what the
 * sidebar, router, menus and store report. Messages reach the store in two ways: over a real link
 * from a Python child process, or by direct calls to the store's hello and handle. Results that
 * arrive through the event loop are waited for with a time limit instead of being read at once.
 * The store is declared before the windows that refer to it, so it outlives them. Language, saved
 * defaults and appearance are shared by the whole process, so tests reset or restore what they
 * change.
 */
#include "app/PageRouter.h"
#include "app/SidebarModel.h"
#include "app/AppMode.h"
#include "app/views/AppMenus.h"
#include "app/views/DesktopSetup.h"
#include "app/views/MainWindow.h"
#include "app/views/ModePicker.h"
#include "app/views/PageFrame.h"
#include "app/views/RootView.h"
#include "app/views/SidebarDelegate.h"
#include "app/views/SidebarView.h"
#include "backend/BackendTool.h"
#include "e2e/views/TestsView.h"
#include "guide/views/ToolGuideFrame.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"
#include "ShellViewTest.h"
#include "support/QtWarnings.h"
#include "support/TestSupport.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/ThemedLabel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace mirelto;

namespace {

// Python's websockets client playing apps on the link.
class AppPeer {
public:
    // Only launches the process. start() returns before the interpreter runs, so call started()
    // before the first command.
    explicit AppPeer(quint16 port)
    {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        // The script's path is built from the source directory given at compile time, so the test
        // finds it from any working directory.
        process_.setArguments({QStringLiteral(MIRELTO_SOURCE_DIR "/tests/app/views/app_peer.py"), QString::number(port)});
        // The script's error output goes straight to the test's own, which leaves standard output
        // with nothing but answers for command() to read.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    // Closing standard input gives the script an end of file, its cue to finish by itself. If it
    // still runs after five seconds it is killed, and the last wait collects it so that QProcess
    // is not destroyed with a live child.
    ~AppPeer()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }
    // True says only that the interpreter was launched. Whether the script itself works shows in
    // the answer to the first command.
    bool started() { return process_.waitForStarted(10000); }
    // One command; waits for the peer's answer while the event loop runs.
    QString command(const QByteArray& json)
    {
        // The newline ends the command, so the JSON passed in must not contain a line break of its
        // own.
        process_.write(json + '\n');
        QByteArray line;
        // A blocking read would hold up this thread, and with it any window or store work waiting
        // in its event loop while the peer is talking to them.
        const bool answered = QTest::qWaitFor(
            [&] {
                // Reads only once a whole line has arrived, so half an answer is never taken for a
                // full one.
                if (process_.canReadLine())
                    line = process_.readLine().trimmed();
                // A peer that has exited ends the wait at once instead of using up the ten
                // seconds.
                return !line.isEmpty() || process_.state() != QProcess::Running;
            },
            10000);
        // The wait also succeeds when the process has died, so an empty line has to be ruled out
        // separately.
        if (answered && !line.isEmpty())
            return QString::fromUtf8(line);
        // Failure comes back as text that differs from "ok", so the caller's ASSERT_EQ prints the
        // reason.
        return QStringLiteral("no answer: ") + process_.errorString();
    }

private:
    QProcess process_;
};

// Gives each test the same starting point, since a mode or page saved by an earlier test would
// otherwise decide where the next window opens.
struct Window : ::testing::Test {
    void SetUp() override
    {
        // The expected titles and status lines below are English text, so the machine's own
        // language must not matter.
        L10n::setLanguageForTesting(QStringLiteral("en"));
        // Removes the saved mode, then the saved page of each mode, under keys such as
        // "app.page.web". The sidebar width is not reset here; the test that changes it clears it
        // itself.
        Defaults::standard().remove(QStringLiteral("app.mode"));
        for (const char* m : {"frontend", "backend", "web"})
            Defaults::standard().remove(QStringLiteral("app.page.") + QString::fromUtf8(m));
    }
};

// Finds a row by its key, or gives nullptr when the current mode has no such row. The pointer
// leads into the model's own list, so look the row up again after the model changes instead of
// keeping it.
const SidebarItem* rowOf(const SidebarModel& model, const QString& key)
{
    for (const SidebarItem& item : model.items()) {
        if (item.key == key)
            return &item;
    }
    return nullptr;
}

// Returns copies in row order, so a result can still be read after the model has moved on, but it
// does not follow later changes.
std::vector<SidebarItem> devicesOf(const SidebarModel& model)
{
    std::vector<SidebarItem> out;
    for (const SidebarItem& item : model.items()) {
        if (item.kind == SidebarItem::Kind::device)
            out.push_back(item);
    }
    return out;
}

// Looks up the title label by object name below the page now open. With no such label it gives an
// empty string, so a comparison fails instead of crashing.
QString pageTitle(const MainWindow& window)
{
    auto* label = window.root()->page()->findChild<QLabel*>(QStringLiteral("pageTitle"));
    return label ? label->text() : QString();
}

} // namespace

// Follows two apps from their connection to the sidebar. The same store holds both, and the mode
// decides which devices and counts are shown.
TEST_F(Window, AppsOnTheLinkAppearInTheSidebarOfTheirModeWithBadges)
{
    // A free port keeps this server clear of one already listening on the machine.
    const quint16 port = test::freePort();
    AppStore store(port);
    MainWindow window(store);
    window.show();
    ASSERT_TRUE(store.started()) << "showing the window runs the launch sequence";
    // Started is true as soon as the window is shown, but the listening result comes later through
    // the event loop and has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) << store.serverError().toStdString();
    SidebarView* sidebar = window.root()->sidebar();
    EXPECT_EQ(sidebar->statusText(), QStringLiteral("Listening on :%1").arg(port));
    // With no app connected yet, the router replaces the tool with the connection help.
    EXPECT_EQ(window.router().detail().kind, PageDetail::Kind::connectHelp);

    // Declared after the window and the store, so the peer is destroyed first and its links close
    // while both still exist.
    AppPeer peer(port);
    ASSERT_TRUE(peer.started()) << "/usr/bin/python3 with websockets is needed";
    // Opens two separate links. The name given here is how later commands choose which link to
    // send on.
    for (const char* name : {"ios", "web"})
        ASSERT_EQ(peer.command(QByteArray(R"({"op":"open","name":")") + name + R"("})"), QStringLiteral("ok"));
    // The mix sets the counts checked below. The iOS app sends four logs, of which two count as
    // errors ("Error" with a capital and "info" do not), and three requests. The web app sends one
    // error log, one request and one error.
    const QList<QByteArray> script = {
        R"({"op":"send","name":"ios","msg":{"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15","os":"17.4","sdk":"rn","rn":"0.74"}})",
        R"({"op":"send","name":"web","msg":{"t":"hello","app":"Dashboard","platform":"web","device":"Firefox","os":"Linux","sdk":"web","tab":"1"}})",
        R"({"op":"send","name":"ios","msg":{"t":"log","level":"error","msg":"payment failed"}})",
        R"({"op":"send","name":"ios","msg":{"t":"log","level":"error","msg":"retry failed"}})",
        R"({"op":"send","name":"ios","msg":{"t":"log","level":"Error","msg":"not counted"}})",
        R"({"op":"send","name":"ios","msg":{"t":"log","level":"info","msg":"hello"}})",
        R"({"op":"send","name":"web","msg":{"t":"log","level":"error","msg":"web failure"}})",
        R"({"op":"send","name":"ios","msg":{"t":"net.start","id":"1","method":"GET","url":"https://api.test/cart","ts":1}})",
        R"({"op":"send","name":"ios","msg":{"t":"net.start","id":"2","method":"POST","url":"https://api.test/pay","ts":2}})",
        R"({"op":"send","name":"ios","msg":{"t":"net.start","id":"3","method":"GET","url":"https://api.test/me","ts":3}})",
        R"({"op":"send","name":"web","msg":{"t":"net.start","id":"1","method":"GET","url":"https://dash.test/","ts":4}})",
        R"({"op":"send","name":"web","msg":{"t":"error","msg":"TypeError"}})",
    };
    // "ok" is the peer's word that it carried out the command. The store may not have handled the
    // message yet, hence the wait that follows.
    for (const QByteArray& line : script)
        ASSERT_EQ(peer.command(line), QStringLiteral("ok")) << line.constData();

    SidebarModel& model = *sidebar->model();
    // Frontend mode: the iOS app only, with its counts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up afresh on each pass, because the rows can be rebuilt while the loop waits.
            const SidebarItem* net = rowOf(model, QStringLiteral("tool:network"));
            const SidebarItem* errs = rowOf(model, QStringLiteral("tool:errors"));
            // The two links have no fixed order between them, so both must be seen to have
            // arrived: the web error through the store's total of 1, the iOS requests through the
            // badge of 3. The Errors badge stays empty because that one error belongs to web mode.
            return store.errors().size() == 1 && net && net->badge == QStringLiteral("3") && !errs->badge;
        },
        10000))
        << "requests " << store.requests().size() << ", errors " << store.errors().size();
    auto devices = devicesOf(model);
    // Two apps are connected, but frontend mode lists only the phone app.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].title, QStringLiteral("Shop"));
    EXPECT_EQ(devices[0].icon, QStringLiteral("iphone"));
    EXPECT_EQ(devices[0].detail, QStringLiteral("iPhone 15 · iOS 17.4"));
    EXPECT_TRUE(devices[0].connected);
    EXPECT_FALSE(devices[0].secure);
    // Two of the four iOS log lines count. The web app's error log would make it three if the
    // counts ignored the mode.
    EXPECT_EQ(rowOf(model, QStringLiteral("tool:logs"))->badge, QStringLiteral("2"));
    EXPECT_TRUE(rowOf(model, QStringLiteral("tool:logs"))->alert);
    // The connection help gives way to the tool once an app of this mode is present, without a
    // change of page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.router().detail().kind == PageDetail::Kind::tool; }, 5000));
    EXPECT_EQ(pageTitle(window), QStringLiteral("Logs"));

    test::screenshot(window, "main-frontend");
    sidebar->list()->scrollToBottom();
    test::screenshot(window, "main-devices");

    // Ctrl+3: web mode lists the browser tab with its own counts.
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    // SetUp cleared the saved pages, so web mode opens at Logs.
    EXPECT_EQ(window.router().page(), Page::web(Tool::logs));
    EXPECT_EQ(store.scope(), AppMode::web);
    EXPECT_EQ(sidebar->modePicker()->pills()->selection().toInt(), static_cast<int>(AppMode::web));
    // Frontend mode also listed exactly one device, so the count alone could pass on the old list.
    // The globe icon shows that the web list has taken its place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return devicesOf(model).size() == 1 && devicesOf(model)[0].icon == u"globe"; },
                                5000));
    devices = devicesOf(model);
    EXPECT_EQ(devices[0].title, QStringLiteral("Dashboard"));
    EXPECT_EQ(devices[0].detail, QStringLiteral("Firefox · Linux"));
    // One each for logs, requests and errors: the web app's own messages, with none of the iOS
    // app's two error logs or three requests.
    EXPECT_EQ(rowOf(model, QStringLiteral("tool:logs"))->badge, QStringLiteral("1"));
    EXPECT_EQ(rowOf(model, QStringLiteral("tool:network"))->badge, QStringLiteral("1"));
    EXPECT_EQ(rowOf(model, QStringLiteral("tool:errors"))->badge, QStringLiteral("1"));
    EXPECT_TRUE(rowOf(model, QStringLiteral("tool:vitals")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.router().detail().kind == PageDetail::Kind::tool; }, 5000));
    test::screenshot(window, "main-web");

    // Clicking the device row chooses it; clicking it again lets all devices through.
    QListView* list = sidebar->deviceList();
    int deviceRow = -1;
    // A model row and its place in items() are the same number, so the index found here can be
    // handed to the view.
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.items()[size_t(i)].kind == SidebarItem::Kind::device)
            deviceRow = i;
    }
    ASSERT_GE(deviceRow, 0);
    // The devices' list shows the same model as the tools' list, so a model index works for it
    // directly.
    const QRect rowRect = list->visualRect(model.index(deviceRow));
    ASSERT_TRUE(rowRect.isValid());
    // Item views take mouse events on their viewport, and visualRect() gives coordinates in that
    // viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect.center());
    EXPECT_EQ(store.selectedDevice(), devices[0].device);
    EXPECT_EQ(window.router().page(), Page::web(Tool::logs)) << "a device click keeps the page";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect.center());
    // No selected device stands for all devices.
    EXPECT_FALSE(store.selectedDevice());

    // Ctrl+2 and back: the backend list, then the remembered web page.
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    // With nothing saved for it, backend mode opens at HTTP.
    EXPECT_EQ(window.router().page(), Page::backend(BackendTool::http));
    EXPECT_EQ(pageTitle(window), QStringLiteral("HTTP"));
    EXPECT_TRUE(rowOf(model, QStringLiteral("backend:http"))->selected);
    test::screenshot(window, "main-backend");
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(window.router().page(), Page::web(Tool::logs));
    // The mode itself is saved by name too, so the next window can open in it.
    EXPECT_EQ(Defaults::standard().string(QStringLiteral("app.mode")), QStringLiteral("web"));
}

// The inner scope destroys the first window before the second is built, so the page found there
// must have outlived its window.
TEST_F(Window, ClickingAToolRowOpensItsPageAndTheWindowReopensThere)
{
    AppStore store(test::freePort());
    {
        MainWindow window(store);
        window.show();
        SidebarView* sidebar = window.root()->sidebar();
        SidebarModel& model = *sidebar->model();
        int rulesRow = -1;
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.items()[size_t(i)].key == u"tool:rules")
                rulesRow = i;
        }
        ASSERT_GE(rulesRow, 0);
        // Clicks the middle of the row's rectangle in viewport coordinates, as a user would, so
        // the path from the view to the router is covered too.
        QTest::mouseClick(sidebar->list()->viewport(), Qt::LeftButton, {},
                          sidebar->list()->visualRect(model.index(rulesRow)).center());
        EXPECT_EQ(window.router().page(), Page::tool(Tool::rules));
        // No app yet: the connection help under the page's own title.
        EXPECT_EQ(window.router().detail().kind, PageDetail::Kind::connectHelp);
        EXPECT_EQ(pageTitle(window), QStringLiteral("Rules"));
        test::screenshot(window, "main-help");
    }
    MainWindow again(store);
    EXPECT_EQ(again.router().page(), Page::tool(Tool::rules));
    // The tooltip names the shortcuts with Ctrl, matching the keys sent in the test above.
    EXPECT_EQ(again.root()->sidebar()->modePicker()->toolTip(),
              QStringLiteral("Switch mode: Ctrl+1 Frontend, Ctrl+2 Backend, Ctrl+3 Web"));
}

// Sets the page through the router, then looks inside the frame around it, because the page's
// content is the guide frame and not the tests view itself.
TEST_F(Window, TheTestsToolShowsTheTestsPageInFrontendAndWebModes)
{
    AppStore store(test::freePort());
    MainWindow window(store);
    window.show();
    for (const Page& page : {Page::tool(Tool::tests), Page::web(Tool::tests)}) {
        window.router().setPage(page);
        // The tool's view sits inside its guide frame.
        const auto shown = [&] {
            // The page may be missing or hold something else while it is being replaced. Either
            // case yields a null frame, so the wait goes on instead of failing.
            auto* frame = window.root()->page() ? qobject_cast<ToolGuideFrame*>(window.root()->page()->content()) : nullptr;
            return frame && qobject_cast<TestsView*>(frame->page());
        };
        ASSERT_TRUE(QTest::qWaitFor(shown, 5000))
            << (page.kind() == Page::Kind::web ? "web" : "frontend");
    }
}

// Compares the whole menu as lists, so a missing, extra or reordered item fails, and a shortcut is
// tied to its item by position.
TEST_F(Window, SessionMenuFollowsPauseAndSpeaksCtrl)
{
    AppStore store(test::freePort());
    MainWindow window(store);
    auto* session = window.menuBar()->findChild<QMenu*>(QStringLiteral("sessionMenu"));
    ASSERT_TRUE(session);
    QStringList items;
    QStringList keys;
    for (QAction* a : session->actions()) {
        // Separators have neither text nor shortcut and would put empty entries into both lists.
        if (a->isSeparator())
            continue;
        items.append(a->text());
        keys.append(a->shortcut().toString(QKeySequence::NativeText));
        // No app is connected here, yet the items are expected to be enabled.
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_EQ(items, QStringList({"Open session…", "Save session…", "Clear", "Pause", "Export network as HAR…",
                                  "Reload app"}));
    EXPECT_EQ(keys, QStringList({"Ctrl+O", "Ctrl+Shift+S", "Ctrl+K", "Ctrl+Shift+P", "Ctrl+Shift+E", "Ctrl+R"}));

    QAction* pause = session->findChild<QAction*>(QStringLiteral("pauseAction"));
    ASSERT_TRUE(pause);
    // One action serves both ways. Its text names what the next trigger will do, so it reads
    // "Resume" while the store is paused.
    pause->trigger();
    EXPECT_TRUE(store.paused());
    EXPECT_EQ(pause->text(), QStringLiteral("Resume"));
    pause->trigger();
    EXPECT_FALSE(store.paused());
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));

    // There is no way to a second main window.
    for (QAction* a : window.findChildren<QAction*>())
        EXPECT_NE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N)) << a->text().toStdString();

    // Items of features built elsewhere appear once their commands are given.
    MenuCommands commands;
    int guideOpened = 0;
    // The counter is captured by reference, so it has to outlive the window that can call this
    // command.
    commands.howThisTabWorks = [&] { ++guideOpened; };
    // Built over the same store with the command filled in. The optional item is looked for in
    // this window's menu.
    MainWindow withGuide(store, commands);
    auto* help = withGuide.menuBar()->findChild<QMenu*>(QStringLiteral("helpMenu"));
    ASSERT_TRUE(help);
    QAction* guide = nullptr;
    for (QAction* a : help->actions()) {
        if (a->text() == u"How This Tab Works")
            guide = a;
    }
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl+/"));
    // Triggering the action shows that it is wired to the given command, not merely listed;
    // exactly one call is expected.
    guide->trigger();
    EXPECT_EQ(guideOpened, 1);
}

// A new text scale takes effect in two steps: the window's font at once, the rebuilt columns later
// through the event loop.
TEST_F(Window, AppearanceChangesRebuildTheColumnsAndScaleTheBaseFont)
{
    AppStore store(test::freePort());
    MainWindow window(store);
    window.show();
    // A QPointer becomes null when its widget is deleted, so it can be compared below without
    // reading a dangling pointer, and it shows when the old sidebar is gone.
    QPointer<SidebarView> before = window.root()->sidebar();
    AppearanceSettings& appearance = AppearanceSettings::shared();
    // The settings object is shared by the whole process, so the scale is kept here and put back
    // at the end for the tests that follow.
    const double scale = appearance.textScale();
    appearance.setTextScale(1.25);
    // 16.25 is a base size of 13 points times 1.25.
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), 16.25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.root()->sidebar() != before.data(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return before.isNull(); }, 10000)) << "the old sidebar is gone";
    appearance.setTextScale(scale);
}

// The window is not shown, so the launch sequence does not run and the footer stays at "Starting"
// until the test reports a state by hand.
TEST_F(Window, FooterShowsTheLinkState)
{
    AppStore store(test::freePort());
    MainWindow window(store);
    SidebarView* sidebar = window.root()->sidebar();
    EXPECT_EQ(sidebar->statusText(), QStringLiteral("Starting"));
    store.serverStatus(false, QStringLiteral("The address is already in use"));
    EXPECT_EQ(sidebar->statusText(), QStringLiteral("The address is already in use"));
    // The good state replaces the earlier error text with the port.
    store.serverStatus(true, QString());
    EXPECT_EQ(sidebar->statusText(), QStringLiteral("Listening on :%1").arg(store.port()));
    EXPECT_EQ(SidebarView::version(), QStringLiteral("0.4")) << "no version set for the application";
}

// Measures the laid-out widgets against font metrics, once in English and once in Russian, because
// the width of the titles depends on the language.
TEST_F(Window, SidebarFitsThePillsAndAFiveDigitPortOnOneLine)
{
    for (const char* language : {"en", "ru"}) {
        // Set before the store and the window are built, so that their texts are created in this
        // language.
        L10n::setLanguageForTesting(QString::fromLatin1(language));
        AppStore store(test::freePort());
        // A shorter port number would make the status line shorter and the check weaker.
        ASSERT_GE(store.port(), 10000) << "a five-digit port";
        MainWindow window(store);
        window.show();
        // Reports the link as listening by hand, so the longest normal status text is in place
        // without waiting for the server.
        store.serverStatus(true, QString());
        QCoreApplication::processEvents();
        // Widths are read next, so the pending layout has to be carried out first; otherwise they
        // could be stale.
        window.layout()->activate();
        SidebarView* sidebar = window.root()->sidebar();

        // Every pill keeps its whole title with room on both sides.
        SegmentedPills* pills = sidebar->modePicker()->pills();
        // The row of pills must leave at least 28 pixels of the sidebar's first width free.
        EXPECT_LE(pills->width(), SidebarView::defaultWidth - 28) << language;
        for (int i = 0; i < 3; ++i) {
            QAbstractButton* pill = pills->button(i);
            // Has to be the font the pills draw with, or the measured width says nothing about the
            // real title.
            const QFontMetricsF fm(Theme::systemFont(11, QFont::DemiBold));
            // Ten pixels over the text's width leave about five on either side: a title 50 wide
            // needs a pill of at least 60.
            EXPECT_GE(pill->width(), fm.horizontalAdvance(pill->text()) + 10) << language << " " << i;
        }

        ThemedLabel* status = sidebar->statusLabel();
        const QFontMetrics fm(status->font());
        EXPECT_EQ(status->text(), sidebar->statusText());
        // A second line would need two line spacings: with a spacing of 15, a height of 30 or more
        // would mean the text had wrapped.
        EXPECT_LT(status->height(), 2 * fm.lineSpacing()) << language;
        // text() holds the full status, so a label narrower than that text would have to cut it
        // when painting.
        EXPECT_GE(status->contentsRect().width(), fm.horizontalAdvance(status->text())) << language << " elided";
        EXPECT_TRUE(status->toolTip().isEmpty());

        // What cannot fit stays on one line too, whole in the tooltip.
        const QString error = QStringLiteral("The address 127.0.0.1:65535 is already in use by another program");
        // This message is far too long for the sidebar, so the label must shorten what it shows
        // without growing taller.
        store.serverStatus(false, error);
        EXPECT_LT(status->height(), 2 * fm.lineSpacing());
        EXPECT_EQ(status->toolTip(), error);
        store.serverStatus(true, QString());
        // The tooltip exists only while text is cut, so it must go once the short status is back.
        EXPECT_TRUE(status->toolTip().isEmpty());
    }
}

// Produces a screenshot in the light theme. The inner scope ends the window before the earlier
// theme is put back.
TEST_F(Window, KeepsARenderInALightPaletteForReview)
{
    AppStore store(test::freePort());
    AppearanceSettings& appearance = AppearanceSettings::shared();
    const QString theme = appearance.theme();
    // Set before the window exists, so its widgets are built in the light palette from the start.
    appearance.setTheme(QStringLiteral("daylight"));
    {
        MainWindow window(store);
        window.show();
        QUuid conn = QUuid::createUuid();
        // Calls the store directly, with a made-up connection id in place of a link. The same id
        // ties the error that follows to this app.
        store.hello(conn, *JSONValue::parseUtf8(R"({"app":"Shop","platform":"android","device":"Pixel 8","os":"14"})").value,
                    false);
        store.handle(conn, *JSONValue::parseUtf8(R"({"t":"error","msg":"x"})").value, false);
        SidebarModel& model = *window.root()->sidebar()->model();
        // The badge may be filled in later through the event loop, so the screenshot waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(model, QStringLiteral("tool:errors"))->badge.has_value(); }, 10000));
        window.root()->sidebar()->list()->scrollToBottom();
        test::screenshot(window, "main-light");
    }
    appearance.setTheme(theme);
}

// Starting the interface as main() does prints no Qt warning: the window is
// shown and painted through its backing store, the link starts and the
// connection help with its cards appears.
TEST_F(Window, StartsWithoutAnyQtWarning)
{
    // Created first, so that warnings from building the store, the desktop setup and the window
    // are all collected.
    test::QtWarnings warnings;
    AppStore store(test::freePort());
    DesktopSetup::apply();
    {
        MainWindow window(store);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Waits for either outcome, so a server that fails to start is reported at once with its
        // error instead of after ten seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.serverOK() || !store.serverError().isEmpty(); }, 10000));
        EXPECT_TRUE(store.serverOK()) << store.serverError().toStdString();
        // Leaves a moment for painting and late events, whose warnings would otherwise come after
        // the check.
        QTest::qWait(100);
        EXPECT_FALSE(window.screen()->grabWindow(window.winId()).isNull());
    }
    // Checked after the window's scope has ended, so warnings from tearing it down count as well.
    // Joining the messages makes a failure print them all.
    EXPECT_EQ(warnings.messages().join(u'\n').toStdString(), "");
}

// Thirty apps at the smallest window size: the list scrolls with a visible
// bar, and the last device can be brought into view and chosen.
TEST_F(Window, ThirtyDevicesAreReachableAtTheMinimumWindowSize)
{
    AppStore store(test::freePort());
    MainWindow window(store);
    window.resize(window.minimumSize());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Pins the smallest size, since how many rows fit, and so what the test proves, depends on it.
    EXPECT_EQ(window.size(), QSize(960, 560));
    std::vector<QUuid> ids;
    for (int i = 1; i <= 30; ++i) {
        const QUuid conn = QUuid::createUuid();
        // arg() replaces every %1 at once, so the seventh app becomes "App 7" with "key-7" on a
        // "Pixel 7".
        const QByteArray hello = QStringLiteral(R"({"app":"App %1","key":"key-%1","platform":"android","device":"Pixel %1","os":"14"})")
                                     .arg(i)
                                     .toUtf8();
        store.hello(conn, *JSONValue::parseUtf8(hello).value, true);
    }
    SidebarView* sidebar = window.root()->sidebar();
    SidebarModel& model = *sidebar->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return devicesOf(model).size() == 30; }, 5000));
    QListView* list = sidebar->deviceList();
    // Lets the view lay out its thirty rows, because the scroll bar's range is read right after.
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->verticalScrollBar()->isVisible()) << "a scroll bar shows there is more";
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);

    int last = -1;
    // Keeps overwriting the index, so it ends at the bottom device row.
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.items()[size_t(row)].kind == SidebarItem::Kind::device)
            last = row;
    }
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // Must be read after scrolling: the rectangle is relative to the viewport and moves with the
    // scroll position.
    const QRect shown = list->visualRect(model.index(last));
    EXPECT_TRUE(list->viewport()->rect().contains(shown)) << "the last device is wholly in view at the end";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shown.center());
    EXPECT_EQ(store.selectedDevice(), model.items()[size_t(last)].device) << "and can be chosen";
    // Apps were added in order from 1 to 30, so the bottom row has to be the last one added.
    EXPECT_EQ(model.items()[size_t(last)].title, QStringLiteral("App 30"));
}

// The sidebar widens by dragging its edge, within its bounds, and opens with
// the width it was left at; a long device name cut at the first width fits
// then, and its tooltip always holds it whole.
TEST_F(Window, TheSidebarWidensByItsEdgeAndRemembersTheWidth)
{
    const QString key = QString::fromLatin1(SidebarView::widthKey);
    // SetUp leaves this key alone, so a width saved earlier has to be removed before the first
    // width can be checked.
    Defaults::standard().remove(key);
    AppStore store(test::freePort());
    const QString name = QStringLiteral("Checkout Experiments Build");
    store.hello(QUuid::createUuid(),
                *JSONValue::parseUtf8(QStringLiteral(R"({"app":"%1","platform":"ios","device":"iPhone 15 Pro Max","os":"17.4","sdk":"rn","rn":"0.74"})")
                                          .arg(name)
                                          .toUtf8())
                     .value,
                true);
    // Captured by reference in the lambda below and filled in once the first window lists the
    // device. Until then it is -1 and titleFits must not be called.
    int row = -1;
    // Compares the name's drawn width with what the row leaves after its fixed parts, which add up
    // to 65 pixels: a row 280 wide leaves 215 for the title.
    auto titleFits = [&](SidebarView* sidebar) {
        QCoreApplication::processEvents();
        const QRect r = sidebar->deviceList()->visualRect(sidebar->model()->index(row));
        const QFontMetricsF fm(Theme::systemFont(12.5, QFont::DemiBold));
        // Icon, gaps, the dot and the paddings take 9 + 20 + 10 + 10 + 7 + 9.
        return fm.horizontalAdvance(name) <= r.width() - 65;
    };
    {
        MainWindow window(store);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SidebarView* sidebar = window.root()->sidebar();
        EXPECT_EQ(sidebar->width(), SidebarView::defaultWidth);
        for (int i = 0; i < sidebar->model()->rowCount(); ++i) {
            if (sidebar->model()->items()[size_t(i)].kind == SidebarItem::Kind::device)
                row = i;
        }
        ASSERT_GE(row, 0);
        const QString tip = sidebar->model()->index(row).data(Qt::ToolTipRole).toString();
        // The tooltip has three lines: the full name, the row's detail text, then the system and
        // React Native versions.
        EXPECT_EQ(tip, name + QStringLiteral("\niPhone 15 Pro Max · iOS 17.4\niOS 17.4, RN 0.74"));
        EXPECT_FALSE(titleFits(sidebar)) << "cut at the first width";

        QWidget* grip = sidebar->widthGrip();
        // The grip is a child of the sidebar, so its geometry and the sidebar's rect share one
        // coordinate system.
        EXPECT_EQ(grip->geometry().right(), sidebar->rect().right()) << "on the right edge";
        const QPoint at = grip->rect().center();
        // A full press, move and release, with positions in the grip's own coordinates; 120 pixels
        // to the right should add exactly 120 to the width.
        QTest::mousePress(grip, Qt::LeftButton, {}, at);
        QTest::mouseMove(grip, at + QPoint(120, 0));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, at + QPoint(120, 0));
        EXPECT_EQ(sidebar->width(), SidebarView::defaultWidth + 120);
        // The drag saves the width as well as applying it.
        EXPECT_EQ(Defaults::standard().number(key), SidebarView::defaultWidth + 120);
        EXPECT_TRUE(titleFits(sidebar)) << "whole once widened";

        // Pulls far beyond both bounds. The second drag starts at the maximum and stops at the
        // first width, which is therefore also the smallest.
        for (int pull : {1000, -1000}) {
            const QPoint g = grip->rect().center();
            QTest::mousePress(grip, Qt::LeftButton, {}, g);
            QTest::mouseMove(grip, g + QPoint(pull, 0));
            QTest::mouseRelease(grip, Qt::LeftButton, {}, g + QPoint(pull, 0));
            EXPECT_EQ(sidebar->width(), pull > 0 ? SidebarView::maxWidth : SidebarView::defaultWidth) << pull;
        }
        // The next window opens at 300, so this call has to save the width as well as set it.
        sidebar->setSidebarWidth(300, true);
    }
    {
        MainWindow window(store);
        window.show();
        EXPECT_EQ(window.root()->sidebar()->width(), 300) << "remembered";
        // A double click on the edge goes back to the first width.
        QWidget* grip = window.root()->sidebar()->widthGrip();
        QTest::mouseDClick(grip, Qt::LeftButton, {}, grip->rect().center());
        EXPECT_EQ(window.root()->sidebar()->width(), SidebarView::defaultWidth);
    }
    // Far above the maximum, and too large for a 32-bit int, so it also covers a saved number that
    // could not be used as a width at all.
    Defaults::standard().setNumber(key, 1e12);
    MainWindow damaged(store);
    EXPECT_EQ(damaged.root()->sidebar()->width(), SidebarView::maxWidth) << "a damaged value is kept in bounds";
    // Cleans up by hand, since SetUp would leave the huge width for the next test.
    Defaults::standard().remove(key);
}

// Tab brings the focus from the mode pills into the sidebar at the open
// page's row; the arrows pass over captions, Return and Space open a tool's
// page, and the devices' list is reached only when it holds a device.
TEST_F(Window, TheSidebarIsReachedAndUsedByKeyboard)
{
    AppStore store(test::freePort());
    MainWindow window(store);
    window.show();
    window.activateWindow();
    // Keyboard focus only works in the active window, so hasFocus() would stay false without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.router().setPage(Page::tool(Tool::network));
    SidebarView* sidebar = window.root()->sidebar();
    SidebarModel& model = *sidebar->model();
    QListView* list = sidebar->list();
    // Starts at the mode picker and presses Tab until the target has the focus, eight times at
    // most, so an unreachable list gives false instead of an endless loop. Each press goes to
    // whichever widget has the focus at that moment.
    const auto tabInto = [&](QWidget* target) {
        sidebar->modePicker()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 8 && !target->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return target->hasFocus();
    };
    // Needs a valid index: row -1, when nothing is current, would turn into a huge position.
    const auto keyOf = [&](const QModelIndex& index) { return model.items()[size_t(index.row())].key; };
    // Handles pending events after the key, so that a change of page has settled before it is
    // checked.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(list, key);
        QCoreApplication::processEvents();
    };

    ASSERT_TRUE(tabInto(list)) << "Tab reaches the tools";
    EXPECT_EQ(keyOf(list->currentIndex()), u"tool:network") << "at the open page's row";
    press(Qt::Key_Down);
    EXPECT_EQ(keyOf(list->currentIndex()), u"tool:websocket");
    // The current row and the open page are separate: arrows move the first, and only Return or
    // Space changes the second.
    EXPECT_EQ(window.router().page(), Page::tool(Tool::network)) << "moving alone opens nothing";
    press(Qt::Key_Return);
    EXPECT_EQ(window.router().page(), Page::tool(Tool::websocket));
    // Up from the first tool stays there: the caption above is no stop.
    press(Qt::Key_Home);
    // Remembered so that pressing Up can be shown to leave the current row where it is.
    const QString first = keyOf(list->currentIndex());
    EXPECT_EQ(model.items()[size_t(list->currentIndex().row())].kind, SidebarItem::Kind::tool) << first.toStdString();
    press(Qt::Key_Up);
    EXPECT_EQ(keyOf(list->currentIndex()), first);
    test::screenshot(window, "sidebar-keyboard-focus");

    // The backend's tools, with Space.
    window.router().switchMode(AppMode::backend);
    QCoreApplication::processEvents();
    ASSERT_TRUE(tabInto(list));
    QString reached;
    // Steps down until the GraphQL row is current, within eight tries. The key is read again after
    // each press so that the loop ends as soon as the row is reached.
    for (int i = 0; i < 8 && reached != u"backend:graphql"; ++i) {
        reached = keyOf(list->currentIndex());
        if (reached != u"backend:graphql")
            press(Qt::Key_Down);
        reached = keyOf(list->currentIndex());
    }
    ASSERT_EQ(reached, u"backend:graphql");
    press(Qt::Key_Space);
    EXPECT_EQ(window.router().page(), Page::backend(BackendTool::graphql));

    // The devices' list: passed over while it only says there are none.
    window.router().switchMode(AppMode::frontend);
    QCoreApplication::processEvents();
    QListView* devices = sidebar->deviceList();
    // Without a device the list must not be a stop for Tab.
    EXPECT_EQ(devices->focusPolicy(), Qt::NoFocus);
    const QUuid app = test::connectApp(store, R"({"app":"Shop","platform":"ios","device":"iPhone 15","os":"17.4"})");
    // The policy changes once the device is listed. TabFocus lets the keyboard in, while a click
    // does not take the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return devices->focusPolicy() == Qt::TabFocus; }, 5000));
    ASSERT_TRUE(tabInto(devices));
    EXPECT_EQ(model.items()[size_t(devices->currentIndex().row())].kind, SidebarItem::Kind::device);
    // Return toggles the choice as a click does, so the test compares with the state before it.
    const std::optional<QUuid> before = store.selectedDevice();
    QTest::keyClick(devices, Qt::Key_Return);
    EXPECT_NE(store.selectedDevice(), before) << "Return picks the device as a click does";
    (void)app;
}
