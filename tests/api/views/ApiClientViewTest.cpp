// The API client window, offscreen, over a real store: the toolbar and its
// menus, the content rule, Postman files made by postman-collection and
// picked through a scripted chooser, the sheets and whole-window renders.

#include "account/Account.h"
#include "account/AccountRecords.h"
#include "account/views/ApiSharesButton.h"
#include "api/ApiClient.h"
#include "api/views/ApiClientView.h"
#include "api/views/ApiCurlSheet.h"
#include "api/views/ApiEnvironmentsSheet.h"
#include "api/views/ApiRequestEditor.h"
#include "api/views/ApiResponseView.h"
#include "api/views/ApiSidebar.h"
#include "api/views/ApiRunSheet.h"
#include "backend/views/BackendEmpty.h"
#include "platform/Defaults.h"
#include "platform/FilePanels.h"
#include "platform/KeychainStore.h"
#include "support/HttpTestServer.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassControl.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/NoticeList.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/WrappedText.h"
#include "ui/views/ViewFixture.h"

#include "api/ApiStoreSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Stands in for the system's file dialogs, so that no test waits for a person. A test fills the
// fields before it triggers an action: an empty list of chosen files or an empty save path plays a
// cancelled dialog, and revealed paths are only recorded for later comparison.
struct ScriptedPanels : FilePanels {
    QStringList chosen;
    QString savePath;
    QStringList revealed;
    QStringList open(const Open& request) override
    {
        // Checked on each open request, whichever test causes it: the dialog must let several
        // files be picked and must name the file types it offers.
        EXPECT_TRUE(request.multiple);
        EXPECT_FALSE(request.filters.isEmpty());
        return chosen;
    }
    QString save(const Save&) override { return savePath; }
    void reveal(const QString& path) override { revealed.append(path); }
};

// Holds one store and at most one window over it. A test that needs saved data, settings or a
// keyring of its own prepares them first and calls open() after that, because the store is made
// there if it does not exist yet.
class ApiClientViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The folder and the timeout setting outlive a single test, so both are cleared before a
        // client can read them.
        QDir(ApiClient::folder()).removeRecursively();
        Defaults::standard().remove(QStringLiteral("api.timeout"));
        FilePanels::setShared(panels);
    }
    void TearDown() override
    {
        // The window was built on a reference to the client, so it has to go first.
        window.reset();
        client.reset();
        for (const char* key : {"api.timeout", "api.redirects", "api.ssl"})
            Defaults::standard().remove(QString::fromLatin1(key));
        // The fixture owns these panels, and nothing may reach them through the shared slot once
        // the test is over.
        FilePanels::setShared(nullptr);
        ViewTest::TearDown();
    }
    // Makes the client on the first call and keeps it on later ones; the window is new each time.
    // A reference returned by an earlier call is dead after the next.
    ApiClientView& open(QSize size = {960, 560})
    {
        if (!client)
            client = readyClient();
        // The new window is built before the assignment destroys the old one, so for a moment two
        // windows follow the same client.
        window = std::make_unique<ApiClientView>(*client, account);
        window->resize(size);
        window->show();
        return *window;
    }
    // Lists a menu as a user would read it: a separator becomes "-" and a checked item gets a
    // mark, as in "Follow redirects ✓". Some tests call it only for its side effect and drop the
    // list.
    QStringList titles(QMenu* menu)
    {
        // The menu never pops up here, so the signal is sent by hand to let its items catch up
        // with the store.
        Q_EMIT menu->aboutToShow();
        QStringList out;
        for (QAction* a : menu->actions())
            out.append(a->isSeparator() ? QString("-") : a->text() + (a->isChecked() ? " ✓" : ""));
        return out;
    }
    // Finds an item by its exact text among the items as they stand; it does not refresh the menu,
    // so call titles() first when the state has changed. A missing item records a failure and
    // gives null, which does not end the test by itself.
    QAction* action(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // window goes before the client and the account it refers to.
    Account account;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<ApiClientView> window;
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
};

TEST_F(ApiClientViewTest, NewRequestOnAnEmptyStoreOpensTheEditor)
{
    ApiClientView& view = open();
    ASSERT_FALSE(view.editor());
    ASSERT_TRUE(view.empty()->isVisible());
    EXPECT_EQ(view.empty()->state()->titleLabel()->text(), "Test your API");
    EXPECT_EQ(view.empty()->buttonRow()->findChildren<StyledButton*>().size(), 3);
    // Shortcuts fire only in the active window, so the window is made active before the key is
    // sent.
    QApplication::setActiveWindow(&view);
    QTest::keyClick(&view, Qt::Key_T, Qt::ControlModifier);
    // One key press on an empty store has to make both the collection and the request in it.
    ASSERT_EQ(client->collections().size(), 1u);
    EXPECT_EQ(client->collections()[0].name, "My requests");
    ASSERT_EQ(client->collections()[0].requests.size(), 1u);
    EXPECT_EQ(client->collections()[0].requests[0].method, "GET");
    ASSERT_TRUE(view.editor());
    EXPECT_EQ(view.editor()->requestId(), client->collections()[0].requests[0].id);
    EXPECT_TRUE(view.editor()->isVisible());

    // Store changes within the request keep the editor; another id makes a new one.
    ApiRequestEditor* first = view.editor();
    // A copy that keeps its id, so the update changes the request the editor already shows.
    ApiRequest r = client->collections()[0].requests[0];
    r.name = "renamed";
    client->update(r);
    EXPECT_EQ(view.editor(), first);
    // The store takes an id that names no request and keeps it as the selection; it is the window
    // that falls back to the empty page.
    client->setSelected(QStringLiteral("no such id"));
    EXPECT_FALSE(view.editor());
    EXPECT_TRUE(view.empty()->isVisible());
    EXPECT_EQ(client->selected(), "no such id");
}

// Ctrl+Return is the Send button's shortcut for the whole window, not only
// for the editor's fields.
TEST_F(ApiClientViewTest, CtrlReturnSendsWhereverTheFocusIs)
{
    ApiClientView& view = open();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(view.editor());
    const QString id = view.editor()->requestId();
    ApiRequest r = *client->request(id);
    // No server is needed, because the test asks only whether a send starts, not how it ends.
    r.setURL(QStringLiteral("http://127.0.0.1:%1/x").arg(test::closedPort()));
    client->update(r);

    auto* filter = view.sidebar()->findChild<QLineEdit*>();
    ASSERT_TRUE(filter);
    // The null entry stands for the case where no widget has the focus.
    const std::vector<std::pair<const char*, QWidget*>> places{
        {"the sidebar's field", filter}, {"a toolbar button", view.newRequestButton()}, {"nothing", nullptr}};
    for (const auto& [where, widget] : places) {
        SCOPED_TRACE(where);
        // The send of the round before must be over; otherwise its id would still be in the
        // sending set and the check below would pass without a new send.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client->sending().contains(id); }, 20000));
        if (widget)
            widget->setFocus(Qt::TabFocusReason);
        else if (QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
        // With no focused widget the key goes to the window itself.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &view;
        QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
        // Read right after the key with no wait, so the send must be registered within the key's
        // own handling.
        EXPECT_TRUE(client->sending().contains(id)) << "no send";
    }
}

// The page shows both notices of a start whole, the set-aside file's new
// name included, at the page's widths; the keyring's own error is behind
// Details, and a click on a notice removes them.
TEST_F(ApiClientViewTest, ThePageShowsEveryNoticeWhole)
{
    const QString error = QStringLiteral("Failed to execute child process \u201cdbus-launch\u201d (No such file or directory)");
    auto keyring = std::make_shared<MemoryKeychain>();
    keyring->setFailure(error);
    // The failing keyring has to be in place before the client is made, since the notices tested
    // here come from its start.
    KeychainStore::setBackend(keyring);
    QDir().mkpath(ApiClient::folder());
    {
        // The JSON breaks off after the colon, so it cannot be parsed. The inner block closes the
        // file, which puts the bytes on disk before the client reads them.
        QFile bad(ApiClient::folder() + QStringLiteral("/workspace.json"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("{\"collections\": ");
    }
    client = readyClient();
    // The order is relied on below: notice 0 is about the set-aside file, notice 1 about the
    // keyring.
    ASSERT_EQ(client->notices().size(), 2u) << client->notice().toStdString();
    EXPECT_TRUE(client->notices()[0].text.contains(QStringLiteral("workspace.json.unreadable-")));
    EXPECT_FALSE(client->notices()[1].text.contains(error)) << "the system's error is no part of the text";
    EXPECT_EQ(client->notices()[1].detail, error);

    for (const QSize size : {QSize(1030, 840), QSize(720, 460)}) {
        for (const char* theme : {"midnight", "daylight"}) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(size.width()));
            settings->setTheme(QString::fromLatin1(theme));
            // Only the window is new in each round. The client made above stays, so the same two
            // notices are laid out at both sizes and in both themes.
            ApiClientView& view = open(size);
            // Lets pending layout work finish before anything is measured.
            QCoreApplication::processEvents();
            NoticeList* list = view.noticeLabel();
            ASSERT_TRUE(list->isVisible());
            for (int i = 0; i < 2; ++i) {
                WrappedText* text = list->textView(i);
                ASSERT_TRUE(text);
                // A copy that can be changed, because remove() edits the string in place.
                QString whole = text->text();
                // Spaces are left out on both sides because a line break may swallow one: "set
                // aside" wrapped into "set" and "aside" joins to "setaside", which must still
                // count as complete.
                EXPECT_EQ(text->shownLines().join(QString()).remove(u' '), whole.remove(u' ')) << "every character is shown";
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every line has its room";
                // The text's rectangle in the window's coordinates; all of it must lie inside, so
                // a line cut off at an edge fails.
                const QRect inView(text->mapTo(&view, QPoint()), text->size());
                EXPECT_TRUE(view.rect().contains(inView)) << "the page holds it";
                EXPECT_GE(text->width(), view.width() / 2) << "it takes the page's width, not a gap in the toolbar";
            }
            QAbstractButton* details = list->detailsButton(1);
            ASSERT_TRUE(details);
            EXPECT_TRUE(list->detailLabel(1)->isHidden());
            screenshot(view, QStringLiteral("api-notices-%1-%2").arg(size.width()).arg(QString::fromLatin1(theme)));
            // Each new window starts with the details closed, so this click opens them in every
            // round.
            details->click();
            EXPECT_FALSE(list->detailLabel(1)->isHidden());
            EXPECT_EQ(list->detailLabel(1)->text(), error);
            screenshot(view, QStringLiteral("api-notices-details-%1-%2").arg(size.width()).arg(QString::fromLatin1(theme)));
        }
    }
    // After the loops this is the last window opened. One click on the first notice's text must
    // clear both notices.
    QTest::mouseClick(window->noticeLabel()->textView(0), Qt::LeftButton);
    EXPECT_TRUE(client->notice().isEmpty());
    EXPECT_FALSE(window->noticeLabel()->isVisible());
    window.reset();
    client.reset();
    // The keyring backend is shared by the whole process, so a working one replaces the failing
    // one for the tests that follow, once nothing here uses it.
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
}

TEST_F(ApiClientViewTest, PostmanFilesThroughTheChooser)
{
    QString why;
    const QString modules = npmModules(&why);
    // Missing Node modules fail this test; they do not skip it.
    ASSERT_FALSE(modules.isEmpty()) << why.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A script run by Node writes the files into the temporary folder, so the import is tried on
    // what the Postman library itself produces.
    const ProcessResult made = test::run(nodeProgram(),
                                         {MIRELTO_SOURCE_DIR "/tests/api/postman_peer.js", modules, "build", dir.path()},
                                         60000);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    ApiClientView& view = open();
    // A marker that shows whether an import touched the notice. The list of chosen files is still
    // empty, so the first trigger below is a cancel.
    client->setNotice("earlier");

    // Cancelled: the notice stays.
    view.importMenu()->actions()[1]->trigger();
    EXPECT_EQ(client->notice(), "earlier");
    EXPECT_TRUE(view.noticeLabel()->isVisible());

    // An empty collection first: only the first item may select.
    panels->chosen = {dir.filePath("empty.postman_collection.json"), dir.filePath("made.postman_collection.json"),
                      dir.filePath("made.postman_environment.json"), dir.filePath("second.postman_environment.json")};
    view.importMenu()->actions()[1]->trigger();
    ASSERT_EQ(client->collections().size(), 2u);
    EXPECT_EQ(client->collections()[0].name, "Nothing yet");
    // The first collection has no request to select, and the second one, which has some, must not
    // take its place.
    EXPECT_FALSE(client->selected());
    EXPECT_FALSE(view.editor());
    ASSERT_EQ(client->environments().size(), 2u);
    EXPECT_EQ(client->activeEnvironment(), client->environments()[0].id) << "the first environment becomes active";
    // An import that succeeds also clears the notice left from before.
    EXPECT_TRUE(client->notice().isEmpty());
    EXPECT_FALSE(view.noticeLabel()->isVisible());
    EXPECT_EQ(view.environmentButton()->text(), "Made environment");
    EXPECT_TRUE(view.environmentPlate()->isOn());

    // Files that are not Postman: nothing imported, and the notice says so.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        // The file is closed when the lambda returns, so its bytes are on disk before the path is
        // used.
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // Well-formed JSON with a key "values" that holds a number, padded by 50 << 20 = 52,428,800
    // bytes, so neither the key's name nor the sheer size may get it imported.
    QByteArray big = "{\"values\": 7, \"pad\": \"";
    big.append(QByteArray(50 << 20, 'x'));
    big.append("\"}");
    // Six picks fail in different ways: broken JSON, a list at the top, binary bytes, the big
    // file, a folder and a path that does not exist. The binary one passes its length of 8, since
    // the text would otherwise end at the zero byte after four.
    panels->chosen = {write("bad.json", "{not json"), write("list.json", "[1, 2]"),
                      write("blob.json", QByteArray("\x89PNG\0\1\2\xff", 8)), write("big.json", big), dir.path(),
                      dir.filePath("missing.json")};
    view.importMenu()->actions()[1]->trigger();
    // The whole batch gives this one notice, not one for each file.
    EXPECT_EQ(client->notice(), "Nothing to import: expected a Postman collection or environment (JSON)");
    EXPECT_TRUE(view.noticeLabel()->isVisible());
    EXPECT_EQ(view.noticeLabel()->text(), client->notice());
    QTest::mouseClick(view.noticeLabel(), Qt::LeftButton);
    EXPECT_TRUE(client->notice().isEmpty());
    EXPECT_FALSE(view.noticeLabel()->isVisible());

    // A collection with requests selects its first one.
    panels->chosen = {dir.filePath("made.postman_collection.json")};
    view.importMenu()->actions()[1]->trigger();
    ASSERT_TRUE(client->selected());
    // The imported collection is looked for at the end of the list, behind those of the first
    // import.
    EXPECT_EQ(client->selected(), client->collections().back().requests[0].id);
    EXPECT_TRUE(view.editor());
}

TEST_F(ApiClientViewTest, EnvironmentMenuFollowsTheActiveEnvironment)
{
    ApiEnvironment dev = ApiEnvironment::make("Dev");
    ApiEnvironment prod = ApiEnvironment::make("Prod");
    // The active id "gone" matches neither environment. It is written before open(), so the client
    // meets it on loading.
    writeWorkspace({{}, {dev, prod}, QStringLiteral("gone")});
    ApiClientView& view = open();
    EXPECT_EQ(view.environmentButton()->text(), "No environment");
    EXPECT_FALSE(view.environmentPlate()->isOn());
    EXPECT_EQ(titles(view.environmentMenu()), (QStringList {"No environment", "-", "Dev", "Prod", "-", "Manage environments…"}));
    for (QAction* a : view.environmentMenu()->actions())
        EXPECT_TRUE(a->icon().isNull()) << "no checkmark when the active id names nothing: " << a->text().toStdString();
    action(view.environmentMenu(), "Prod")->trigger();
    EXPECT_EQ(client->activeEnvironment(), prod.id);
    EXPECT_EQ(view.environmentButton()->text(), "Prod");
    EXPECT_TRUE(view.environmentPlate()->isOn());
    // Called only to refresh the marks, which this menu shows as icons and not as checked items.
    titles(view.environmentMenu());
    EXPECT_FALSE(action(view.environmentMenu(), "Prod")->icon().isNull());
    EXPECT_TRUE(action(view.environmentMenu(), "Dev")->icon().isNull());
    action(view.environmentMenu(), "No environment")->trigger();
    EXPECT_FALSE(client->activeEnvironment());
    titles(view.environmentMenu());
    EXPECT_FALSE(action(view.environmentMenu(), "No environment")->icon().isNull());

    action(view.environmentMenu(), "Manage environments…")->trigger();
    ASSERT_TRUE(view.environmentsSheet());
    EXPECT_TRUE(view.environmentsSheet()->isVisible());
    EXPECT_EQ(view.environmentsSheet()->selection(), dev.id) << "no active one: the first";
    view.environmentsSheet()->doneButton()->click();
    // The closed sheet is deleted through a posted event. Delivering the deferred deletes here
    // makes the accessor null before the next line asks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view.environmentsSheet());
    // The toolbar has its own button for the same sheet, besides the menu item.
    view.environmentsButton()->click();
    EXPECT_TRUE(view.environmentsSheet());
}

TEST_F(ApiClientViewTest, SettingsMenu)
{
    // Stored before open() makes the client. As 45 is not on offer, no choice may look selected.
    Defaults::standard().setNumber(QStringLiteral("api.timeout"), 45);
    ApiClientView& view = open();
    QMenu* settings = view.settingsMenu();
    EXPECT_EQ(titles(settings), (QStringList {"Follow redirects ✓", "Verify SSL certificates ✓", "Timeout", "-",
                                              "Show saved files"}));
    QMenu* timeout = action(settings, "Timeout")->menu();
    ASSERT_TRUE(timeout);
    QStringList choices;
    for (QAction* a : timeout->actions()) {
        choices.append(a->text());
        EXPECT_FALSE(a->isChecked()) << "45 is none of the choices";
    }
    EXPECT_EQ(choices, (QStringList {"5 s", "10 s", "30 s", "60 s", "120 s", "300 s"}));
    // Index 3 is "60 s"; the pick must reach both the client and the stored settings.
    timeout->actions()[3]->trigger();
    EXPECT_EQ(client->timeout(), 60);
    EXPECT_EQ(Defaults::standard().number(QStringLiteral("api.timeout")), 60);
    titles(settings);
    // Looked up again after the refresh, so the check does not depend on the old submenu still
    // being there.
    timeout = action(settings, "Timeout")->menu();
    EXPECT_TRUE(timeout->actions()[3]->isChecked());
    EXPECT_FALSE(timeout->actions()[2]->isChecked());

    // Both switches are on when nothing is stored, as the titles above show, so one trigger turns
    // each off.
    action(settings, "Follow redirects")->trigger();
    EXPECT_FALSE(client->followRedirects());
    action(settings, "Verify SSL certificates")->trigger();
    EXPECT_FALSE(client->verifySSL());
    EXPECT_EQ(Defaults::standard().boolean(QStringLiteral("api.ssl")), false);

    client->newCollection(QStringLiteral("kept"));
    action(settings, "Show saved files")->trigger();
    EXPECT_EQ(panels->revealed, QStringList {ApiClient::folder()});
    client->flush();
    EXPECT_TRUE(readFile(apiPath("workspace.json")).contains("kept")) << "saved at once, not after the delay";
}

TEST_F(ApiClientViewTest, ATimeoutThatIsNotANumberShowsAsThirty)
{
    // Text where a number belongs: the menu must mark "30 s", the choice at index 2, and not leave
    // all of them unmarked.
    Defaults::standard().setString(QStringLiteral("api.timeout"), QStringLiteral("soon"));
    ApiClientView& view = open();
    titles(view.settingsMenu());
    QMenu* timeout = action(view.settingsMenu(), "Timeout")->menu();
    EXPECT_TRUE(timeout->actions()[2]->isChecked());
    EXPECT_EQ(timeout->actions()[2]->text(), "30 s");
}

TEST_F(ApiClientViewTest, ExportFailuresShowTheirNoticeAndACancelShowsNothing)
{
    writeWorkspace({{collectionOf("Users", {namedRequest("list")})}, {}, std::nullopt});
    ApiClientView& view = open();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An ordinary file whose path is used as a folder below. No folder can be made under it, so
    // the export fails whatever rights the test runs with.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // An empty path plays a cancelled save dialog.
    panels->savePath.clear();
    client->exportCollection(client->collections()[0].id);
    EXPECT_TRUE(client->notice().isEmpty());
    EXPECT_FALSE(view.noticeLabel()->isVisible());

    panels->savePath = dir.filePath("file/under/a/file.json");
    client->exportCollection(client->collections()[0].id);
    EXPECT_FALSE(client->notice().isEmpty());
    EXPECT_TRUE(client->notice().contains(panels->savePath)) << client->notice().toStdString();
    EXPECT_TRUE(view.noticeLabel()->isVisible());
    EXPECT_EQ(view.noticeLabel()->text(), client->notice());
}

TEST_F(ApiClientViewTest, TheRunSheetFollowsTheRun)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.route("/ok", ServerReply::text(200, "ok"));
    writeWorkspace({{collectionOf("Run", {namedRequest("a", server.url("/ok"))})}, {}, std::nullopt});
    ApiClientView& view = open();
    EXPECT_FALSE(view.runSheet());
    client->runCollection(client->collections()[0].id);
    ASSERT_TRUE(view.runSheet());
    EXPECT_TRUE(view.runSheet()->isVisible());
    // The run is looked at only while it exists, so the wait comes before the sheet is dismissed.
    ASSERT_TRUE(waitUntil([&] { return client->run()->finished; }, 30000));
    // The first of two ways out of the sheet; the close button further down is the other, and both
    // must clear the run.
    view.runSheet()->reject();
    EXPECT_FALSE(client->run()) << "dismissing the sheet clears the run";
    // Clears away the old sheet, so the second run has to open one of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view.runSheet());
    client->runCollection(client->collections()[0].id);
    ASSERT_TRUE(view.runSheet());
    EXPECT_TRUE(view.runSheet()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return client->run()->finished; }, 30000));
    view.runSheet()->closeButton()->click();
    EXPECT_FALSE(client->run());
}

TEST_F(ApiClientViewTest, SharesButtonDotAndClick)
{
    // Only the opening time matters to the count; a share without one is unopened.
    auto share = [](std::optional<QDateTime> opened) {
        InboxShare s;
        s.id = "x";
        s.opened = opened;
        return s;
    };
    EXPECT_EQ(ApiSharesButton::unopened({}), 0);
    EXPECT_EQ(ApiSharesButton::unopened({share(QDateTime::currentDateTimeUtc())}), 0);
    // Of one opened and one unopened share, only the second counts.
    EXPECT_EQ(ApiSharesButton::unopened({share(QDateTime::currentDateTimeUtc()), share(std::nullopt)}), 1);
    ApiClientView& view = open();
    EXPECT_FALSE(view.sharesButton()->dotShown());
    EXPECT_EQ(view.sharesButton()->toolTip(), "Shared with you and by you");
    view.sharesButton()->click();
    // The click does no more here than set the account's flag for showing the shares.
    EXPECT_TRUE(account.showShares());
}

TEST_F(ApiClientViewTest, RendersTheWholeWindow)
{
    ApiEnvironment dev = ApiEnvironment::make("Development");
    ApiRequest login = namedRequest("Login", "{{base}}/auth/login");
    login.method = "POST";
    writeWorkspace({{collectionOf("Auth", {login, namedRequest("Profile", "https://api.test/me")})}, {dev}, dev.id});
    for (const char* theme : {"midnight", "daylight"}) {
        for (QSize size : {QSize(960, 560), QSize(1600, 1000)}) {
            SCOPED_TRACE(theme);
            settings->setTheme(QString::fromLatin1(theme));
            // open() would keep the client of the round before, with its notice and selection.
            // Dropping both, the window first, makes each render start from the saved workspace.
            window.reset();
            client.reset();
            ApiClientView& view = open(size);
            // Gives names such as "api-window-midnight-960x560", with "-empty" added for the page
            // without a request.
            const QString name = QStringLiteral("api-window-%1-%2x%3").arg(theme).arg(size.width()).arg(size.height());
            client->setSelected(std::nullopt);
            ASSERT_TRUE(view.empty()->isVisible());
            screenshot(view, name + "-empty");
            client->setSelected(login.id);
            ASSERT_TRUE(view.editor());
            // A long notice is put up before the shot and the measurements, so the minimum size is
            // taken with it showing.
            client->setNotice("Nothing to import: expected a Postman collection or environment (JSON)");
            screenshot(view, name);
            // Measured at both sizes against the smaller one, 960 by 560, so a part that grows too
            // wide or too tall is noticed in the large window too.
            EXPECT_LE(view.minimumSizeHint().width(), 960) << "fits the smallest window";
            EXPECT_LE(view.minimumSizeHint().height(), 560) << "fits the smallest window";
            // A window whose content needs more room than it was given can be enlarged by its
            // layout, which this would show.
            EXPECT_EQ(view.size(), size);
            // With API_DEBUG set in the environment, the minimum size of each part is printed,
            // which helps to find the one that pushes the window beyond its limit.
            if (getenv("API_DEBUG")) {
                qWarning() << "view" << view.minimumSizeHint() << "sidebar" << view.sidebar()->minimumSizeHint()
                           << "editor" << view.editor()->minimumSizeHint() << "response"
                           << view.editor()->responseView()->minimumSizeHint() << "split" << view.editor()->split()->minimumSizeHint();
            }
        }
    }
}

} // namespace
