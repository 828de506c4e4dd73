// The request editor and its checks tab, offscreen, over a real store and a
// loopback server; the copied cURL command is run by the real curl.

#include "api/ApiChecksLogic.h"
#include "api/ApiClient.h"
#include "api/views/ApiAuthEditor.h"
#include "api/views/ApiChecksEditor.h"
#include "api/views/ApiPairsEditor.h"
#include "api/views/ApiRequestEditor.h"
#include "api/views/ApiResponseView.h"
#include "api/views/ApiTextWell.h"
#include "platform/KeychainStore.h"
#include "support/HTTPTestServer.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/LinkButton.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ViewFixture.h"

#include "api/ApiStoreSupport.h"
#include "api/ApiWireSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <map>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Timers the test moves on by hand.
struct ManualClock {
    int now = 0;
    // Work keyed by its due time, so the first entry is the next to run. A multimap lets two
    // timers share a time, and these run in the order they were added.
    std::multimap<int, std::function<void()>> due;
    ApiRequestEditor::Scheduler scheduler()
    {
        // The function keeps a pointer to this clock, so the clock must outlive the editor that
        // uses it. Tests declare the clock first, so it is destroyed last.
        return [this](int ms, std::function<void()> work) { due.emplace(now + ms, std::move(work)); };
    }
    // Takes a point in time, not a step: after 1000, `advanceTo(1399)` moves on by 399 ms. Work
    // due exactly at `ms` runs too.
    void advanceTo(int ms)
    {
        while (!due.empty() && due.begin()->first <= ms) {
            auto work = std::move(due.begin()->second);
            // The clock stands at the timer's own due time while its work runs. A timer started by
            // that work counts from there, and it runs in this same call if it falls due by `ms`.
            now = due.begin()->first;
            // The entry is taken out before the work runs, because the work may add timers to the
            // same map.
            due.erase(due.begin());
            work();
        }
        now = ms;
    }
};

// The fixture keeps one request in a real client. `open()` shows an editor for it in an active
// window, the test drives the widgets or calls `store()`, and `stored()` tells what the client now
// holds.
class ApiRequestEditorTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        client = clientWithARequest(id);
        // The name, the check and the capture are what a pasted command must leave alone. Together
        // the last two also give the count in the "Checks 2" tab label.
        store([](ApiRequest& r) {
            r.name = "Login";
            r.checks = {ApiCheck::make()};
            r.captures = {ApiCapture::make()};
        });
    }

    ApiRequest stored() const { return *client->request(id); }
    void store(const std::function<void(ApiRequest&)>& change)
    {
        ApiRequest r = stored();
        change(r);
        client->update(r);
    }
    // Opens the fixture's request unless another id is given. The caller owns the editor and can
    // close it early by resetting the pointer.
    std::unique_ptr<ApiRequestEditor> open(const QString& which = {})
    {
        auto editor = std::make_unique<ApiRequestEditor>(*client, which.isEmpty() ? id : which);
        editor->resize(900, 640);
        editor->show();
        // Shortcuts (Ctrl+Return, Escape) answer only in the active window.
        QApplication::setActiveWindow(editor.get());
        // An EXPECT, because a fatal ASSERT cannot be used in a function that returns a value. A
        // window that never becomes active is reported, but the editor is still returned.
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return editor;
    }
    // Replaces all variables of the first collection and writes the whole list back. There must be
    // at least one collection.
    void setCollectionVariables(std::vector<ApiPair> vars)
    {
        std::vector<ApiCollection> all = client->collections();
        all[0].variables = std::move(vars);
        client->setCollections(all);
    }

    std::unique_ptr<ApiClient> client;
    QString id;
};

TEST_F(ApiRequestEditorTest, APastedCommandImportsIntoTheNamedRequest)
{
    auto editor = open();
    const ApiRequest before = stored();
    QLineEdit* url = editor->urlField();
    url->setFocus();
    // The command has blanks in front, lines continued with a backslash and a line break at the
    // end, as text copied from a terminal or a web page often does. It must still be recognised as
    // a command.
    QGuiApplication::clipboard()->setText("  curl -X PUT 'https://api.test/users/7?v=2' \\\n"
                                          "    -H 'accept: application/json' -H 'x-trace: 1' \\\n"
                                          "    --data-raw '{\"name\":\"Jane\"}' --compressed\n");
    QTest::keyClick(url, Qt::Key_V, Qt::ControlModifier);
    const ApiRequest r = stored();
    EXPECT_EQ(r.name, "Login");
    EXPECT_EQ(r.checks, before.checks);
    EXPECT_EQ(r.captures, before.captures);
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(url->text(), "https://api.test/users/7?v=2");
    EXPECT_EQ(editor->methodButton()->text(), "PUT");
    // The query `v=2` is the one param, the two -H options are the headers, and the bullet marks a
    // body. The 2 on the last tab is one check plus one capture, both kept from before the import.
    EXPECT_EQ(editor->tabs()->items(),
              (QStringList {"Params 1", "Headers 2", "Body \u2022", "Auth", "Checks 2"}));

    // Anything else is URL text, typed or pasted.
    url->selectAll();
    QTest::keyClicks(url, "CURL x");
    EXPECT_EQ(stored().url, "CURL x");
    EXPECT_EQ(stored().method, "PUT");
    QGuiApplication::clipboard()->setText(" y");
    // Moves the cursor to the end without selecting, so the paste is added to the text and does
    // not replace it.
    url->end(false);
    QTest::keyClick(url, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(stored().url, "CURL x y");
    EXPECT_EQ(url->text(), "CURL x y");
}

TEST_F(ApiRequestEditorTest, ReturnAlwaysSendsAndCancelStopsTheSend)
{
    HTTPTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ServerReply slow = ServerReply::text(200, "late");
    // The reply takes longer than the 20-second waits below, so the send is still running until
    // the test replaces or cancels it.
    slow.delayMs = 60000;
    server.route("/slow", slow);
    auto editor = open();
    QLineEdit* url = editor->urlField();

    // Blanks alone: Send is off and Ctrl+Return does nothing, Return sends.
    url->setFocus();
    url->setText(" \t ");
    // `setText` does not emit `textEdited`, which stands for a change made by the user, so it is
    // sent by hand to let the editor react to the blanks.
    Q_EMIT url->textEdited(url->text());
    EXPECT_FALSE(editor->sendButton()->isEnabled());
    QTest::keyClick(url, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(client->response(id));
    QTest::keyClick(url, Qt::Key_Return);
    // Nothing is waited for here: sending a blank URL must store a response with an error before
    // the key press returns.
    ASSERT_TRUE(client->response(id));
    EXPECT_TRUE(client->response(id)->error);

    url->selectAll();
    QTest::keyClicks(url, server.url("/slow"));
    EXPECT_TRUE(editor->sendButton()->isEnabled());
    QTest::keyClick(url, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return client->sending().contains(id); }, 20000));
    EXPECT_TRUE(editor->cancelButton()->isVisible());
    EXPECT_FALSE(editor->sendButton()->isVisible());
    // The task number tells one send from the next. It stays the same after Ctrl+Return, and
    // changes after a plain Return, which starts a new send.
    const std::optional<quint64> task = client->task(id);
    ASSERT_TRUE(task);
    QTest::keyClick(url, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(client->task(id), task) << "Ctrl+Return does nothing while sending";
    // Return sends again, over the running send.
    QTest::keyClick(url, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return client->task(id) && client->task(id) != task; }, 20000));

    QTest::keyClick(url, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !client->sending().contains(id); }, 20000));
    EXPECT_EQ(client->response(id)->error, "Cancelled");
    EXPECT_TRUE(editor->sendButton()->isVisible());
    EXPECT_FALSE(client->task(id));
}

TEST_F(ApiRequestEditorTest, CopiedLastsFromEachCopyAndAVanishedRequestCopiesNothing)
{
    store([](ApiRequest& r) { r.url = "https://{{host}}/me"; });
    setCollectionVariables({ApiPair::make("host", "api.test")});
    ManualClock clock;
    auto editor = open();
    // Set before the first copy, so that both resets run on the manual clock and the test does not
    // have to wait in real time.
    editor->setScheduler(clock.scheduler());
    EXPECT_EQ(editor->curlButton()->text(), "cURL");

    editor->curlButton()->click();
    EXPECT_EQ(editor->curlButton()->text(), "Copied");
    // Plain text must be the one format on the clipboard, so that pasting into a terminal or a
    // rich text field gives the same command.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList {"text/plain"});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("'https://api.test/me'"))
        << QGuiApplication::clipboard()->text().toStdString();
    // The first copy was made at 0 and resets at 1400. The second, made at 1000, resets at 2400.
    // The label therefore still reads "Copied" at 1399 and is back to "cURL" at 1400, and the
    // later reset finds nothing left to do.
    clock.advanceTo(1000);
    editor->curlButton()->click();
    clock.advanceTo(1399);
    EXPECT_TRUE(editor->curlNotice());
    clock.advanceTo(1400);
    EXPECT_FALSE(editor->curlNotice()) << "the first copy's reset is not put off by the second";
    EXPECT_EQ(editor->curlButton()->text(), "cURL");
    clock.advanceTo(2400);
    EXPECT_FALSE(editor->curlNotice());

    QGuiApplication::clipboard()->setText("before");
    client->remove(id);
    editor->copyCurl();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_FALSE(editor->curlNotice());
    // Both earlier resets have run by now, so an empty queue shows that the failed copy started no
    // timer.
    EXPECT_TRUE(clock.due.empty());
}

TEST_F(ApiRequestEditorTest, TheSaveMenuOfADraft)
{
    std::unique_ptr<ApiRequestEditor> saved = open();
    EXPECT_FALSE(saved->saveMenuButton()->isVisible());
    // The editor of the saved request is closed before the collection that holds its request is
    // deleted.
    saved.reset();

    client->deleteCollection(client->collections()[0].id);
    client->openDraft(ApiRequest::make("Draft"));
    const QString draft = client->draft()->id;
    auto editor = open(draft);
    EXPECT_TRUE(editor->saveMenuButton()->isVisible());
    // The entries are filled in when the menu is about to open. The test never opens it, so it
    // sends the signal and reads the actions afterwards.
    Q_EMIT editor->saveMenu()->aboutToShow();
    QList<QAction*> actions = editor->saveMenu()->actions();
    ASSERT_EQ(actions.size(), 1) << "no divider without collections";
    EXPECT_EQ(actions[0]->text(), "New collection");
    actions[0]->trigger();
    ASSERT_EQ(client->collections().size(), 1u);
    ASSERT_EQ(client->collections()[0].requests.size(), 1u);
    // Saving keeps the draft's id, so the open editor goes on showing the same request and just
    // loses its save menu.
    EXPECT_EQ(client->collections()[0].requests[0].id, draft);
    EXPECT_FALSE(client->draft());
    EXPECT_FALSE(editor->saveMenuButton()->isVisible());
    EXPECT_EQ(editor->nameField()->text(), "Draft");

    client->openDraft(ApiRequest::make("Second"));
    auto second = open(client->draft()->id);
    Q_EMIT second->saveMenu()->aboutToShow();
    actions = second->saveMenu()->actions();
    // With a collection in place, its entry comes first, then the divider and one more entry.
    // Triggering the first adds the draft to that collection.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    actions[0]->trigger();
    EXPECT_EQ(client->collections()[0].requests.size(), 2u);
}

TEST_F(ApiRequestEditorTest, StoreChangesUpdateTheWidgetsInPlace)
{
    auto editor = open();
    GlassTabs* tabs = editor->tabs();
    ApiResponseView* response = editor->responseView();
    ApiPairsEditor* params = editor->paramsEditor();
    // The number of times the response view was rebuilt so far. It must not grow when the request
    // changes, and the pointers taken above must stay the same too.
    const int remakes = response->remakes();
    EXPECT_FALSE(editor->bodyEditor()) << "tabs are made when first shown";

    QTest::keyClicks(editor->nameField(), " now");
    EXPECT_EQ(stored().name, "Login now");
    store([](ApiRequest& r) {
        r.url = "{{base}}/users/{{id}}?a=1";
        r.setURL(r.url);
        r.method = "DELETE";
    });
    EXPECT_EQ(editor->urlField()->text(), "{{base}}/users/{{id}}?a=1");
    EXPECT_EQ(editor->methodButton()->text(), "DELETE");
    EXPECT_EQ(tabs->items()[0], "Params 1");
    EXPECT_EQ(editor->tabs(), tabs);
    EXPECT_EQ(editor->responseView(), response);
    EXPECT_EQ(editor->paramsEditor(), params);
    EXPECT_EQ(response->remakes(), remakes);

    // The preview: names without a value in orange, then the resolved URL.
    ASSERT_TRUE(editor->previewRow()->isVisible());
    EXPECT_EQ(editor->previewFullText(), "No value for: {{base}}, {{id}}");
    EXPECT_EQ(editor->previewText()->palette().color(QPalette::WindowText), Theme::orange());
    // The variables belong to the collection, not to the request, so the preview has to follow
    // changes outside the request it shows.
    setCollectionVariables({ApiPair::make("base", "https://api.test"), ApiPair::make("id", "7")});
    EXPECT_EQ(editor->previewFullText(), "https://api.test/users/7?a=1");
    EXPECT_TRUE(editor->previewText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The variable is replaced before the text is shortened: the end reads "7/end", not
    // "{{id}}/end". Cutting in the middle keeps the host and the end of the path in view.
    store([](ApiRequest& r) { r.url = "https://api.test/" + QString(3000, 'x') + "/{{id}}/end"; });
    EXPECT_TRUE(editor->previewText()->text().endsWith("7/end")) << "cut in the middle";
    EXPECT_LT(editor->previewText()->text().size(), 3000);
    store([](ApiRequest& r) { r.url = "https://api.test/{{}}"; });
    // Empty braces name no variable, so there is nothing to resolve or to report, and the row is
    // hidden.
    EXPECT_FALSE(editor->previewRow()->isVisible());
    screenshot(*editor, "api-request-editor");
}

TEST_F(ApiRequestEditorTest, ChecksEditorPresetsKindsAndBindings)
{
    store([](ApiRequest& r) {
        r.checks.clear();
        r.captures.clear();
    });
    auto editor = open();
    editor->setTab(4);
    ApiChecksEditor* checks = editor->checksEditor();
    ASSERT_TRUE(checks);
    EXPECT_TRUE(checks->checksNote()->isVisible());
    EXPECT_TRUE(checks->capturesNote()->isVisible());

    const QList<QAction*> menu = checks->presetsButton()->menu()->actions();
    // Entries 0 to 5 come before the divider at 6, and the format and schema checks follow at 7
    // and 8. The test triggers entries by these positions, so a new preset in between would shift
    // them.
    ASSERT_EQ(menu.size(), 9);
    EXPECT_TRUE(menu[6]->isSeparator());
    menu[3]->trigger(); // JSON field: data.id exists
    ASSERT_EQ(stored().checks.size(), 1u);
    EXPECT_FALSE(checks->checksNote()->isVisible());
    EXPECT_TRUE(checks->capturesNote()->isVisible());
    const QString jsonId = stored().checks[0].id;
    const ApiChecksEditor::CheckRow* row = checks->checkRow(jsonId);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->path->isVisible());
    EXPECT_EQ(row->path->placeholderText(), "data.items[0].id");
    EXPECT_TRUE(row->op->isVisible());
    EXPECT_FALSE(row->value->isVisible()) << "exists has no value";

    // A kind change keeps path, operator and value.
    row->kind->setCurrentIndex(1);
    Q_EMIT row->kind->activated(1);
    // The fields that a kind does not use are hidden but keep their stored values, so going back
    // to a kind with an operator finds "exists" again. That is also why the value field stays
    // hidden there.
    EXPECT_EQ(stored().checks[0].kind, ApiCheckKind::time);
    EXPECT_EQ(stored().checks[0].path, "data.id");
    EXPECT_EQ(stored().checks[0].op, CheckOp::exists);
    EXPECT_FALSE(row->path->isVisible());
    EXPECT_FALSE(row->op->isVisible());
    EXPECT_TRUE(row->value->isVisible());
    EXPECT_EQ(row->value->placeholderText(), "500");
    row->kind->setCurrentIndex(4);
    Q_EMIT row->kind->activated(4);
    EXPECT_TRUE(row->op->isVisible());
    EXPECT_FALSE(row->value->isVisible());

    // Validate: the codec behind the picker and the pattern field.
    menu[7]->trigger();
    const QString formatId = stored().checks[1].id;
    const ApiChecksEditor::CheckRow* format = checks->checkRow(formatId);
    EXPECT_EQ(format->validator->currentText(), "Email");
    EXPECT_FALSE(format->pattern->isVisible());
    const int regex = format->validator->findData(int(ApiValidator::regex));
    format->validator->setCurrentIndex(regex);
    Q_EMIT format->validator->activated(regex);
    // The validator and its pattern share one string: "regex:" alone while the pattern is empty,
    // then "regex:^a" once "^a" has been typed.
    EXPECT_EQ(stored().checks[1].value, "regex:");
    ASSERT_TRUE(format->pattern->isVisible());
    QTest::keyClicks(format->pattern, "^a");
    EXPECT_EQ(stored().checks[1].value, "regex:^a");
    store([](ApiRequest& r) { r.checks[1].value = "foo"; });
    // "foo" matches no validator, so the picker shows "Not empty" in its place. Showing it must
    // not write it back, so the stored value is still "foo".
    EXPECT_EQ(format->validator->currentText(), "Not empty");
    EXPECT_EQ(stored().checks[1].value, "foo");

    // A schema check: the text as typed and its status line.
    menu[8]->trigger();
    const ApiChecksEditor::CheckRow* schema = checks->checkRow(stored().checks[2].id);
    EXPECT_EQ(schema->schema->toPlainText(), ApiChecksLogic::defaultSchemaText());
    EXPECT_FALSE(schema->fromLast->isVisible()) << "no response yet";
    schema->schema->setPlainText("true");
    // The text is stored even though the status line rejects it, so a half-typed schema is not
    // lost.
    EXPECT_EQ(stored().checks[2].value, "true");
    EXPECT_EQ(schema->schemaStatus->text(), "Not valid JSON");

    // Rows are bound by id: a write for a deleted check is dropped.
    ApiTextWell* path = checks->checkRow(jsonId)->path;
    store([&](ApiRequest& r) { r.checks.erase(r.checks.begin()); });
    EXPECT_FALSE(checks->checkRow(jsonId));
    const ApiRequest before = stored();
    // The row has left the editor, but its field is still used here, so removing a row must not
    // delete the widget on the spot. The late signal looks for the old id, finds no check and
    // changes nothing. Bound by position, it would have written into the next check.
    Q_EMIT path->textEdited("late");
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(checks->checkIds(), (QStringList {stored().checks[0].id, stored().checks[1].id}));

    // Captures.
    checks->addCaptureButton()->click();
    ASSERT_EQ(stored().captures.size(), 1u);
    EXPECT_EQ(stored().captures[0].variable, "token");
    EXPECT_EQ(stored().captures[0].path, "data.token");
    const ApiChecksEditor::CaptureRow* capture = checks->captureRow(stored().captures[0].id);
    capture->source->setCurrentIndex(1);
    Q_EMIT capture->source->activated(1);
    EXPECT_TRUE(stored().captures[0].fromHeader);
    // The path stays as it was when the source changes to a header. Just the placeholder switches
    // to a header example.
    EXPECT_EQ(stored().captures[0].path, "data.token");
    EXPECT_EQ(capture->path->placeholderText(), "X-Request-Id");
    capture->enabled->click();
    EXPECT_FALSE(stored().captures[0].enabled);
    EXPECT_TRUE(capture->widget->graphicsEffect());
    screenshot(*editor, "api-checks-editor");
}

TEST_F(ApiRequestEditorTest, ASchemaInferredFromARealResponsePassesOnTheNextSend)
{
    HTTPTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.route("/user", ServerReply::text(200, R"({"id": 7, "email": "jane@example.com", "tags": ["a"],
        "created": "2026-01-02T03:04:05Z", "ok": true, "score": 1.5, "none": null})", "application/json"));
    store([&](ApiRequest& r) {
        r.checks.clear();
        r.setURL(server.url("/user"));
    });
    auto editor = open();
    editor->setTab(4);
    editor->send();
    // Waits for both the response and the end of the send, because the schema preset below reads
    // the stored response.
    ASSERT_TRUE(waitUntil([&] { return client->response(id) && !client->sending().contains(id); }, 20000));
    ApiChecksEditor* checks = editor->checksEditor();
    // The same entry gave the default schema when there was no response. Now that one is stored,
    // the schema is inferred from it, which the "email" format below shows.
    checks->presetsButton()->menu()->actions()[8]->trigger();
    const ApiCheck check = stored().checks[0];
    EXPECT_TRUE(check.value.contains("\"format\": \"email\"")) << check.value.toStdString();
    EXPECT_TRUE(checks->checkRow(check.id)->fromLast->isVisible());

    // "From last response" puts the same text back over an edit.
    checks->checkRow(check.id)->schema->setPlainText("{}");
    checks->checkRow(check.id)->fromLast->click();
    // Inferring twice from the same response must give the same text, character for character.
    EXPECT_EQ(stored().checks[0].value, check.value);

    editor->send();
    ASSERT_TRUE(waitUntil([&] { return !client->sending().contains(id); }, 20000));
    // The first response was sent without checks and has no results, so one result shows that this
    // is the second response and that its check has run.
    ASSERT_TRUE(waitUntil([&] { return client->response(id)->checks.size() == 1; }, 20000));
    EXPECT_TRUE(client->response(id)->checks[0].ok) << client->response(id)->checks[0].actual.toStdString();
}

// The copied command, run by the real curl, sends what Send sends.
TEST_F(ApiRequestEditorTest, TheCopiedCommandSendsWhatSendSends)
{
    const QString curl = findProgram("curl", {"/usr/bin/curl"});
    ASSERT_FALSE(curl.isEmpty()) << "curl is needed (scripts/bootstrap.sh installs it)";
    HTTPTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.setHandler([](const ServerRequest&) { return ServerReply::text(200, "ok"); });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("photo.png");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the bytes include a zero, where writing a plain C string
        // would stop.
        f.write(QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11));
    }
    setCollectionVariables({ApiPair::make("host", "127.0.0.1"), ApiPair::make("port", QString::number(server.port()))});
    const QString base = "http://127.0.0.1:{{port}}";

    struct Case {
        const char* name;
        std::function<void(ApiRequest&)> shape;
    };
    const Case cases[] = {
        {"json", [&](ApiRequest& r) {
             r.method = "POST";
             r.setURL(base + "/items?x=1");
             r.bodyKind = ApiBodyKind::json;
             // The apostrophe would end a single-quoted shell argument, so the copied command has
             // to escape it to deliver the same body.
             r.body = "{\"name\": \"it's\"}";
             r.headers = {ApiPair::make("X-Trace", "a b")};
         }},
        {"form", [&](ApiRequest& r) {
             r.method = "PUT";
             r.setURL(base + "/form");
             r.bodyKind = ApiBodyKind::form;
             // The space and "&" must be encoded, or the value would split into two fields. The
             // disabled pair must be left out by both Send and curl.
             r.form = {ApiPair::make("name", "Jane & co"), ApiPair::make("off", "x", false)};
         }},
        {"multipart", [&](ApiRequest& r) {
             r.method = "POST";
             r.setURL(base + "/upload");
             r.bodyKind = ApiBodyKind::multipart;
             r.form = {ApiPair::make("note", "hi"), ApiPair::make("photo", file, true, true)};
         }},
        {"basic auth", [&](ApiRequest& r) {
             r.method = "GET";
             r.setURL(base + "/me");
             r.auth.kind = ApiAuthKind::basic;
             r.auth.username = "jane";
             // Three characters that can go wrong: the quote ends a shell argument, the colon also
             // separates user from password, and "$x" would be expanded by the shell.
             r.auth.password = "p'w:$x";
         }},
        {"variable host", [&](ApiRequest& r) {
             r.method = "GET";
             r.setURL("http://{{host}}:{{port}}/v?q={{host}}");
         }},
    };
    auto editor = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one request, so what an earlier case set is cleared first. Otherwise the
        // JSON case's header or the basic auth would carry over into the cases after it.
        store([&](ApiRequest& r) {
            r.checks.clear();
            r.captures.clear();
            r.bodyKind = ApiBodyKind::none;
            r.auth = {};
            r.headers.clear();
            c.shape(r);
        });
        // The count before sending gives the positions of the pair to compare: the editor's
        // request at `before`, curl's at `before + 1`. The editor's request must have arrived
        // before curl starts, or the two could be swapped.
        const size_t before = server.requests().size();
        editor->sendButton()->click();
        ASSERT_TRUE(server.waitForRequests(before + 1));
        ASSERT_TRUE(waitUntil([&] { return !client->sending().contains(id); }, 20000));
        editor->copyCurl();
        const QString command = QGuiApplication::clipboard()->text();
        // The command goes through a shell, so its quoting is tested as well. The added options
        // hide the progress output but keep error messages, and drop the reply body.
        const ProcessResult run =
            test::run("/bin/sh", {"-c", command + " -s -S -o /dev/null"}, 30000, {}, {"CURL_HOME=/nonexistent"});
        ASSERT_TRUE(run.finished) << command.toStdString();
        ASSERT_EQ(run.exitCode, 0) << command.toStdString() << "\n" << run.err.constData();
        ASSERT_TRUE(server.waitForRequests(before + 2));
        const std::vector<ServerRequest> seen = server.requests();
        const ServerRequest ours = normalised(seen[before]);
        const ServerRequest theirs = normalised(seen[before + 1]);
        EXPECT_EQ(theirs.method, ours.method) << command.toStdString();
        EXPECT_EQ(theirs.target, ours.target) << command.toStdString();
        EXPECT_EQ(theirs.body, ours.body) << command.toStdString();
        // Just these headers are compared, since others, such as User-Agent, differ between the
        // two programs. A header that both leave out counts as equal.
        for (const QByteArray name : {"Content-Type", "Authorization", "X-Trace"})
            EXPECT_EQ(valuesOf(theirs, name), valuesOf(ours, name)) << name.constData() << "\n" << command.toStdString();
    }
}

} // namespace

// After a relaunch that lost the secrets kept in memory, the rows that held
// them ask for them again; a value typed in ends that.
class ApiRequestEditorLost : public ViewTest {};

TEST_F(ApiRequestEditorLost, RowsWhoseSecretWasLostAskForItAgain)
{
    QDir(ApiClient::folder()).removeRecursively();
    auto failing = std::make_shared<MemoryKeychain>();
    failing->setFailure("no Secret Service on the bus");
    // Set before the first client is made, so that client has nowhere lasting to keep its secrets
    // and holds them in memory.
    KeychainStore::setBackend(failing);
    ApiRequest r = ApiRequest::make("lost", "GET", "https://api.test/");
    r.headers = {ApiPair::make("Authorization", "Bearer in-memory"), ApiPair::make("X-Plain", "kept"),
                 ApiPair::make("Cookie", "")};
    r.auth.kind = ApiAuthKind::bearer;
    r.auth.token = QStringLiteral("tok");
    {
        auto first = readyClient();
        ApiCollection collection = ApiCollection::make(QStringLiteral("C"));
        collection.requests = {r};
        first->setCollections({collection});
        // Writes the collection out before the client goes away at the end of this block. The
        // second client can then load the request, but not the secrets that the first one held in
        // memory.
        first->flush();
    }
    auto client = readyClient();
    ApiRequestEditor editor(*client, r.id);
    editor.resize(900, 600);
    editor.show();
    editor.setTab(1);
    ApiPairsEditor* headers = editor.headersEditor();
    ASSERT_TRUE(headers);
    struct Row {
        const ApiPair& pair;
        bool lost;
    };
    // The three rows differ in one point each: a secret that was lost, an ordinary header that was
    // saved with the request, and a Cookie header that was empty and so had nothing to lose.
    for (const Row& row : {Row {r.headers[0], true}, Row {r.headers[1], false}, Row {r.headers[2], false}}) {
        SCOPED_TRACE(row.pair.key.toStdString());
        auto* value = qobject_cast<ApiTextWell*>(headers->valueField(row.pair.id));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->lost(), row.lost) << "an empty value that was never set aside is not lost";
        if (row.lost) {
            EXPECT_EQ(value->placeholderText(), "Enter it again: it was not kept");
            EXPECT_TRUE(value->toolTip().contains("it is not sent")) << value->toolTip().toStdString();
        }
    }
    editor.setTab(3);
    ApiTextWell* token = editor.authEditor()->tokenField();
    EXPECT_TRUE(token->lost());
    QTest::keyClicks(token, "typed");
    EXPECT_FALSE(token->lost());
    EXPECT_FALSE(client->secretLost(r.id, QStringLiteral("token")));
    // Lost secrets are tracked one by one, under "token" or "header/" plus the pair's id. Typing a
    // new token clears its own entry and leaves the header's.
    EXPECT_TRUE(client->secretLost(r.id, QStringLiteral("header/") + r.headers[0].id));
    client.reset();
    // The backend is shared by the whole process, so a working one is put in place for the tests
    // that follow.
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
}
