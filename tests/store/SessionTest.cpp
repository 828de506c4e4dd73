/*
 * Covers the whole life of a session: journalling messages, saving them, checking and replaying a
 * file at once or in slices, and closing it to return to the live apps. Most tests feed messages
 * straight into the store through the fixture, with no network. A message is handled first and
 * recorded second; the journal then supplies what is saved, and opening a file sends its messages
 * through the intake again. Sliced opening reads on a worker thread and replays from a timer, so
 * those tests must let the event loop run before they check the result.
 */
#include "app/Composition.h"
#include "support/StoreTestSupport.h"

#include "localisation/L10n.h"
#include "store/SessionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// The source folder is compiled in, so the files are found from whatever folder the tests are
// started in.
QString fixture(const char* name)
{
    return QStringLiteral(MIRELTO_SOURCE_DIR "/tests/store/sessions/") + QString::fromUtf8(name);
}

// A failed parse marks the test as failed but still returns a null value, so the caller can go on
// with its lookups.
JSONValue parsed(const QByteArray& bytes)
{
    const JSONParseResult r = JSONValue::parseUtf8(bytes);
    EXPECT_TRUE(r) << r.error.toStdString();
    return r ? *r.value : JSONValue();
}

// Returns the first match or null. The pointer refers to the store's own list, so look the device
// up again after anything that changes the devices.
const Device* deviceByApp(const AppStore& store, const QString& app)
{
    for (const Device& d : store.devices()) {
        if (d.app == app)
            return &d;
    }
    return nullptr;
}

// GoogleTest builds a new fixture for each test, so each starts with its own store.
struct Session : ::testing::Test {
    // Must stay above the reference, because members are initialised in order of declaration and
    // the reference is bound to this object.
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;

    // The tests compare English error texts, and the language is a global setting that another
    // test here switches to Russian.
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }

    // Hands a message to the store the way the link server's callback does.
    void take(const QUuid& conn, const char* json)
    {
        const JSONValue m = msg(json);
        // Handling comes first because a hello registers its connection there. Recorded before
        // that, the hello would have no device yet and would be treated like a message from a
        // stranger.
        store.handle(conn, m, true);
        store.record(conn, m);
    }
    QUuid app(const QUuid& conn, const char* hello)
    {
        take(conn, hello);
        // Gives a null id if the hello did not register the connection.
        return store.connToDevice().value(conn);
    }
};

TEST_F(Session, JournalKeepsEveryMessageOfRegisteredConnectionsAsReceived)
{
    const QUuid stranger = QUuid::createUuid();
    take(stranger, R"({"t":"log","msg":"before hello"})");
    const QUuid conn = QUuid::createUuid();
    const QUuid device = app(conn, R"({"t":"hello","app":"Shop"})");
    // Pausing must not leave gaps in the journal, so the line sent meanwhile is expected in it.
    store.setPaused(true);
    take(conn, R"({"t":"log","msg":"while paused"})");
    store.setPaused(false);
    take(conn, R"({"t":"no.such.kind","n":12345678901234567890})");
    take(conn, R"({"msg":"no kind at all"})");

    const auto& journal = store.journal();
    // The hello, the paused line, the unknown kind and the message with no kind make four. The
    // stranger's line came before any hello and is not kept.
    ASSERT_EQ(journal.size(), 4);
    EXPECT_EQ(journal[0].message().value(u"t").toString(), u"hello");
    EXPECT_EQ(journal[1].message().value(u"msg").toString(), u"while paused");
    EXPECT_EQ(journal[2].message(), msg(R"({"t":"no.such.kind","n":12345678901234567890})"));
    // The number needs more digits than a double can hold, so comparing the text proves that none
    // were lost. Keys come out sorted, which puts "n" before "t".
    EXPECT_EQ(journal[2].message().toCompactJson(), QByteArray(R"({"n":12345678901234567890,"t":"no.such.kind"})"));
    for (const JournalEntry& e : journal) {
        EXPECT_EQ(e.conn, AppStore::uuidText(conn));
        EXPECT_EQ(e.device, device);
        // Receipt times are in milliseconds, and a minute of slack keeps slow machines from
        // failing the test.
        EXPECT_NEAR(e.at, double(QDateTime::currentMSecsSinceEpoch()), 60000);
    }
    // Nothing replayed is journalled.
    AppStoreTestAccess::setReplaying(store, true);
    take(conn, R"({"t":"log","msg":"replayed"})");
    AppStoreTestAccess::setReplaying(store, false);
    EXPECT_EQ(journal.size(), 4);
}

TEST_F(Session, JournalKeepsTheNewestHundredThousand)
{
    const QUuid conn = QUuid::createUuid();
    app(conn, R"({"t":"hello","app":"Shop"})");
    const JSONValue m = msg(R"({"t":"unknown"})");
    // The hello already holds one place, so these records bring the total to one above the cap.
    // The hello is pushed out and the record with i = 0 becomes the oldest. One more record then
    // pushes that out too and leaves i = 1 in front.
    for (int i = 0; i < AppStore::journalCap; ++i)
        store.record(conn, JSONValue::object({{"t", "unknown"}, {"i", i}}));
    ASSERT_EQ(store.journal().size(), AppStore::journalCap);
    EXPECT_EQ(store.journal().front().message().value(u"i").toDouble(), 0);
    store.record(conn, m);
    ASSERT_EQ(store.journal().size(), AppStore::journalCap);
    EXPECT_EQ(store.journal().front().message().value(u"i").toDouble(), 1);
    EXPECT_EQ(store.journal().back().message(), m);
}

TEST_F(Session, SaveHoldsTheDevicesInViewOnlyAndOutlivesClear)
{
    const QUuid shopConn = QUuid::createUuid();
    const QUuid webConn = QUuid::createUuid();
    const QUuid padConn = QUuid::createUuid();
    const QUuid shop = app(shopConn, R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})");
    app(webConn, R"({"t":"hello","app":"Site","platform":"web","device":"Chrome"})");
    app(padConn, R"({"t":"hello","app":"Pad","platform":"android","device":"B"})");
    take(shopConn, R"({"t":"log","msg":"shop"})");
    take(webConn, R"({"t":"log","msg":"web"})");
    take(padConn, R"({"t":"log","msg":"pad"})");
    // Clearing empties what is on screen but not the journal, and saving reads the journal, so
    // lines from before this point must still be saved.
    store.clear();
    EXPECT_TRUE(store.requests().empty());

    // Saves afresh on each call and returns one text per message, so both the choice of devices
    // and the order are compared. If there is nothing to save, the empty text fails to parse and
    // the test reports it.
    auto savedApps = [&] {
        const JSONValue file = parsed(store.sessionData().value_or(QByteArray()));
        EXPECT_EQ(file.value(u"format").toString(), u"mirelto-session");
        EXPECT_EQ(file.value(u"version").toDouble(), 2);
        EXPECT_NEAR(file.value(u"saved").toDouble(), double(QDateTime::currentMSecsSinceEpoch()), 60000);
        QStringList texts;
        for (const JSONValue& e : file.value(u"messages").toArray()) {
            EXPECT_TRUE(e.value(u"c").isString());
            EXPECT_TRUE(e.value(u"at").isNumber());
            const JSONValue m = e.value(u"m");
            texts << (m.value(u"t").toString() == u"hello" ? QStringLiteral("hello ") + m.value(u"app").toString()
                                                             : m.value(u"msg").toString());
        }
        return texts;
    };
    // The current mode (apps, not web), both of its devices, messages from before Clear.
    EXPECT_EQ(savedApps(), QStringList({"hello Shop", "hello Pad", "shop", "pad"}));
    // With a device selected, the save narrows to that one, so the hello and line from Pad drop
    // out.
    store.setSelectedDevice(shop);
    EXPECT_EQ(savedApps(), QStringList({"hello Shop", "shop"}));
    const JSONValue file = parsed(*store.sessionData());
    // The connection id is saved with each message, which is how opening the file can tell one
    // app's messages from another's.
    EXPECT_EQ(file.value(u"messages").toArray().at(0).value(u"c").toString(), AppStore::uuidText(shopConn));
}

TEST_F(Session, ProposedNameFollowsTheFocusApp)
{
    // The time has 600 milliseconds on top of 9 seconds; the expected name ends in 09, so the
    // fraction is cut and not rounded up. Colons become hyphens.
    const QDateTime at(QDate(2025, 3, 3), QTime(14, 5, 9, 600), Qt::UTC);
    EXPECT_EQ(SessionFile::proposedName(store, at), u"session-2025-03-03T14-05-09.mirelto");
    app(QUuid::createUuid(), R"({"t":"hello","app":"My App","platform":"web"})");
    // A web app does not supply the name while the store is in apps mode, so the general one
    // stays.
    EXPECT_EQ(SessionFile::proposedName(store, at), u"session-2025-03-03T14-05-09.mirelto");
    const QUuid conn = QUuid::createUuid();
    app(conn, R"({"t":"hello","app":"My App","platform":"ios"})");
    store.closed(conn);
    // A disconnected app still gives its name. The time passed in reads 17:05:09 in Moscow, and
    // the name has 14-05-09, so it is converted back to UTC.
    EXPECT_EQ(SessionFile::proposedName(store, at.toTimeZone(QTimeZone("Europe/Moscow"))),
              u"My_App-2025-03-03T14-05-09.mirelto");
    // Slashes and spaces become underscores while dots stay, so an app name cannot point the file
    // into another folder.
    app(QUuid::createUuid(), R"({"t":"hello","app":"../etc/x y","platform":"ios","device":"2"})");
    store.setSelectedDevice(store.devices().back().id);
    EXPECT_EQ(SessionFile::proposedName(store, at), u".._etc_x_y-2025-03-03T14-05-09.mirelto");
}

TEST_F(Session, FilesThatAreNotSessionsLeaveTheStoreAlone)
{
    const QUuid conn = QUuid::createUuid();
    const QUuid device = app(conn, R"({"t":"hello","app":"Live"})");
    take(conn, R"({"t":"log","msg":"kept"})");
    store.setPaused(true);
    // A copy, not a reference, so that it still shows the old lines if a failed opening were to
    // change the store.
    const auto logsBefore = store.logs().toVector();

    const QString notJson = QStringLiteral("Could not open the session: The file is not valid JSON");
    const QString notSession = QStringLiteral("Could not open the session: This is not a MirelTo session file");
    const struct {
        const char* file;
        const QString& error;
    } cases[] = {
        {"truncated.mirelto", notJson},         {"empty.mirelto", notJson},
        {"text.mirelto", notJson},              {"array.mirelto", notJson},
        {"string.mirelto", notJson},            {"no-messages.mirelto", notSession},
        {"other-format.mirelto", notSession},   {"number-format.mirelto", notSession},
        {"no-format.mirelto", notSession},      {"messages-object.mirelto", notSession},
    };
    for (const auto& c : cases) {
        // Cleared on each round, otherwise an error left by the previous file could satisfy the
        // check for this one.
        store.setSessionError(QString());
        EXPECT_FALSE(SessionFile::open(store, fixture(c.file))) << c.file;
        EXPECT_EQ(store.sessionError(), c.error) << c.file;
        EXPECT_FALSE(store.session()) << c.file;
        ASSERT_EQ(store.devices().size(), 1u) << c.file;
        EXPECT_TRUE(store.devices()[0].connected) << c.file;
        EXPECT_EQ(store.connToDevice().value(conn), device) << c.file;
        EXPECT_EQ(store.logs().toVector(), logsBefore) << c.file;
        // The live hello and its one log line; a failed opening must neither add to the journal
        // nor empty it.
        EXPECT_EQ(store.journal().size(), 2) << c.file;
        EXPECT_TRUE(store.paused()) << c.file;
    }

    // A file that cannot be read says what the system says.
    EXPECT_FALSE(SessionFile::open(store, fixture("missing.mirelto")));
    EXPECT_FALSE(store.sessionError().isEmpty());
    // The system's message is passed on as it is, without the "Could not open the session" prefix
    // used for bad content.
    EXPECT_FALSE(store.sessionError().contains(u"session"));
    EXPECT_EQ(store.devices().size(), 1u);
}

TEST_F(Session, SlicedOpeningChecksTheFileBeforeTouchingTheStore)
{
    const QUuid conn = QUuid::createUuid();
    app(conn, R"({"t":"hello","app":"Live"})");
    for (const char* file : {"array.mirelto", "no-format.mirelto"}) {
        store.setSessionError(QString());
        // Starting succeeds because the file can be read; its content is judged later, so the
        // error shows up after loading ends. A missing file, tried last, is refused at once.
        ASSERT_TRUE(SessionFile::begin(store, fixture(file)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store.loadingSession(); }, 60000));
        EXPECT_TRUE(store.sessionError().startsWith(u"Could not open the session: ")) << file;
        EXPECT_FALSE(store.session());
        ASSERT_EQ(store.devices().size(), 1u);
        EXPECT_TRUE(store.devices()[0].connected);
    }
    EXPECT_FALSE(SessionFile::begin(store, fixture("missing.mirelto")));
}

TEST(SessionTexts, Russian)
{
    L10n::setLanguageForTesting(QStringLiteral("ru"));
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    // Loading returns the bare reason, and SessionFile::open puts the prefix before it, as the
    // last check shows. A root that is not an object gets the "not JSON" text, even though "[]"
    // parses.
    EXPECT_EQ(store.loadSession("[]", QStringLiteral("x")), u"Файл не JSON");
    EXPECT_EQ(store.loadSession("{}", QStringLiteral("x")), u"Это не файл сессии MirelTo");
    EXPECT_FALSE(SessionFile::open(store, fixture("array.mirelto")));
    EXPECT_EQ(store.sessionError(), u"Не удалось открыть сессию: Файл не JSON");
}

TEST_F(Session, AFileWrittenElsewhereReplaysThroughTheIntake)
{
    const QUuid live = QUuid::createUuid();
    app(live, R"({"t":"hello","app":"Live"})");
    take(live, R"({"t":"log","msg":"live line"})");
    // Paused on purpose: opening a file must lift the pause, which is checked below.
    store.setPaused(true);

    ASSERT_TRUE(SessionFile::open(store, fixture("elsewhere.mirelto"))) << store.sessionError().toStdString();
    ASSERT_TRUE(store.session());
    EXPECT_EQ(store.session()->name, u"elsewhere.mirelto");
    EXPECT_EQ(store.session()->date.toMSecsSinceEpoch(), 1700000006000);
    EXPECT_TRUE(store.sessionError().isEmpty());
    EXPECT_FALSE(store.paused());
    EXPECT_FALSE(store.replaying());
    // Replayed messages are not journalled, and their connections are removed from both maps at
    // the end, since no link stands behind them.
    EXPECT_TRUE(store.journal().empty());
    EXPECT_TRUE(store.connToDevice().isEmpty());
    EXPECT_TRUE(store.deviceToConn().isEmpty());

    // "1" and 1 are one connection; entries without "c" share another.
    ASSERT_EQ(store.devices().size(), 2u);
    const Device* shop = deviceByApp(store, QStringLiteral("Shop"));
    const Device* web = deviceByApp(store, QStringLiteral("Web"));
    ASSERT_TRUE(shop && web);
    EXPECT_FALSE(shop->connected);
    EXPECT_FALSE(web->connected);
    EXPECT_EQ(shop->key, u"Shop|ios|iPhone 15");

    // Collects the app's own lines without the notices, so that the count and positions below do
    // not depend on how many notices the store adds.
    std::vector<LogEntry> lines;
    for (const LogEntry& l : store.logs()) {
        if (!l.message.startsWith(u"▸ "))
            lines.push_back(l);
        // Replayed links count as secure: no SDK warning.
        EXPECT_FALSE(l.message.contains(u"old MirelTo SDK"));
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, u"dated by at");
    EXPECT_EQ(lines[0].level, u"warn");
    EXPECT_EQ(lines[0].device, shop->id);
    // This line carries no time of its own and takes the one at which it was received. The next
    // one has its own "ts", which wins even though it is much earlier.
    EXPECT_EQ(lines[0].date.toMSecsSinceEpoch(), 1700000001000);
    EXPECT_EQ(lines[1].message, u"own ts");
    EXPECT_EQ(lines[1].date.toMSecsSinceEpoch(), 1600000000000);

    ASSERT_EQ(store.errors().size(), 1);
    EXPECT_EQ(store.errors()[0].device, web->id);
    EXPECT_EQ(store.errors()[0].date.toMSecsSinceEpoch(), 1700000003000);

    ASSERT_EQ(store.sockets().size(), 1u);
    // No link is left to close the socket later, so the end of the replay has to mark it closed.
    EXPECT_EQ(store.sockets()[0].state, u"closed");
    EXPECT_EQ(store.sockets()[0].url, u"wss://example.test/live");
    EXPECT_TRUE(store.breaks().empty());
    const JSONValue* main = store.states().at(shop->id).find(QStringLiteral("main"));
    ASSERT_TRUE(main);
    // The big number must come through the replay digit for digit.
    EXPECT_EQ(main->toCompactJson(), QByteArray(R"({"big":12345678901234567890,"n":1})"));

    // Nothing reaches an app from a shown session.
    store.setSelectedDevice(shop->id);
    EXPECT_FALSE(store.send(msg(R"({"t":"reload"})")));
}

TEST_F(Session, EmptySessionAndMissingDates)
{
    app(QUuid::createUuid(), R"({"t":"hello","app":"Live"})");
    ASSERT_TRUE(SessionFile::open(store, fixture("empty-session.mirelto")));
    // A session with no messages is valid: it replaces the live view with empty lists.
    EXPECT_TRUE(store.devices().empty());
    EXPECT_TRUE(store.logs().empty());
    ASSERT_TRUE(store.session());
    EXPECT_EQ(store.session()->name, u"empty-session.mirelto");
    EXPECT_LE(std::abs(store.session()->date.secsTo(QDateTime::currentDateTimeUtc())), 60);

    // Zero, a negative number, text and null are not usable save times, so the current time stands
    // in. The huge number must still give a valid date, but it need not be close to now.
    for (const char* saved : {"0", "-5", "\"1700000000000\"", "null", "1e300"}) {
        const QByteArray file = QByteArray(R"({"format":"mirelto-session","messages":[],"saved":)") + saved + "}";
        // The result holds an error text when loading fails, so an empty one means success.
        ASSERT_FALSE(store.loadSession(file, QStringLiteral("s.mirelto"))) << saved;
        EXPECT_TRUE(store.session()->date.isValid()) << saved;
        if (QByteArray(saved) != "1e300") {
            EXPECT_LE(std::abs(store.session()->date.secsTo(QDateTime::currentDateTimeUtc())), 60) << saved;
        }
    }
}

TEST_F(Session, ClosingASessionBringsBackTheAppsStillConnected)
{
    const QUuid stays = QUuid::createUuid();
    const QUuid leaves = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    const QUuid staysId = app(stays, R"({"t":"hello","app":"Stays","platform":"ios"})");
    app(leaves, R"({"t":"hello","app":"Leaves","platform":"ios"})");
    app(gone, R"({"t":"hello","app":"Gone","platform":"ios"})");
    // Gone leaves before the session is opened and Leaves while it is shown; neither may come back
    // when it is closed.
    store.closed(gone);
    take(stays, R"({"t":"log","msg":"before"})");

    ASSERT_FALSE(store.loadSession(R"({"format":"mirelto-session","messages":[
        {"c":"x","m":{"t":"hello","app":"Saved"}},{"c":"x","m":{"t":"log","msg":"saved"}}]})",
                                   QStringLiteral("a.mirelto")));
    // Live apps stay out of a shown session, through a second load too.
    take(stays, R"({"t":"log","msg":"while shown"})");
    store.closed(leaves);
    // The second load replaces the first session and must not lose track of the live app waiting
    // behind it.
    ASSERT_FALSE(store.loadSession(R"({"format":"mirelto-session","messages":[]})", QStringLiteral("b.mirelto")));
    EXPECT_TRUE(store.devices().empty());
    EXPECT_TRUE(store.logs().empty());

    store.closeSession();
    EXPECT_FALSE(store.session());
    // Stays is the one app still linked, and it keeps its device id and its place in both
    // connection maps.
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_EQ(store.devices()[0].id, staysId);
    EXPECT_TRUE(store.devices()[0].connected);
    EXPECT_EQ(store.connToDevice().value(stays), staysId);
    EXPECT_EQ(store.deviceToConn().value(staysId), stays);
    EXPECT_FALSE(store.connToDevice().contains(leaves));

    take(stays, R"({"t":"log","msg":"after"})");
    // Neither the line from before the load nor the one sent while the session was shown comes
    // back, so "after" stands alone. The journal likewise starts again from here.
    ASSERT_EQ(store.logs().size(), 1);
    EXPECT_EQ(store.logs()[0].message, u"after");
    EXPECT_EQ(store.logs()[0].device, staysId);
    ASSERT_EQ(store.journal().size(), 1);
    EXPECT_EQ(store.journal()[0].device, staysId);
    // Its close marks it disconnected like any live app, and it comes back
    // under its own device when it reconnects.
    store.closed(stays);
    EXPECT_FALSE(store.devices()[0].connected);
    // The connection id is new but the hello is the same, and that is enough to find the earlier
    // device instead of adding a second one.
    EXPECT_EQ(app(QUuid::createUuid(), R"({"t":"hello","app":"Stays","platform":"ios"})"), staysId);
    EXPECT_EQ(store.devices().size(), 1u);
}

TEST_F(Session, SaveWritesAtomicallyAndReportsAFailedWrite)
{
    const QUuid conn = QUuid::createUuid();
    app(conn, R"({"t":"hello","app":"Shop"})");
    take(conn, R"({"t":"log","msg":"one"})");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.mirelto"));

    ASSERT_TRUE(SessionFile::save(store, path));
    EXPECT_TRUE(store.sessionError().isEmpty());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray first = written.readAll();
    written.close();
    // The hello and the log line.
    EXPECT_EQ(parsed(first).value(u"messages").toArray().size(), 2u);

    // A folder where the file should go: the write fails, says why, and the
    // earlier file elsewhere is whole.
    const QString blocked = dir.filePath(QStringLiteral("blocked.mirelto"));
    // A folder of that name already exists, so the file cannot be put in its place.
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(SessionFile::save(store, blocked));
    EXPECT_FALSE(store.sessionError().isEmpty());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), first);
    written.close();
    // No temporary file may be left behind by the failed save. The filter lists files alone, so
    // the blocking folder does not appear.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"s.mirelto"}));

    // The saved file opens again.
    ASSERT_TRUE(SessionFile::open(store, path)) << store.sessionError().toStdString();
    EXPECT_TRUE(store.sessionError().isEmpty());
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_EQ(store.devices()[0].app, u"Shop");
}

} // namespace

namespace {

// A session of `count` log lines from one app.
QByteArray manyLines(int count)
{
    // Builds the file in memory. The hello comes first because lines from an unregistered
    // connection are ignored, so the file holds one message more than the count.
    JSONArray messages;
    messages.push_back(JSONValue::object({{"c", "1"}, {"at", 1}, {"m", JSONValue::object({{"t", "hello"}, {"app", "Big"}})}}));
    for (int i = 0; i < count; ++i) {
        // Times rise by one millisecond per line, which gives each line a date of its own to
        // compare.
        messages.push_back(JSONValue::object(
            {{"c", "1"}, {"at", 1700000000000.0 + i}, {"m", JSONValue::object({{"t", "log"}, {"msg", QString::number(i)}})}}));
    }
    return JSONValue::object({{"format", "mirelto-session"}, {"messages", JSONValue(std::move(messages))}}).toCompactJson();
}

TEST_F(Session, SlicedOpeningEndsAsTheWholeOneDoes)
{
    const QByteArray file = manyLines(4000);
    std::unique_ptr<AppStore> wholeOwned = composeStore();
    AppStore& whole = *wholeOwned;
    // Loading the same bytes in one go gives the result that the sliced opening has to match.
    ASSERT_FALSE(whole.loadSession(file, QStringLiteral("big.mirelto")));

    std::vector<std::pair<qsizetype, qsizetype>> progress;
    QObject::connect(&store, &AppStore::replayProgress, [&](qsizetype done, qsizetype total) {
        progress.emplace_back(done, total);
    });
    std::vector<std::optional<QString>> checks;
    store.beginLoadSession(file, QStringLiteral("big.mirelto"), [&](const std::optional<QString>& e) { checks.push_back(e); });
    // Read off the main thread: nothing has changed yet.
    EXPECT_TRUE(store.loadingSession());
    EXPECT_FALSE(store.replaying());
    EXPECT_TRUE(store.devices().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checks.empty(); }, 60000));
    // The callback reports the outcome of the check once, and an empty value means that the file
    // was accepted. The session itself is not shown until the replay ends.
    EXPECT_EQ(checks, std::vector<std::optional<QString>>{std::nullopt});
    EXPECT_FALSE(store.session());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.loadingSession(); }, 60000));
    EXPECT_FALSE(store.replaying());
    ASSERT_TRUE(store.session());
    EXPECT_EQ(store.session()->name, u"big.mirelto");
    ASSERT_FALSE(progress.empty());
    ASSERT_GE(progress.size(), 2u);
    // The first report comes before the number of messages is known, hence 0 of 0. The second
    // starts the replay with 4001, the hello plus 4000 lines, and from then on the count done must
    // grow with each report.
    EXPECT_EQ(progress[0], std::make_pair(qsizetype(0), qsizetype(0)));
    EXPECT_EQ(progress[1], std::make_pair(qsizetype(0), qsizetype(4001)));
    for (size_t i = 2; i < progress.size(); ++i)
        EXPECT_GT(progress[i].first, progress[i - 1].first);

    ASSERT_EQ(store.logs().size(), whole.logs().size());
    for (qsizetype i = 0; i < store.logs().size(); ++i) {
        EXPECT_EQ(store.logs()[i].message, whole.logs()[i].message);
        // Each store writes its own notices as it runs, so their dates may differ between the two;
        // the app's lines must agree exactly.
        if (!store.logs()[i].message.startsWith(u"▸ ")) {
            EXPECT_EQ(store.logs()[i].date, whole.logs()[i].date);
        }
    }
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_FALSE(store.devices()[0].connected);
    EXPECT_TRUE(store.connToDevice().isEmpty());
}

TEST_F(Session, ClosingWhileSlicedOpeningRunsCancelsIt)
{
    const QUuid conn = QUuid::createUuid();
    const QUuid device = app(conn, R"({"t":"hello","app":"Live"})");
    int checked = 0;
    // Each replay is held right after it starts, so it is still running when
    // the test acts on it, however fast the machine.
    auto count = [&](const std::optional<QString>&) {
        ++checked;
        // The timer may not exist when the check ends in failure, so it is tested before use.
        if (QTimer* slices = AppStoreTestAccess::replayTimer(store))
            slices->stop();
    };
    // Closed while still being read: the reading is dropped.
    store.beginLoadSession(manyLines(5000), QStringLiteral("read.mirelto"), count);
    store.closeSession();
    // Waiting for the worker to finish and then running the event loop gives a late result its
    // chance to arrive. Without both steps, the count of zero could merely mean that the reading
    // was not done yet.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(checked, 0);
    EXPECT_FALSE(store.loadingSession());
    EXPECT_TRUE(store.devices()[0].connected);

    store.beginLoadSession(manyLines(5000), QStringLiteral("big.mirelto"), count);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.replaying(); }, 60000));
    // A second file replaces the first, still behind the live app.
    store.beginLoadSession(manyLines(5000), QStringLiteral("other.mirelto"), count);
    // The reading dropped above never reported, so the two files started since then make two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked == 2; }, 60000));
    ASSERT_TRUE(store.replaying());
    // The replay is held by the stopped timer, so this closes it midway. The live app must return
    // with its old id and connection, and nothing of the half-replayed file may remain.
    store.closeSession();
    EXPECT_FALSE(store.loadingSession());
    EXPECT_FALSE(store.replaying());
    EXPECT_FALSE(store.session());
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_EQ(store.devices()[0].id, device);
    EXPECT_EQ(store.connToDevice().value(conn), device);
    // Lets the event loop run, so that a slice still waiting would show itself by changing the
    // store.
    QTest::qWait(50);
    EXPECT_FALSE(store.session());
    EXPECT_EQ(store.devices().size(), 1u);
    // The live app is captured normally again after the cancelled opening.
    take(conn, R"({"t":"log","msg":"after"})");
    ASSERT_EQ(store.logs().size(), 1);
    EXPECT_EQ(store.logs()[0].message, u"after");
}

} // namespace
