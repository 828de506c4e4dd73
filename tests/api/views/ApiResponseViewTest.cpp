// The API client's response pane offscreen over a real store: each kind of
// body reached through ApiClient::send from a loopback Python server, the
// pane's states, the summary and tabs, and that edits of the request leave
// the pane and its body viewer alone.

#include "api/ApiClient.h"
#include "api/views/ApiResponseParts.h"
#include "api/views/ApiResponseView.h"
#include "network/views/BodyView.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/Pill.h"
#include "ui/views/ViewFixture.h"

#include "api/ApiStoreSupport.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Drives the response pane through a real client whose store is emptied before each test.
// Responses get there in two ways: sent to a local Python server through the client, or put
// straight into the store. The tests then wait on the event loop until the body is prepared and
// read the pane's labels, tabs, pages and remake counter. The helpers use the id of the current
// request, so a test that replaces the request must set the id before it makes a new view.
class ApiResponseViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The folder has to go before the client is made, or the client could start with requests
        // left by an earlier test.
        QDir(ApiClient::folder()).removeRecursively();
        client = readyClient();
        // An hour in milliseconds, so that no delayed save comes due while a test runs.
        client->setSaveDelay(60 * 60 * 1000);
        client->newCollection(QStringLiteral("C"));
        client->newRequest(client->collections()[0].id);
        id = *client->selected();
    }
    void TearDown() override
    {
        // Only a test that started the server has a process here. It is killed and waited for, so
        // that it does not outlive the test or get destroyed while running.
        if (peer.state() != QProcess::NotRunning) {
            peer.kill();
            peer.waitForFinished();
        }
        ViewTest::TearDown();
    }

    // Starts the server and builds its base address from the first line it prints, which must be
    // the port: "54321" and a line break give port 54321 on the loopback address. An empty string
    // means that it did not start or printed no line within 30 s.
    QString startPeer()
    {
        peer.start(findProgram("python3", {"/usr/bin/python3"}),
                   {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/api/response_peer.py")});
        if (!peer.waitForStarted() || !QTest::qWaitFor([&] { return peer.canReadLine(); }, 30000))
            return {};
        return QStringLiteral("http://127.0.0.1:%1").arg(peer.readLine().trimmed().toInt());
    }

    // Points the request at a route, sends it and waits for its response.
    const ApiResponse* sendTo(const QString& url)
    {
        ApiRequest r = *client->request(id);
        r.setURL(url);
        client->update(r);
        bool done = false;
        client->send(id, [&](const ApiResponse&) { done = true; });
        // Null means that no answer came in time. Otherwise the response is read back from the
        // store, under the same id the pane was made with.
        if (!waitUntil([&] { return done; }, 30000))
            return nullptr;
        return client->response(id);
    }

    // Makes the pane for the request that id names at this moment; a later change of id does not
    // move it. The view refers to the client, so it must go first, which holds as the tests keep
    // it in a local variable.
    std::unique_ptr<ApiResponseView> view()
    {
        auto v = std::make_unique<ApiResponseView>(*client, id);
        v->resize(720, 420);
        v->show();
        QCoreApplication::processEvents();
        return v;
    }

    std::unique_ptr<ApiClient> client;
    QString id;
    QProcess peer;
};

// For bodies shown as text only: images and binary bodies do not reach the viewer's page, so for
// them the tests wait for bodyPrepared() alone.
bool bodyReady(ApiResponseView& v)
{
    return waitUntil([&] { return v.bodyPrepared() && v.bodyView()->ready(); }, 120000);
}

} // namespace

// One pane lives through all the routes, so each case also checks that the page of the case before
// it is replaced.
TEST_F(ApiResponseViewTest, EachKindOfBodyFromARealServer)
{
    const QString base = startPeer();
    ASSERT_FALSE(base.isEmpty()) << peer.readAllStandardError().constData();
    auto v = view();
    EXPECT_EQ(v->pane(), ApiResponseRules::Pane::none);

    // shows picks the branch of checks below. text is the label expected for a binary body or the
    // document's text for a text body, and is not read for an image.
    struct Case {
        const char* route;
        const char* shows;
        const char* text;
    };
    // The content decides along with the type: a PNG that is corrupt or huge falls back to the
    // binary page, an empty octet stream counts as text, and untyped bodies go either way. In the
    // last case the bytes EF BF BD are U+FFFD, which stands in for input that is not valid UTF-8.
    const Case cases[] = {
        {"/png", "image", ""},
        {"/corrupt-png", "binary", "Binary response: image/png"},
        {"/huge-png", "binary", "Binary response: image/png"},
        {"/octet", "binary", "Binary response: application/octet-stream"},
        {"/octet-empty", "text", ""},
        {"/untyped-text", "text", "plain words, no type"},
        {"/untyped-binary", "binary", "Binary response: unknown type"},
        {"/bad-utf8", "text", "ok \xEF\xBF\xBD\xEF\xBF\xBD ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        ASSERT_TRUE(sendTo(base + c.route));
        ASSERT_TRUE(waitUntil([&] { return v->bodyPrepared(); }, 30000));
        EXPECT_EQ(v->pane(), ApiResponseRules::Pane::tabs);
        const QString shows = QString::fromLatin1(c.shows);
        if (shows == u"image") {
            EXPECT_TRUE(v->image()->isVisibleTo(v.get()));
            EXPECT_EQ(v->image()->pixmap().size(), QSize(40, 20));
        } else if (shows == u"binary") {
            EXPECT_EQ(v->binaryText()->text(), QString::fromUtf8(c.text));
            EXPECT_TRUE(v->binarySave()->isVisibleTo(v.get()));
        } else {
            // Asserted before the wait, since the viewer says nothing about this body if another
            // page is the current one.
            ASSERT_EQ(v->currentBodyPage(), v->bodyView());
            ASSERT_TRUE(bodyReady(*v));
            EXPECT_EQ(v->bodyView()->document()->text(), QString::fromUtf8(c.text));
        }
    }
    EXPECT_EQ(v->statusPill()->text(), "200 Ok") << "each word of the reason capitalised";

    // A 404 that takes 1.5 s: "Sending…" over the older response until it comes.
    ApiRequest r = *client->request(id);
    r.setURL(base + "/slow-404");
    client->update(r);
    client->send(id);
    // Checked before the event loop turns again, so send() itself must have switched the pane.
    EXPECT_EQ(v->pane(), ApiResponseRules::Pane::sending);
    ASSERT_TRUE(waitUntil([&] { return !client->sending().contains(id); }, 30000));
    EXPECT_EQ(v->pane(), ApiResponseRules::Pane::tabs);
    EXPECT_EQ(v->statusPill()->text(), "404 Not Found");
    EXPECT_EQ(v->statusPill()->color(), Theme::orange());

    // The 10 MB JSON body ends up in the viewer, prepared off the UI thread.
    ASSERT_TRUE(sendTo(base + "/big-json"));
    ASSERT_TRUE(bodyReady(*v));
    // Guards the test's own premise: a small body would not show that large ones get through.
    EXPECT_GT(client->response(id)->data.size(), 8'000'000);
    EXPECT_TRUE(v->bodyView()->document()->isJson());
}

// The response is stored before the view is made, so no server is needed and the pane must fill
// itself from what is already there.
TEST_F(ApiResponseViewTest, SummaryTabsAndChecks)
{
    ApiResponse r;
    r.status = 201;
    r.ms = 1500;
    r.date = QDateTime::currentDateTimeUtc();
    r.headers = {{"Content-Type", "application/json"}, {"X-Trace", "abc"}};
    r.data = "{\"id\":7}";
    r.checks = {{"a", "Status equals 201", true, "201"},
                {"b", "JSON id equals 8", false, "7"},
                {"c", "Time, ms < 2000", true, "1500"}};
    r.captured = {"orderId", "userId"};
    client->setResponse(id, r);
    auto v = view();
    // 1500 ms is written in seconds with two decimals, and the body {"id":7} is 8 bytes long. Two
    // of the three checks passed, which gives "Checks 2/3" on the tab and "1 failed" on the
    // button.
    EXPECT_EQ(v->durationLabel()->text(), "1.50 s");
    EXPECT_EQ(v->sizeLabel()->text(), "8 B");
    EXPECT_EQ(v->tabs()->items(), QStringList({"Body", "Headers 2", "Checks 2/3", "Timing"}));
    ASSERT_TRUE(v->checksButton());
    EXPECT_EQ(v->checksButton()->text(), "1 failed");
    EXPECT_EQ(v->capturedLabel()->text(), "saved {{orderId}} {{userId}}");
    v->checksButton()->click();
    // The pane's own tab and the selection of the tab strip are read separately, because a click
    // on the button has to move both.
    EXPECT_EQ(v->tab(), 2);
    EXPECT_EQ(v->tabs()->selection(), 2);
    QStringList texts;
    for (QLabel* l : v->checksPage()->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_EQ(texts, QStringList({"Status equals 201", "JSON id equals 8", "got 7", "Time, ms < 2000"}))
        << "in stored order, only the failed one says what it got";

    v->setTab(1);
    auto* headers = qobject_cast<ApiHeadersList*>(v->headersPage());
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->rows(), 2);
    // Rows count from 0, so 1 is X-Trace. copyLine() takes the name and the value, copyValue() the
    // value alone.
    headers->copyLine(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "X-Trace: abc");
    headers->copyValue(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "application/json");

    // The timing tab: 0 ms draws 2 points, a missing phase nothing, a phase
    // past the total the whole track.
    ApiResponse timed = r;
    // The date moves on by a second so that this counts as a new response.
    timed.date = r.date.addSecs(1);
    timed.ms = 0.4;
    timed.timing = ApiTiming{0.0, std::nullopt, 5.0, 0.5, std::nullopt, std::nullopt};
    client->setResponse(id, timed);
    v->setTab(3);
    // Lets the chart be laid out before the widths of its bars are measured.
    QCoreApplication::processEvents();
    ASSERT_TRUE(v->timingChart());
    const auto bars = v->timingChart()->bars();
    // Asserted, not just expected, because the lines below index into the bars.
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_EQ(bars[0].fill.width(), 2.0);
    EXPECT_EQ(bars[1].fill.width(), 0.0);
    EXPECT_EQ(bars[2].fill.width(), bars[2].track.width());
    // The total of 0.4 ms is raised to 1 ms for the scale, so a phase of 0.5 ms fills half the
    // track. Against 0.4 ms it would be past the total and fill all of it.
    EXPECT_DOUBLE_EQ(bars[3].fill.width(), bars[3].track.width() / 2) << "0.4 ms scales against 1 ms";

    // An error: the view with its text and URL, no tabs and no save button.
    ApiResponse failed;
    failed.error = "Could not connect to the server";
    failed.url = "http://127.0.0.1:9/x";
    failed.date = timed.date.addSecs(1);
    client->setResponse(id, failed);
    EXPECT_EQ(v->pane(), ApiResponseRules::Pane::error);
    EXPECT_EQ(v->statusPill()->text(), "ERR");
    EXPECT_EQ(v->errorText()->text(), "Could not connect to the server");
    EXPECT_EQ(v->errorURL()->text(), "http://127.0.0.1:9/x");
    // With an error the button does not exist at all, while the tabs still exist and are only
    // hidden.
    EXPECT_FALSE(v->saveButton());
    EXPECT_FALSE(v->tabs()->isVisibleTo(v.get()));
}

// Gives the viewer a mode and a search that differ from its defaults, so that a rebuilt viewer
// would show by losing them. The remake counter is read once the body is ready and serves as the
// baseline.
TEST_F(ApiResponseViewTest, EditsOfTheRequestLeaveThePaneAndItsViewerAlone)
{
    ApiResponse r;
    r.status = 200;
    r.date = QDateTime::currentDateTimeUtc();
    r.headers = {{"Content-Type", "application/json"}};
    r.data = "{\"a\":{\"b\":[1,2,3]},\"name\":\"x\"}";
    client->setResponse(id, r);
    auto v = view();
    ASSERT_TRUE(bodyReady(*v));
    v->bodyView()->setMode(1);
    v->bodyView()->setQuery("name");
    const int remakes = v->remakes();

    // Four updates in a row change the stored request as typing would, while its response stays
    // the same.
    for (const char* url : {"h", "ht", "htt", "http://x"}) {
        ApiRequest req = *client->request(id);
        req.setURL(url);
        client->update(req);
    }
    // A response of another request changes the store's responses too.
    client->setResponse("another request", r);
    // Leaving the Body tab and returning must show the same viewer again, not make another one.
    v->setTab(1);
    v->setTab(0);
    EXPECT_EQ(v->remakes(), remakes) << "the pane was made again without a new response";
    EXPECT_EQ(v->bodyView()->mode(), 1);
    EXPECT_EQ(v->bodyView()->query(), "name");

    // A new response (a new date) starts the viewer afresh.
    ApiResponse again = r;
    again.date = r.date.addSecs(5);
    client->setResponse(id, again);
    ASSERT_TRUE(bodyReady(*v));
    // Exactly one more: a single new response must not make the pane twice. Mode 0 and an empty
    // query are what a fresh viewer starts with.
    EXPECT_EQ(v->remakes(), remakes + 1);
    EXPECT_EQ(v->bodyView()->mode(), 0);
    EXPECT_EQ(v->bodyView()->query(), "");
}

TEST_F(ApiResponseViewTest, ALargeBodyMadeReadyAfterTheViewWentIsDropped)
{
    ApiResponse r;
    r.status = 200;
    r.date = QDateTime::currentDateTimeUtc();
    r.headers = {{"Content-Type", "application/json"}};
    QByteArray big = "[";
    // The entries come to about 2.5 MB, enough for the body to be prepared on a worker.
    for (int i = 0; i < 200000; ++i)
        big += "{\"i\":" + QByteArray::number(i) + "},";
    // Each entry ends in a comma, and JSON allows none before the closing bracket, so a plain 0
    // follows as the last element: {"i":199999},0].
    big += "0]";
    r.data = big;
    client->setResponse(id, r);
    {
        // Gone before the event loop turns: the worker's answer, posted to
        // this thread, can only come after it, however fast the worker is.
        ApiResponseView gone(*client, id);
        EXPECT_FALSE(gone.bodyPrepared()) << "a large body is made ready off the UI thread";
    }
    // The worker's answer arrives for a view that is gone.
    QThreadPool::globalInstance()->waitForDone(30000);
    QCoreApplication::processEvents();
    // A second view on the same stored response must still prepare the body and show it.
    auto v = view();
    ASSERT_TRUE(bodyReady(*v));
    EXPECT_TRUE(v->bodyView()->document()->isJson());
}

TEST_F(ApiResponseViewTest, RendersEachPaneInDarkAndLight)
{
    for (const char* theme : {"midnight", "daylight"}) {
        SCOPED_TRACE(theme);
        settings->setTheme(QString::fromLatin1(theme));
        // After the first theme the request holds an error response. A new request brings back the
        // empty pane for the first picture, and id must follow it before view() is called.
        client->remove(id);
        client->newRequest(client->collections()[0].id);
        id = *client->selected();
        auto v = view();
        screenshot(*v, QStringLiteral("api-response-none-%1").arg(theme));
        ApiResponse r;
        r.status = 200;
        r.ms = 245;
        r.date = QDateTime::currentDateTimeUtc();
        r.headers = {{"Content-Type", "application/json"}, {"Server", "loopback"}};
        r.data = "{\"user\":{\"id\":7,\"name\":\"Ada\"},\"roles\":[\"admin\",\"dev\"]}";
        r.checks = {{"a", "Status equals 200", true, "200"}, {"b", "JSON user.id equals 8", false, "7"}};
        r.captured = {"userId"};
        // All six phases are set, and their sum of 207.5 ms stays below the total of 245 ms, so no
        // bar is cut off at the end of its track.
        r.timing = ApiTiming{2.1, 4.3, 8.0, 0.4, 180.2, 12.5};
        client->setResponse(id, r);
        // The body is prepared apart from the store change, so the picture has to wait for it. The
        // error pane further down needs no such wait.
        ASSERT_TRUE(bodyReady(*v));
        screenshot(*v, QStringLiteral("api-response-body-%1").arg(theme));
        v->setTab(2);
        screenshot(*v, QStringLiteral("api-response-checks-%1").arg(theme));
        v->setTab(3);
        screenshot(*v, QStringLiteral("api-response-timing-%1").arg(theme));
        ApiResponse failed;
        failed.error = "Could not connect to the server";
        failed.url = "http://127.0.0.1:9/x";
        failed.date = r.date.addSecs(1);
        client->setResponse(id, failed);
        screenshot(*v, QStringLiteral("api-response-error-%1").arg(theme));
    }
}
