/*
 * Drives the updater against a local HTTP server and checks what it decides, stores, signals and
 * requests. The plain tests cover version order, feed parsing, notes addresses and notes joining
 * as pure functions. The fixture tests share one server, one settings store and one settable
 * clock, so a second updater made within a test starts from what the first one stored, as after a
 * restart. A route has to be set before the call that fetches it, and a signal spy has to exist
 * before the call that emits. Blocks within a test build on the settings and request counts left
 * by the blocks above them.
 */
#include "updater/Updater.h"

#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "support/HTTPTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <mutex>

using namespace mirelto;
using namespace mirelto::test;
using namespace std::chrono_literals;

namespace {

const QByteArray feedPath = "/downloads/updates/linux/latest.json";

// `extra` is spliced in before the closing brace, so it has to start with a comma. `version` goes
// in without JSON escaping. The checksum is in capitals so that a test can see it come out in
// lower case.
QByteArray feed(const QString& version, const QByteArray& extra = {})
{
    return "{\"version\":\"" + version.toUtf8() + "\",\"url\":\"https://dl.example/MirelTo.zip\","
           "\"sha256\":\"ABCDEF0123\"" + extra + "}";
}

ServerReply json(int status, const QByteArray& body)
{
    return ServerReply::text(status, body, "application/json");
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Error messages are compared as English text, so the language must not depend on the
        // machine.
        L10n::setLanguageForTesting(QStringLiteral("en"));
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        defaults.setString("updates.feedURL", server.url(QString::fromLatin1(feedPath)));
        defaults.setString("service.api", server.url(QString()));
    }

    // The clock callback reads the fixture's `clock` at each call, so a test can move time under
    // an existing updater. It captures the fixture, so the updater must not outlive the test.
    std::unique_ptr<Updater> make(const QString& current = QStringLiteral("2.3.0"))
    {
        auto u = std::make_unique<Updater>(defaults, current);
        u->setClock([this] { return clock; });
        u->setTimeouts(20, 15);
        return u;
    }

    // Checks and waits for the answer.
    static void checkNow(Updater& u, bool manual)
    {
        // The end of a check is read from `lastCheckChanged` because a failed check records its
        // time too. Some tests repeat checks without moving the clock, so the signal has to come
        // even when the time is the same as before.
        QSignalSpy done(&u, &Updater::lastCheckChanged);
        u.check(manual);
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(done.wait(30000)) << "the feed request is answered";
        EXPECT_FALSE(u.checking());
    }

    // Matches on the path without the query, so `/v1/whatsnew` also finds requests that carry
    // parameters.
    std::vector<ServerRequest> requestsTo(const QByteArray& path) const
    {
        std::vector<ServerRequest> out;
        for (const ServerRequest& r : server.requests())
            if (r.path() == path)
                out.push_back(r);
        return out;
    }

    HTTPTestServer server;
    Defaults defaults;
    QDateTime clock = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
};

} // namespace

TEST(UpdaterCompare, VersionOrder)
{
    struct Row {
        const char* a;
        const char* b;
        int result;
    };
    // Parts compare as numbers, so 2 is below 10, and an absent part counts as 0, so 1.2 equals
    // 1.2.0. The suffix of 1.2.3-beta adds nothing, but the last 2 of 1.2.3-rc.2 is one more
    // number against an absent one and wins. Empty parts are dropped: 1..2 is 1.2, not 1.0.2. A
    // number too large for 64 bits reads as 0, while the largest signed value is still told apart
    // from its neighbour.
    const Row rows[] = {
        {"v1.10.0", "1.9.9", 1},
        {"1.2", "1.2.0", 0},
        {"1.2.3-beta", "1.2.3", 0},
        {"1.2.3-rc.2", "1.2.3", 1},
        {"", "0", 0},
        {"2", "10", -1},
        {"1.2v", "v1.2", 0},
        {"vv1.3", "1.2", 1},
        // An upper-case V is not stripped: the part reads as 0.
        {"V2.0", "1.0", -1},
        {"1..2", "1.2", 0},
        {".-.", "", 0},
        {"+3", "3", 0},
        {"1. 2", "1.0", 0},
        {"99999999999999999999", "0", 0},
        {"9223372036854775807", "9223372036854775806", 1},
        {"1.0.0.1", "1", 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Updater::compare(r.a, r.b), r.result) << r.a << " vs " << r.b;
        // Swapping the arguments has to flip the sign, so the table lists each pair in one
        // direction only.
        EXPECT_EQ(Updater::compare(r.b, r.a), -r.result) << r.b << " vs " << r.a;
    }
}

TEST(UpdaterFeed, OnlyTheFeedFormIsARelease)
{
    const auto full = Updater::parseFeed(R"({"version":"2.4.0","url":"https://dl.example/a.zip","sha256":"AbC",
        "notes":"- fixed","size":1234,"signature":"c2ln","other":1})");
    ASSERT_TRUE(full);
    // The checksum is lowered from AbC to abc, and the unknown key `other` is ignored.
    EXPECT_EQ(*full, (UpdateInfo{"2.4.0", "- fixed", QUrl("https://dl.example/a.zip"), "abc", 1234, "c2ln"}));

    // Notes, size and signature are optional: a value of the wrong type falls back to empty or 0
    // and does not reject the release. The string "12" is not converted to a number.
    const auto lean = Updater::parseFeed(R"({"version":"2.4.0","url":"http://dl.example/a.zip","sha256":"x",
        "notes":5,"size":"12","signature":["x"]})");
    ASSERT_TRUE(lean);
    EXPECT_EQ(lean->notes, "");
    EXPECT_EQ(lean->size, 0);
    EXPECT_EQ(lean->signature, "");
    // A size that is not a whole number counts as no size.
    EXPECT_EQ(Updater::parseFeed(R"({"version":"1","url":"https://a.example/z","sha256":"x","size":12.5})")->size, 0);

    // Version, address and checksum must all be strings, and the address must be absolute http or
    // https with a valid host. One failure is enough to reject the whole feed.
    for (const char* bad : {
             "", "[]", "\"2.4.0\"", "{", R"({"url":"https://a.example/z","sha256":"x"})",
             R"({"version":2,"url":"https://a.example/z","sha256":"x"})",
             R"({"version":"2","sha256":"x"})",
             R"({"version":"2","url":"https://a.example/z"})",
             R"({"version":"2","url":"https://a.example/z","sha256":null})",
             R"({"version":"2","url":"file:///etc/passwd","sha256":"x"})",
             R"({"version":"2","url":"ftp://a.example/z","sha256":"x"})",
             R"({"version":"2","url":"/relative/z.zip","sha256":"x"})",
             R"({"version":"2","url":"https://","sha256":"x"})",
             R"({"version":"2","url":"https://a b.example/z","sha256":"x"})",
         })
        EXPECT_FALSE(Updater::parseFeed(bad)) << bad;
}

TEST_F(UpdaterTest, DecisionsAfterEachAnswer)
{
    auto u = make("2.3.0");

    // The same version: up to date, also without notes or size.
    server.route(feedPath, json(200, feed("v2.3")));
    // v2.3 equals 2.3.0 because the v is stripped and the absent third part counts as 0.
    checkNow(*u, false);
    EXPECT_TRUE(u->upToDate());
    EXPECT_FALSE(u->available());
    EXPECT_FALSE(u->showUpdate());
    EXPECT_EQ(u->lastCheck(), clock);
    // The time is stored as a number of seconds since the epoch, not as a date string.
    EXPECT_EQ(defaults.number("updates.lastCheck"), double(clock.toSecsSinceEpoch()));

    // Newer, found by an automatic check: offered in the sheet.
    server.route(feedPath, json(200, feed("2.4.0", R"(,"notes":"## Fixes","size":77,"signature":"c2ln")")));
    checkNow(*u, false);
    EXPECT_FALSE(u->upToDate());
    ASSERT_TRUE(u->available());
    EXPECT_EQ(*u->available(),
              (UpdateInfo{"2.4.0", "## Fixes", QUrl("https://dl.example/MirelTo.zip"), "abcdef0123", 77, "c2ln"}));
    EXPECT_TRUE(u->showUpdate());

    // Skipped: an automatic check stays silent but keeps the offer.
    u->skip();
    EXPECT_FALSE(u->showUpdate());
    // The skip is stored as a version, not as a flag, so it silences 2.4.0 and leaves 2.5.0 free
    // to be offered below.
    EXPECT_EQ(defaults.string("updates.skipped"), "2.4.0");
    checkNow(*u, false);
    EXPECT_TRUE(u->available());
    EXPECT_FALSE(u->showUpdate());
    // A manual check shows the skipped version anyway.
    checkNow(*u, true);
    EXPECT_TRUE(u->showUpdate());
    // Closed by hand so that a later true can only come from the next check.
    u->setShowUpdate(false);

    // A newer version than the skipped one is offered again.
    server.route(feedPath, json(200, feed("2.5.0")));
    checkNow(*u, false);
    EXPECT_TRUE(u->showUpdate());
    EXPECT_EQ(u->installRequests(), 0);
    u->setShowUpdate(false);

    // Automatic installation: only for automatic checks.
    u->setAutoInstall(true);
    EXPECT_EQ(defaults.boolean("updates.autoInstall"), true);
    checkNow(*u, false);
    // With automatic installation on, the check raises the request counter in place of opening the
    // sheet.
    EXPECT_EQ(u->installRequests(), 1);
    EXPECT_FALSE(u->showUpdate());
    checkNow(*u, true);
    EXPECT_EQ(u->installRequests(), 1);
    EXPECT_TRUE(u->showUpdate());

    // Back to the running version: nothing available any more.
    server.route(feedPath, json(200, feed("2.3.0")));
    checkNow(*u, true);
    EXPECT_FALSE(u->available());
    EXPECT_TRUE(u->upToDate());

    // Every feed request was a plain GET of the feed.
    for (const ServerRequest& r : requestsTo(feedPath)) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.target, feedPath);
        EXPECT_TRUE(r.body.isEmpty());
    }
    // One request for each of the eight checks above; skipping and changing settings send nothing.
    EXPECT_EQ(requestsTo(feedPath).size(), 8u);
}

TEST_F(UpdaterTest, FailuresPublishOnlyForManualChecks)
{
    auto u = make("2.3.0");
    server.route(feedPath, json(200, feed("2.4.0")));
    checkNow(*u, false);
    ASSERT_TRUE(u->available());
    // The offer of 2.4.0 stays while its sheet is closed, so the loop can tell a kept offer from a
    // reopened sheet.
    u->setShowUpdate(false);

    struct Case {
        const char* name;
        ServerReply reply;
        QString message;
    };
    // Most bodies name version 9, which would be offered if a failed answer were used. The 500
    // carries a valid feed, so the status alone must reject it. An answer of the wrong form still
    // reports HTTP 200, the status it came with. An empty message means that just the presence of
    // an error is checked. The last body exceeds the cap because its notes alone fill `feedLimit`.
    const std::vector<Case> cases = {
        {"500", json(500, feed("9.0.0")), "Could not read the update feed (HTTP 500)"},
        {"not the form", json(200, R"({"version":"9.0.0"})"), "Could not read the update feed (HTTP 200)"},
        {"file address", json(200, R"({"version":"9","url":"file:///bin/sh","sha256":"x"})"),
         "Could not read the update feed (HTTP 200)"},
        {"a redirect to file:", ServerReply::redirect(302, "file:///etc/passwd"), {}},
        {"over the cap", json(200, feed("9.0.0", ",\"notes\":\"" + QByteArray(Updater::feedLimit, 'x') + "\"")), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(feedPath, c.reply);
        // Moving the clock makes the comparison with `lastCheck` prove that this round's check
        // stored its time.
        clock = clock.addSecs(60);
        checkNow(*u, false);
        // From the second round on, the manual check before has left an error, so the automatic
        // one must clear it and then add none of its own.
        EXPECT_EQ(u->error(), "");
        EXPECT_EQ(u->lastCheck(), clock) << "a failed check is a check too";
        EXPECT_TRUE(u->available()) << "an automatic failure keeps the offer";

        checkNow(*u, true);
        if (!c.message.isEmpty())
            EXPECT_EQ(u->error(), c.message);
        else
            EXPECT_FALSE(u->error().isEmpty());
        EXPECT_FALSE(u->showUpdate());
        EXPECT_FALSE(u->upToDate());
    }

    // The next check clears the error when it starts.
    server.route(feedPath, json(200, feed("2.3.0")));
    QSignalSpy errors(u.get(), &Updater::errorChanged);
    checkNow(*u, true);
    EXPECT_EQ(u->error(), "");
    EXPECT_TRUE(u->upToDate());
}

TEST_F(UpdaterTest, NoServerAndASilentOneEndTheCheck)
{
    defaults.setString("updates.feedURL", QStringLiteral("http://127.0.0.1:%1/feed").arg(closedPort()));
    auto u = make();
    checkNow(*u, true);
    EXPECT_FALSE(u->error().isEmpty()) << "the connection error's own words";
    EXPECT_TRUE(u->lastCheck());

    // Set after the updater was made: the feed address is read for each check, not kept from
    // construction.
    defaults.setString("updates.feedURL", server.url("/silent"));
    server.route("/silent", [] {
        ServerReply r;
        r.silent = true;
        return r;
    }());
    // Short timeouts let the updater give up on the silent server well before the test's own wait
    // of 30 seconds runs out.
    u->setTimeouts(1, 1);
    QSignalSpy checking(u.get(), &Updater::checkingChanged);
    u->check(true);
    // A second check while one runs publishes nothing and sends nothing.
    u->check(true);
    // The state turns to checking inside the first call, so the count is already 1 here. The wait
    // below is for the change back.
    EXPECT_EQ(checking.size(), 1);
    ASSERT_TRUE(checking.wait(30000));
    EXPECT_FALSE(u->checking());
    EXPECT_FALSE(u->error().isEmpty());
    EXPECT_EQ(requestsTo("/silent").size(), 1u);
}

TEST_F(UpdaterTest, StoredSettingsOfAnotherTypeReadAsAbsent)
{
    // Each key holds a type its reader does not expect, so the built-in values apply: automatic
    // checks on, automatic installation off, no last check.
    defaults.setString("updates.autoCheck", "no");
    defaults.setNumber("updates.autoInstall", 1);
    defaults.setString("updates.lastCheck", "yesterday");
    auto u = make();
    EXPECT_TRUE(u->autoCheck());
    EXPECT_FALSE(u->autoInstall());
    EXPECT_FALSE(u->lastCheck());

    // Every write stores, also of an unchanged value.
    QSignalSpy changed(u.get(), &Updater::autoCheckChanged);
    u->setAutoCheck(true);
    // The value was already true, yet the write replaces the stored string "no" with a real
    // boolean. The change signal stays out because the value in effect did not change.
    EXPECT_EQ(defaults.boolean("updates.autoCheck"), true);
    EXPECT_EQ(changed.size(), 0);
    u->setAutoCheck(false);
    EXPECT_EQ(changed.size(), 1);

    defaults.setNumber("updates.lastCheck", 1'700'000'000.5);
    // The half second survives as 500 ms, so stored times may have a fraction.
    EXPECT_EQ(make()->lastCheck(), QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, Qt::UTC));
    // The false written above is read back by a new updater from the shared settings.
    EXPECT_FALSE(make()->autoCheck());
    EXPECT_EQ(make("")->current(), "0.0.0");
}

TEST_F(UpdaterTest, LaunchChecksOnlyWhenDueAndTheTimerRegardless)
{
    server.route(feedPath, json(200, feed("2.3.0")));

    // Checked five hours ago: the launch does not check.
    defaults.setNumber("updates.lastCheck", double(clock.addSecs(-5 * 3600).toSecsSinceEpoch()));
    auto recent = make();
    // An hour keeps the timer from firing during the test, so a request could only come from the
    // launch.
    recent->setInterval(1h);
    recent->start();
    QTest::qWait(200);
    EXPECT_EQ(requestsTo(feedPath).size(), 0u);
    EXPECT_FALSE(recent->checking());

    // Six hours and a second: it does.
    defaults.setNumber("updates.lastCheck", double(clock.addSecs(-21'601).toSecsSinceEpoch()));
    auto due = make();
    due->setInterval(1h);
    due->start();
    // `start()` begins a due check before it returns.
    EXPECT_TRUE(due->checking());
    ASSERT_TRUE(server.waitForRequests(1));
    // The finished check stores the current clock as the last check, so the next updater is not
    // due at launch and its requests come from the timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !due->checking(); }, 30000));

    // The timer checks although the last check was a moment ago, and only
    // while automatic checks are on; a second start() changes nothing.
    auto ticking = make();
    ticking->setInterval(50ms);
    ticking->start();
    ticking->start();
    // One request is from the launch above, so three mean that the timer fired at least twice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo(feedPath).size() >= 3; }, 30000));
    ticking->setAutoCheck(false);
    // Switching off does not take back a check that is already running, so its request has to be
    // finished before the count is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ticking->checking(); }, 30000));
    const size_t seen = requestsTo(feedPath).size();
    // 300 ms would hold about six ticks of the 50 ms timer.
    QTest::qWait(300);
    EXPECT_EQ(requestsTo(feedPath).size(), seen);

    // Automatic checks off: no launch check either.
    auto off = make();
    off->setAutoCheck(false);
    // Without a stored time no recent check can hold the launch back, so only the stored setting
    // keeps it quiet.
    defaults.remove("updates.lastCheck");
    auto quiet = make();
    quiet->start();
    QTest::qWait(200);
    EXPECT_EQ(requestsTo(feedPath).size(), seen);
}

TEST(UpdaterNotes, AddressCarriesTheQueryInOrder)
{
    const QString base = "http://127.0.0.1:9";
    struct Row {
        const char* lang;
        std::optional<QString> since;
        const char* query;
    };
    // Without a `since` version the query asks for one release; with one, `since` takes the place
    // of `limit`. Spanish falls back to the English locale. Reserved characters in the version are
    // escaped, or the & in 1.0+b&c=d would start a new parameter.
    const Row rows[] = {
        {"cs", std::nullopt, "platform=linux&locale=cs&current=2.3.0&limit=1"},
        {"es", std::nullopt, "platform=linux&locale=en&current=2.3.0&limit=1"},
        {"ru", QString("2.1.0"), "platform=linux&locale=ru&current=2.3.0&since=2.1.0"},
        {"en", QString("1.0+b&c=d"), "platform=linux&locale=en&current=2.3.0&since=1.0%2Bb%26c%3Dd"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Updater::notesAddress(base, r.lang, "2.3.0", r.since).toString(QUrl::FullyEncoded),
                  base + "/v1/whatsnew?" + r.query)
            << r.lang;
    // A base that cannot form an address gives an empty one, which callers can test for.
    EXPECT_TRUE(Updater::notesAddress("not a base", "en", "1", std::nullopt).isEmpty());
}

TEST(UpdaterNotes, ReleasesJoinAsMarkdown)
{
    struct Row {
        const char* name;
        QByteArray body;
        QString notes;
    };
    // A single release shows its title as the heading, without the version, or just its body if it
    // has no title. Several get a heading of version and title each, and empty fields leave their
    // separators in place: the third release, with a number for a title, becomes a bare heading.
    // One entry that is not an object empties the whole result.
    const Row rows[] = {
        {"one", R"({"releases":[{"version":"2.3.0","title":"Faster","body":"- quick"}]})", "## Faster\n\n- quick"},
        {"one without title", R"({"releases":[{"version":"2.3.0","body":"Only body"}]})", "Only body"},
        {"several",
         R"({"releases":[{"version":"2.3.0","title":"A","body":"x"},{"version":"2.2.0","body":"y"},{"title":5}]})",
         "## 2.3.0 · A\n\nx\n\n## 2.2.0 · \n\ny\n\n##  · \n\n"},
        {"nothing in a release", R"({"releases":[{"version":1}]})", ""},
        {"empty", R"({"releases":[]})", ""},
        {"not an array", R"({"releases":{"version":"1"}})", ""},
        {"a non-object among them", R"({"releases":[{"title":"A","body":"x"},"B"]})", ""},
        {"not an object", R"([{"title":"A"}])", ""},
        {"not JSON", "<html>", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Updater::joinNotes(r.body), r.notes) << r.name;
}

TEST_F(UpdaterTest, NotesRequestsAndWhatsNew)
{
    struct Lang {
        const char* lang;
        const char* locale;
    };
    auto u = make("2.3.0");
    for (const Lang l : {Lang{"cs", "cs"}, Lang{"es", "en"}, Lang{"ru", "ru"}}) {
        // The language is part of the title, so notes left from the round before cannot pass for
        // this round's answer.
        server.route("/v1/whatsnew", json(200, R"({"releases":[{"title":"T)" + QByteArray(l.lang) + R"(","body":"b"}]})"));
        u->setLanguage(l.lang);
        // Cleared before the spy exists, so the spy sees only the change made by the fetched
        // notes.
        u->setWhatsNew(std::nullopt);
        QSignalSpy shown(u.get(), &Updater::whatsNewChanged);
        u->showCurrentNotes();
        ASSERT_TRUE(shown.wait(30000));
        // The version shown is the running one; the reply does not name any.
        EXPECT_EQ(u->whatsNew(), (WhatsNew{"2.3.0", "## T" + QString(l.lang) + "\n\nb"}));
        const ServerRequest last = requestsTo("/v1/whatsnew").back();
        EXPECT_EQ(last.method, "GET");
        EXPECT_EQ(last.target, "/v1/whatsnew?platform=linux&locale=" + QByteArray(l.locale) + "&current=2.3.0&limit=1");
    }

    // The status is not looked at: a 500 with releases shows them.
    server.route("/v1/whatsnew", json(500, R"({"releases":[{"body":"kept"}]})"));
    int calls = 0;
    QString got;
    u->fetchNotes("2.3.0", QString("2.0.0"), [&](const QString& notes) {
        // The callback arrives on the application's main thread, so it may touch interface state.
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ++calls;
        got = notes;
    });
    EXPECT_EQ(calls, 0) << "never inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 30000));
    EXPECT_EQ(got, "kept");

    // Over 4 MiB: a failure.
    server.route("/v1/whatsnew",
                 json(200, R"({"releases":[{"body":")" + QByteArray(Updater::notesLimit, 'x') + "\"}]}"));
    // A marker value tells a delivered empty string from a callback that never ran.
    got = "unset";
    u->fetchNotes("2.3.0", std::nullopt, [&](const QString& notes) {
        ++calls;
        got = notes;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 1; }, 30000));
    EXPECT_EQ(got, "");

    // No service at all: the sheet opens with nothing, which it says.
    defaults.setString("service.api", QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    u->setWhatsNew(std::nullopt);
    QSignalSpy shown(u.get(), &Updater::whatsNewChanged);
    u->showCurrentNotes();
    ASSERT_TRUE(shown.wait(30000));
    // Notes asked for by the user open even when empty, unlike those at launch, which then stay
    // hidden.
    EXPECT_EQ(u->whatsNew(), (WhatsNew{"2.3.0", ""}));

    // A base that is no address: answered at once, with "".
    defaults.setString("service.api", "http://[bad");
    calls = 0;
    u->fetchNotes("2.3.0", std::nullopt, [&](const QString& notes) {
        ++calls;
        got = notes;
    });
    // The exception to the rule above: with no address to ask, the callback runs inside the call.
    // The wait below catches a second, late one.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, "");
    QTest::qWait(100);
    EXPECT_EQ(calls, 1);
}

TEST_F(UpdaterTest, LaunchShowsTheNotesOfANewlyInstalledVersion)
{
    // Keeps feed requests out, so the server's total counts notes requests only.
    defaults.setBool("updates.autoCheck", false);
    server.route("/v1/whatsnew", json(200, R"({"releases":[{"version":"2.3.0","title":"New","body":"n"},
        {"version":"2.2.0","title":"Old","body":"o"}]})"));

    // First launch: nothing shown, nothing asked, the version kept.
    {
        // Each block destroys its updater and the next makes a new one on the same settings, which
        // stands for a restart.
        auto u = make("2.2.0");
        u->start();
        QTest::qWait(200);
        EXPECT_FALSE(u->whatsNew());
        EXPECT_EQ(defaults.string("updates.seenVersion"), "2.2.0");
        EXPECT_TRUE(server.requests().empty());
    }

    // The same version again: nothing.
    {
        auto u = make("2.2.0");
        u->start();
        QTest::qWait(200);
        EXPECT_FALSE(u->whatsNew());
        EXPECT_TRUE(server.requests().empty());
    }

    // A newer version with notes kept for it: shown at once, no request.
    defaults.setData("updates.pendingNotes", R"({"version":"2.3.0","notes":"Kept notes"})");
    {
        auto u = make("2.3.0");
        u->start();
        // Checked without running the event loop: `start()` itself publishes kept notes.
        EXPECT_EQ(u->whatsNew(), (WhatsNew{"2.3.0", "Kept notes"}));
        QTest::qWait(200);
        EXPECT_TRUE(server.requests().empty());
        EXPECT_EQ(defaults.string("updates.seenVersion"), "2.3.0");
    }

    // A newer version whose kept notes are another's (or not the form): the
    // notes since the last seen version are fetched.
    for (const QByteArray& pending : {QByteArray(R"({"version":"2.4.0","notes":"x"})"), QByteArray("[1]"),
                                      QByteArray(R"({"version":"2.4.1","notes":""})")}) {
        // Set back each round, because a start records the running version as seen and the next
        // round would then find nothing new.
        defaults.setString("updates.seenVersion", "2.3.0");
        defaults.setData("updates.pendingNotes", pending);
        const size_t before = server.requests().size();
        auto u = make("2.4.1");
        QSignalSpy shown(u.get(), &Updater::whatsNewChanged);
        u->start();
        EXPECT_FALSE(u->whatsNew());
        ASSERT_TRUE(shown.wait(30000));
        // Two releases came back, so both get headings with their versions, in the order of the
        // reply.
        EXPECT_EQ(u->whatsNew(), (WhatsNew{"2.4.1", "## 2.3.0 · New\n\nn\n\n## 2.2.0 · Old\n\no"}));
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().back().target,
                  "/v1/whatsnew?platform=linux&locale=en&current=2.4.1&since=2.3.0");
    }

    // Notes that come back empty show nothing.
    server.route("/v1/whatsnew", json(200, R"({"releases":[]})"));
    defaults.setString("updates.seenVersion", "2.3.0");
    defaults.remove("updates.pendingNotes");
    auto u = make("2.5.0");
    u->start();
    // Three requests came from the loop above; the fourth is this launch's. Since no signal is
    // expected, the pause after it gives the answer time to arrive.
    ASSERT_TRUE(server.waitForRequests(4));
    QTest::qWait(200);
    EXPECT_FALSE(u->whatsNew());
}
