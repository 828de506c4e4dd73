// The API client's sheets and test-data menu, offscreen, over a real store:
// cURL import, environments and collection variables (exported and run by
// newman), a collection run against the loopback server, and the clipboard.

#include "api/ApiClient.h"
#include "api/ApiSheetLogic.h"
#include "api/views/ApiCurlSheet.h"
#include "api/views/ApiEnvironmentsSheet.h"
#include "api/views/ApiPairsEditor.h"
#include "api/views/ApiRunSheet.h"
#include "api/views/ApiTestDataMenu.h"
#include "api/views/RunStatusIcon.h"
#include "platform/FilePanels.h"
#include "support/HTTPTestServer.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/FrameClock.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/EmptyState.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/MiniTag.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ViewFixture.h"

#include "api/ApiStoreSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Drives the API client's sheets and test-data menu through their own widgets, then checks what
// reached the ApiClient, the clipboard or a loopback server. The base fixture gives each test a
// client over an emptied folder and answers save dialogs with a path the test has set. The run
// sheet tests build on it: they store a collection, start its run on the client, open the sheet on
// that run, and then compare the rows with the client's run items. Waits depend on the client's
// state, because requests finish only while the event loop turns.
struct SavePanels : FilePanels {
    // Handed back by save() whatever the dialog was asked for, so a test must set it before it
    // triggers an export.
    QString path;
    QStringList open(const Open&) override { return {}; }
    QString save(const Save&) override { return path; }
    void reveal(const QString&) override { }
};

class ApiSheetsTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The folder is emptied before the client is made, so nothing saved by an earlier test is
        // there when readyClient() runs.
        QDir(ApiClient::folder()).removeRecursively();
        client = readyClient();
        FilePanels::setShared(panels);
    }
    void TearDown() override
    {
        // The shared panels are static state. Without this reset, the next test in the process
        // would still find this fixture's panels.
        FilePanels::setShared(nullptr);
        ViewTest::TearDown();
    }
    // Replaces the whole text in one step, then emits textEdited by hand, so the sheet hears of
    // the edit as it would after real typing. Tests that need single keystrokes send them with
    // QTest instead.
    void typeInto(CodeEditor* editor, const QString& text)
    {
        editor->textView()->setPlainText(text);
        Q_EMIT editor->textEdited(text);
    }

    // Owned by the fixture, so it outlives the sheets, which the tests create as locals from
    // *client.
    std::unique_ptr<ApiClient> client;
    // FilePanels gets the same object, so a path set here after SetUp() is still the one save()
    // returns.
    std::shared_ptr<SavePanels> panels = std::make_shared<SavePanels>();
};

TEST_F(ApiSheetsTest, CurlSheetImportsOrKeepsItsTextWithTheErrorLine)
{
    // A draft exists from the start, which lets the test tell a refused import, where it stays,
    // from an accepted one, where another takes its place.
    client->openDraft(ApiRequest::make("Earlier draft"));
    ApiCurlSheet sheet(*client);
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(620, 400));
    EXPECT_FALSE(sheet.importButton()->isEnabled());
    // Spaces, a tab and newlines count as no text: Import stays disabled, and Return neither
    // reports an error nor closes the sheet.
    typeInto(sheet.editor(), " \n\t\n");
    EXPECT_FALSE(sheet.importButton()->isEnabled());
    QTest::keyClick(sheet.editor()->textView(), Qt::Key_Return);
    EXPECT_FALSE(sheet.failed());
    EXPECT_TRUE(sheet.isVisible());

    typeInto(sheet.editor(), "wget https://api.test/users");
    QTest::keyClick(sheet.editor()->textView(), Qt::Key_Return);
    EXPECT_TRUE(sheet.errorLine()->isVisible());
    EXPECT_TRUE(sheet.isVisible());
    // Equal text also shows that Return was taken as the import key: a newline inserted by the
    // editor would make this comparison fail.
    EXPECT_EQ(sheet.editor()->text(), "wget https://api.test/users");
    EXPECT_EQ(client->draft()->name, "Earlier draft");

    // A megabyte of binary is refused the same way.
    QByteArray noise(1 << 20, '\0');
    // 131 is odd, so each stretch of 256 steps gives every byte value once: 0, 131, 6 (262 &
    // 0xff), 137 and so on. Zero bytes and control characters are therefore among the input.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131) & 0xff);
    typeInto(sheet.editor(), QString::fromLatin1(noise));
    sheet.importButton()->click();
    EXPECT_TRUE(sheet.isVisible());
    screenshot(sheet, "api-curl-sheet-error");

    // The command runs over three lines joined by backslashes and ends in a newline, as text
    // pasted from a shell does.
    typeInto(sheet.editor(), "curl 'https://api.test/users' \\\n  -H 'x-a: 1' \\\n  --data-raw 'a=1'\n");
    EXPECT_TRUE(sheet.errorLine()->isVisible()) << "the line stays until the sheet closes";
    QTest::keyClick(sheet.editor()->textView(), Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    ASSERT_TRUE(client->draft());
    EXPECT_EQ(client->draft()->url, "https://api.test/users");
    EXPECT_EQ(client->selected(), client->draft()->id);

    // A second sheet on the same client, made after a successful import, must not inherit the
    // first one's text.
    ApiCurlSheet again(*client);
    again.show();
    EXPECT_TRUE(again.editor()->text().isEmpty()) << "each sheet starts empty";
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
}

TEST_F(ApiSheetsTest, EnvironmentsSheetListsEditsAndDeletes)
{
    // Filled by the share callback. It stays empty until the last menu action, so a share that
    // came too early would not go unnoticed in the debugger but is checked only at the end.
    std::optional<ApiShareable> shared;
    const ApiShareAction share = [&](ApiShareable item) { shared = std::move(item); };
    {
        // The inner block destroys this sheet before the next one is built. The two environments
        // it adds stay in the client and are the data for the rest of the test.
        ApiEnvironmentsSheet empty(*client, share);
        empty.show();
        EXPECT_TRUE(empty.entries().empty());
        ASSERT_TRUE(empty.emptyNote());
        EXPECT_EQ(static_cast<EmptyState*>(empty.emptyNote())->titleLabel()->text(),
                  "Create an environment, for example Local, Staging and Production with their own baseUrl and token");
        empty.addButton()->click();
        empty.addButton()->click();
        ASSERT_EQ(client->environments().size(), 2u);
        EXPECT_EQ(client->environments()[0].name, "New environment");
        EXPECT_EQ(client->environments()[1].name, "New environment");
        // Equal names are allowed, so identity rests on ids. The variable ids must differ as well,
        // since the pairs editor finds its fields by them.
        EXPECT_NE(client->environments()[0].variables[0].id, client->environments()[1].variables[0].id);
        EXPECT_EQ(empty.selection(), client->environments()[1].id);
        // Adding an environment selects it in the sheet but does not make it active; these are two
        // separate states.
        EXPECT_FALSE(client->activeEnvironment());
    }
    client->newCollection(QStringLiteral("Empty"));
    // The ids are copied because positions shift later: once the first environment is deleted, the
    // second one moves to index 0.
    const QString first = client->environments()[0].id;
    const QString second = client->environments()[1].id;

    ApiEnvironmentsSheet sheet(*client, share);
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(760, 480));
    EXPECT_EQ(sheet.selection(), first) << "no active environment: the first";
    // Two environments at 0 and 1, a header at 2 and the collection at 3 make four. An
    // environment's key is its bare id, while a collection's key carries the prefix "collection:".
    ASSERT_EQ(sheet.entries().size(), 4u);
    EXPECT_TRUE(sheet.entries()[2].header);
    EXPECT_EQ(sheet.entries()[3].key, "collection:" + client->collections()[0].id);
    EXPECT_EQ(sheet.entries()[3].icon, "folder");
    EXPECT_TRUE(sheet.makeActiveButton()->isVisible());

    // The name is written live; an empty one reads "Untitled" in the list.
    sheet.nameField()->selectAll();
    QTest::keyClicks(sheet.nameField(), "Local");
    EXPECT_EQ(client->environments()[0].name, "Local");
    sheet.nameField()->selectAll();
    QTest::keyClick(sheet.nameField(), Qt::Key_Delete);
    EXPECT_EQ(client->environments()[0].name, "");
    // The entry keeps the empty title and listTitle() supplies the replacement word, so "Untitled"
    // is never written to the environment.
    EXPECT_EQ(ApiSheetLogic::listTitle(sheet.entries()[0].title), "Untitled");
    EXPECT_TRUE(sheet.nameField()->text().isEmpty());

    sheet.makeActiveButton()->click();
    EXPECT_EQ(client->activeEnvironment(), first);
    EXPECT_TRUE(sheet.activeLabel()->isVisible());
    EXPECT_FALSE(sheet.makeActiveButton()->isVisible());
    EXPECT_EQ(sheet.entries()[0].icon, "checkmark.circle.fill");

    // The menu: Make active on the active one keeps it; Delete clears it.
    QMenu menu;
    // The separator is an action too, so it takes index 3 and Delete is at 4. The indices used
    // below depend on the order compared here.
    sheet.fillMenu(menu, first);
    QStringList titles;
    for (QAction* a : menu.actions())
        titles.append(a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(titles, (QStringList {"Make active", "Export to Postman…", "Share securely…", "-", "Delete"}));
    menu.actions()[0]->trigger();
    EXPECT_EQ(client->activeEnvironment(), first);
    ApiPairsEditor* editor = sheet.pairsEditor();
    QLineEdit* key = editor->keyField(client->environments()[0].variables[0].id);
    ASSERT_TRUE(key);
    // The field has the focus when its environment is deleted, so the deletion happens with an
    // edit under way.
    key->setFocus();
    menu.actions()[4]->trigger();
    EXPECT_FALSE(client->activeEnvironment());
    // The selection becomes empty instead of moving to the environment that is left, hence the
    // "Select an environment" note.
    EXPECT_FALSE(sheet.selection());
    ASSERT_TRUE(sheet.emptyNote());
    EXPECT_EQ(static_cast<EmptyState*>(sheet.emptyNote())->titleLabel()->text(), "Select an environment");
    ASSERT_EQ(client->environments().size(), 1u);
    // The deleted environment's field, still about, writes nothing.
    const std::vector<ApiEnvironment> before = client->environments();
    // The snapshot was taken after the deletion. Equality means the late edit neither brought the
    // deleted environment back nor landed in the remaining one.
    Q_EMIT key->textEdited("late");
    EXPECT_EQ(client->environments(), before);

    // A collection with no variables shows an empty table.
    sheet.select(sheet.entries()[2].key);
    // With one environment left, the entries are environment, header, collection, so the key at
    // index 2 is now the collection's; before the deletion it was at 3.
    ASSERT_TRUE(sheet.pairsEditor());
    EXPECT_EQ(sheet.paneTitle()->text(), "Empty");
    EXPECT_EQ(sheet.pairsEditor()->rowIds().size(), 1) << "only the blank row";
    // The blank row has an id of its own although no stored variable stands behind it yet.
    const QString ghost = sheet.pairsEditor()->rowIds()[0];
    QTest::keyClicks(sheet.pairsEditor()->keyField(ghost), "base");
    // Four keystrokes give one variable: the first turns the blank row into a stored pair, and the
    // others must edit that pair instead of adding more.
    EXPECT_EQ(client->collections()[0].variables.size(), 1u);
    screenshot(sheet, "api-environments-sheet");

    // Share securely closes the sheet, then hands the environment over.
    sheet.select(second);
    // A fresh menu is needed, because the first one still holds the actions made for the deleted
    // environment.
    QMenu items;
    sheet.fillMenu(items, second);
    items.actions()[2]->trigger();
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_TRUE(shared);
    // The held type is asserted first, since std::get throws when the variant holds another
    // alternative.
    ASSERT_TRUE(std::holds_alternative<ApiEnvironment>(*shared));
    EXPECT_EQ(std::get<ApiEnvironment>(*shared).id, second);
}

TEST_F(ApiSheetsTest, ManyEnvironmentsAndCollectionsStayOnePaintedList)
{
    std::vector<ApiEnvironment> envs;
    std::vector<ApiCollection> collections;
    for (int i = 0; i < 500; ++i) {
        envs.push_back(ApiEnvironment::make(QString("env %1").arg(i)));
        collections.push_back(ApiCollection::make(QString("col %1").arg(i)));
    }
    client->setEnvironments(envs);
    client->setCollections(collections);
    std::optional<ApiShareable> shared;
    const ApiShareAction share = [&](ApiShareable item) { shared = std::move(item); };
    ApiEnvironmentsSheet sheet(*client, share);
    sheet.show();
    // 500 environments, one header and 500 collections make 1001 entries.
    EXPECT_EQ(sheet.entries().size(), 1001u);
    // No child widgets means that the rows are painted by the list itself, so a long list does not
    // cost a widget for each row.
    EXPECT_TRUE(sheet.list()->findChildren<QWidget*>().isEmpty());
    sheet.select(envs[499].id);
    EXPECT_EQ(sheet.nameField()->text(), "env 499");
}

// Checks the exported file by its effect: newman reads it, fills in the placeholders, and the
// loopback server records what arrives. An export with wrong keys or values shows up in the
// request.
TEST_F(ApiSheetsTest, NewmanReceivesTheVariablesOfAnExportedEnvironment)
{
    QString why;
    const QString modules = npmModules(&why);
    ASSERT_FALSE(modules.isEmpty()) << why.toStdString();
    HTTPTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.setHandler([](const ServerRequest&) { return ServerReply::text(200, "ok"); });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    std::optional<ApiShareable> shared;
    const ApiShareAction share = [&](ApiShareable item) { shared = std::move(item); };
    ApiEnvironmentsSheet sheet(*client, share);
    sheet.addButton()->click();
    const QString id = client->environments()[0].id;
    std::vector<ApiEnvironment> envs = client->environments();
    // Only the value is set. The collection below refers to {{baseUrl}}, so the test also relies
    // on a new environment starting with a variable of that name.
    envs[0].variables[0].value = server.url(QString());
    envs[0].variables.push_back(ApiPair::make("token", "s3cr-et"));
    // The list is changed as a copy and stored back whole; editing the copy alone would leave the
    // export without the token.
    client->setEnvironments(envs);
    panels->path = dir.filePath("local.postman_environment.json");
    QMenu menu;
    sheet.fillMenu(menu, id);
    menu.actions()[1]->trigger();
    // No event loop turn lies between the trigger and this check, so the export must have written
    // its file by the time the action returns.
    ASSERT_TRUE(QFile::exists(panels->path));

    const QString collection = dir.filePath("c.json");
    QFile f(collection);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The token is used in both the query and a header, so substitution is checked in two places
    // of one request.
    f.write(R"({"info": {"name": "c", "schema": "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
        "item": [{"name": "me", "request": {"method": "GET", "url": "{{baseUrl}}/me?t={{token}}",
        "header": [{"key": "X-Token", "value": "{{token}}"}]}}]})");
    // Closing flushes the buffered text; newman is another process and reads the file from disk.
    f.close();
    const ProcessResult run = test::run(nodeProgram(),
                                        {modules + "/newman/bin/newman.js", "run", collection, "-e", panels->path,
                                         "--reporters", "cli", "--color", "off", "--disable-unicode"},
                                        120000);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
    // This also guards back() below, which must not be called on an empty list.
    ASSERT_TRUE(server.waitForRequests(1));
    const ServerRequest seen = server.requests().back();
    EXPECT_EQ(seen.target, "/me?t=s3cr-et");
    EXPECT_EQ(seen.header("X-Token"), "s3cr-et");
}

// Adds a loopback server with one route for each kind of outcome, so a test composes a run by
// listing paths.
class ApiRunSheetTest : public ApiSheetsTest {
protected:
    void SetUp() override
    {
        ApiSheetsTest::SetUp();
        // A fatal failure in SetUp() keeps GoogleTest from running the test body, so no test goes
        // on without a server.
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        server.route("/ok", ServerReply::text(200, "{\"id\": 1}", "application/json"));
        server.route("/moved", ServerReply::redirect(302, "/ok"));
        server.route("/missing", ServerReply::text(404, "no"));
        server.route("/boom", ServerReply::text(500, "boom"));
        ServerReply reset = ServerReply::text(200, "");
        // The reply breaks off inside the status line and the connection is then reset. The client
        // gets no status code, which the run item shows as code 0 with an error.
        reset.raw = "HTTP/1.";
        reset.after = ServerReply::After::reset;
        server.route("/reset", reset);
        ServerReply slow = ServerReply::text(200, "late");
        // A silent reply keeps the request waiting, which holds a run at a known item until the
        // test stops it.
        slow.silent = true;
        server.route("/slow", slow);
        // With redirects followed, /moved would end at /ok and report 200; turned off, the item
        // shows the 302 itself.
        client->setFollowRedirects(false);
    }
    void TearDown() override
    {
        // Manual mode is static state. Resetting it here covers a test that ends early at an
        // ASSERT, which would otherwise leave later tests without frames.
        FrameClock::setManual(false);
        ApiSheetsTest::TearDown();
    }
    // Appends a collection to those already stored and returns its id for runCollection(). The
    // name also picks the method: "post" makes a POST, any other name a GET.
    QString collectionWith(const std::vector<std::pair<QString, QString>>& requests)
    {
        std::vector<ApiRequest> list;
        for (const auto& [name, path] : requests) {
            ApiRequest r = ApiRequest::make(name, name == "post" ? "POST" : "GET", server.url(path));
            list.push_back(r);
        }
        std::vector<ApiCollection> all = client->collections();
        all.push_back(collectionOf("Run me", list));
        client->setCollections(all);
        return all.back().id;
    }
    // Reads the current run on each call, so waits see fresh state. There must be a run, and the
    // reference must not be kept past clearRun() or a new run.
    const ApiRun::Item& item(int i) const { return client->run()->items[size_t(i)]; }

    HTTPTestServer server;
};

TEST_F(ApiRunSheetTest, RowsFollowTheRunAndCloseClearsIt)
{
    std::vector<std::pair<QString, QString>> routes = {
        {"ok", "/ok"}, {"moved", "/moved"}, {"missing", "/missing"}, {"boom", "/boom"}, {"reset", "/reset"}};
    const QString id = collectionWith(routes);
    std::vector<ApiCollection> all = client->collections();
    ApiCheck status = ApiCheck::make();
    // /ok answers 200, so this check fails and the item fails with it, although the request itself
    // succeeded.
    status.value = "201";
    all[0].requests[0].checks = {status};
    client->setCollections(all);
    client->runCollection(id);
    ApiRunSheet sheet(*client);
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(620, 460));
    EXPECT_EQ(sheet.title()->text(), "Run: Run me");
    // The sheet opens right after the start and before the first wait, so it still shows the run
    // as going on: Stop visible, Close hidden.
    EXPECT_TRUE(sheet.stopButton()->isVisible());
    EXPECT_FALSE(sheet.closeButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return client->run()->finished; }, 30000));

    const int codes[] = {200, 302, 404, 500, 0};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ApiRunSheet::Row* row = sheet.row(item(i).id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->icon->status(), item(i).status);
        EXPECT_EQ(item(i).code, codes[i]);
        // The reset request has no status, so its row gets no code label at all, whereas its
        // duration is still shown.
        EXPECT_EQ(bool(row->code), codes[i] > 0);
        EXPECT_TRUE(row->duration->isVisible());
    }
    EXPECT_EQ(sheet.row(item(0).id)->checks->text(), "\u2717 " + item(0).checks[0].title + " · got 200");
    EXPECT_TRUE(sheet.row(item(4).id)->error->isVisible());
    EXPECT_FALSE(sheet.row(item(4).id)->checks->isVisible());
    // Of the five, the first fails its check, 404 and 500 fail by status and the reset by its
    // error. That leaves the 302 as the one that passes.
    EXPECT_EQ(sheet.passedLabel()->text(), "1");
    EXPECT_EQ(sheet.failedLabel()->text(), "4");

    // A row click selects its request behind the sheet.
    QTest::mouseClick(sheet.row(item(2).id)->widget, Qt::LeftButton);
    // Run items carry the ids of their requests, which is what lets a row select the request
    // directly.
    EXPECT_EQ(client->selected(), item(2).id);
    EXPECT_TRUE(sheet.isVisible());

    // Run again on a collection that is gone keeps the finished run.
    const ApiRun finished = *client->run();
    client->deleteCollection(id);
    sheet.runAgainButton()->click();
    EXPECT_EQ(client->run(), finished);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(client->run());
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(ApiRunSheetTest, StopInTheMiddleCancelsTheRunningItemAndSkipsTheRest)
{
    // The first two items fail, one by a reset and one by its check, and the run must still reach
    // the third: a failure does not end a run.
    const QString id = collectionWith({{"reset", "/reset"}, {"ok", "/ok"}, {"slow", "/slow"}, {"after", "/ok"}, {"last", "/ok"}});
    std::vector<ApiCollection> all = client->collections();
    ApiCheck status = ApiCheck::make();
    status.value = "201";
    all[0].requests[1].checks = {status};
    client->setCollections(all);
    client->runCollection(id);
    ApiRunSheet sheet(*client);
    sheet.show();
    screenshot(sheet, "api-run-sheet-pending");
    ASSERT_TRUE(waitUntil([&] { return item(2).status == StepStatus::running; }, 30000));
    // Three requests at the server mean that the slow one has really been sent, so Stop meets a
    // request in flight and not one about to start.
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_EQ(sheet.row(item(3).id)->icon->status(), StepStatus::pending);
    EXPECT_FALSE(sheet.row(item(3).id)->duration->isVisible());
    EXPECT_FALSE(sheet.row(item(3).id)->code);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(client->run()) << "Return does nothing before the run ends";

    sheet.stopButton()->click();
    // The end is waited for, not expected straight after the click, as cancelling may need turns
    // of the event loop.
    ASSERT_TRUE(waitUntil([&] { return client->run()->finished; }, 30000));
    EXPECT_EQ(item(2).error, "Cancelled");
    // Items that were never sent become skipped, not failed; only the one in flight gets the
    // "Cancelled" error.
    EXPECT_EQ(item(3).status, StepStatus::skipped);
    EXPECT_EQ(item(4).status, StepStatus::skipped);
    EXPECT_FALSE(sheet.row(item(3).id)->duration->isVisible());
    EXPECT_TRUE(sheet.closeButton()->isVisible());
    EXPECT_TRUE(sheet.runAgainButton()->isVisible());
    EXPECT_FALSE(sheet.stopButton()->isVisible());
    screenshot(sheet, "api-run-sheet-stopped");
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(client->run());
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(ApiRunSheetTest, ALongRunShowsRowsInViewWithEachItemsLatestStateOncePerFrame)
{
    std::vector<std::pair<QString, QString>> routes;
    // The slow route at index 5 pins the run there: five items are done, one is running and 194
    // are waiting.
    for (int i = 0; i < 200; ++i)
        routes.push_back({QStringLiteral("r%1").arg(i), i == 5 ? QStringLiteral("/slow") : QStringLiteral("/ok")});
    const QString id = collectionWith(routes);
    // Set before the run and the sheet start, so that no real frame can refresh the rows before
    // tickAll().
    FrameClock::setManual(true);
    client->runCollection(id);
    ApiRunSheet sheet(*client);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return item(5).status == StepStatus::running; }, 30000));

    // Between frames the rows keep what they showed.
    ASSERT_TRUE(sheet.row(item(3).id));
    EXPECT_EQ(item(3).status, StepStatus::passed);
    // The client's item has passed while its row still reads pending, which proves that the rows
    // wait for the frame.
    EXPECT_EQ(sheet.row(item(3).id)->icon->status(), StepStatus::pending);
    EXPECT_EQ(sheet.passedLabel()->text(), "0");
    FrameClock::tickAll();
    EXPECT_EQ(sheet.row(item(3).id)->icon->status(), StepStatus::passed);
    EXPECT_TRUE(sheet.row(item(3).id)->duration->isVisible());
    EXPECT_EQ(sheet.row(item(5).id)->icon->status(), StepStatus::running);
    // Items 0 to 4 have passed by now, and one tick brings all of those changes at once.
    EXPECT_EQ(sheet.passedLabel()->text(), "5");

    // Rows come as they scroll into view, with their item as it stands.
    EXPECT_FALSE(sheet.row(item(199).id));
    auto* scroll = sheet.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_TRUE(sheet.row(item(199).id));
    EXPECT_EQ(sheet.row(item(199).id)->icon->status(), StepStatus::pending);
    // The scroll bar jumped from top to bottom, so row 100 was never in view and was never made.
    EXPECT_FALSE(sheet.row(item(100).id));

    // Stopped, the run's end shows at once, without a frame.
    sheet.stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return client->run()->finished; }, 30000));
    EXPECT_EQ(sheet.row(item(199).id)->icon->status(), StepStatus::skipped);
    // Row 5 is far out of view by now but can still be reached: a row that has been made is kept
    // and goes on being updated.
    EXPECT_EQ(sheet.row(item(5).id)->icon->status(), StepStatus::failed);
    EXPECT_EQ(sheet.row(item(5).id)->error->text(), "Cancelled");
    // The cancelled item counts as failed; the 194 skipped ones do not count.
    EXPECT_EQ(sheet.failedLabel()->text(), "1");
    EXPECT_TRUE(sheet.closeButton()->isVisible());
    EXPECT_FALSE(sheet.stopButton()->isVisible());
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(client->run());
}

TEST_F(ApiSheetsTest, TestDataMenuCopiesPlaceholdersAndValues)
{
    ApiTestDataMenu menu(*client);
    EXPECT_EQ(menu.toolTip(), "Test data: emails, passwords, names, phones");
    QList<QAction*> actions = menu.menu()->actions();
    // Index 0 is a separator, 1 to 30 are placeholders, 31 is a separator and 32 to 37 are values:
    // 2 + 30 + 6 = 38. The fixed indices below rest on this layout.
    ASSERT_EQ(actions.size(), 2 + 30 + 6);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[8]->text(), "Full name  {{$randomFullName}}");
    // The label holds a title and the placeholder, but only the placeholder is copied, and as
    // plain text alone.
    actions[8]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "{{$randomFullName}}");
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList {"text/plain"});
    EXPECT_EQ(client->notice(), "Copied {{$randomFullName}}. Paste it into the URL, a header or the body.");

    EXPECT_TRUE(actions[31]->isSeparator());
    EXPECT_EQ(actions[37]->text(), "UUID");
    actions[37]->trigger();
    const QString uuid = QGuiApplication::clipboard()->text();
    // 32 hexadecimal digits and 4 hyphens make 36; surrounding braces would make it 38.
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toLower());
    EXPECT_EQ(uuid.count('-'), 4);
    EXPECT_EQ(client->notice(), "Copied: " + uuid);
    actions[33]->trigger();
    const QString one = QGuiApplication::clipboard()->text();
    // The first value is read before this second trigger overwrites the clipboard. The two must
    // differ, so the value is generated on each trigger, not once for the menu.
    actions[33]->trigger();
    const QString two = QGuiApplication::clipboard()->text();
    EXPECT_EQ(one.size(), 16);
    EXPECT_NE(one, two);
}

} // namespace
