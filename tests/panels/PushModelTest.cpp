/*
 * Runs the push page's model against a store whose apps are played by a peer at the other end of a
 * link. Handler pushes and deep links are checked by the message the peer receives, system pushes
 * by the command line that a fake adb writes to a file. An app has to be connected, and the model
 * has to have noticed it, before anything can be sent, so the tests wait for that first. Payload
 * history and mode live in the fixture's defaults, which all models of a test share.
 */
#include "panels/PushModel.h"

#include "platform/Defaults.h"
#include "support/StoreLink.h"

#include <QDir>
#include <QFile>

using namespace mirelto;

namespace {

JSONValue hello(const char* app, const char* platform)
{
    return JSONValue::object({{"t", "hello"}, {"app", app}, {"platform", platform}, {"device", "Pixel 8"}});
}

// An adb under $ANDROID_HOME that knows one emulator running com.shop, answers
// the root check from a file and keeps the broadcast line it was given.
const char* kAdb = R"sh(#!/bin/sh
d=$(dirname "$0")
if [ "$1" = devices ]; then printf 'List of devices attached\nemu-1\tdevice\n'; exit 0; fi
case "$4" in
  id) cat "$d/uid"; exit 0 ;;
  dumpsys*) echo '  mResumedActivity: ActivityRecord{a1 u0 com.shop/.MainActivity t12}'; exit 0 ;;
esac
printf '%s' "$4" > "$d/broadcast"
echo 'Broadcast completed: result=0'
)sh";

// ANDROID_HOME is read while the fixture is built, so it has to be set by then.
struct Push : test::StoreLink {
    Defaults defaults;
    QString adbDir = qEnvironmentVariable("ANDROID_HOME") + QStringLiteral("/platform-tools");

    // The fake tools are removed after each test, so that one which expects no adb does not find
    // the script of an earlier one.
    void TearDown() override
    {
        QDir(adbDir).removeRecursively();
        test::StoreLink::TearDown();
    }
    // The uid text is what the script prints for "id": "0\n" stands for root, "2000\n" for an
    // ordinary shell user. Calling this again overwrites the answer for the next push.
    void fakeAdb(const QByteArray& uid)
    {
        QDir().mkpath(adbDir);
        for (const auto& [name, bytes] : {std::pair{"adb", QByteArray(kAdb)}, std::pair{"uid", uid}}) {
            // The file is closed at the end of each pass, so its bytes are on disk before the
            // script is run.
            QFile f(adbDir + u'/' + QString::fromLatin1(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        // A newly written file is not executable, and the script could not be started without
        // this.
        QFile::setPermissions(adbDir + "/adb", QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
        // Without this, the line of an earlier push would still be there and a refused push would
        // look like a sent one.
        QFile::remove(adbDir + "/broadcast");
    }
    // A missing file reads as an empty string, which the tests take as "no broadcast was made".
    QString broadcast() const
    {
        QFile f(adbDir + "/broadcast");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Sends in system mode and waits for the page's note.
    void sendSystem(PushModel& m)
    {
        // A push refused at once has already stopped sending when the wait begins, so the wait
        // ends immediately. A failed assertion leaves only this helper, and the calling test goes
        // on.
        m.setMode(PushModel::Mode::system);
        m.send();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.sending(); }, 60000)) << "no outcome";
    }
};

} // namespace

TEST_F(Push, HandlerPushesGoOutAsTypedAndObjectsAreRemembered)
{
    PushModel m(*store, defaults);
    EXPECT_EQ(m.payload(), PushModel::titleBodyAndData());
    EXPECT_FALSE(m.canSend());
    m.send();
    EXPECT_EQ(m.note(), (PushModel::Note{false, "The app is not connected"}));
    // Remembered whatever the result.
    EXPECT_EQ(m.history(), QStringList{PushModel::titleBodyAndData()});

    app("shop", hello("Shop", "android"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.canSend(); }, 10000));
    // The odd spacing and the plain "/" show that the text is not parsed and written anew on its
    // way out: the peer gets it character for character, while the history keeps it trimmed.
    const QString typed = QStringLiteral("\n  {\"a\": \"x/y\",   \"b\": [1]}  \n");
    m.use(typed);
    EXPECT_FALSE(m.note());
    m.send();
    EXPECT_EQ(m.note(), (PushModel::Note{true, "Sent. The result shows up in Logs."}));
    const auto pushed = peer->waitForKind("shop", "push");
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->msg.value(u"payload").toString(), typed);
    EXPECT_EQ(m.history().front(), typed.trimmed());

    // An array is sent and not kept; 42 is not JSON in either mode.
    m.use(QStringLiteral("[1, 2]"));
    m.send();
    ASSERT_TRUE(peer->waitForKind("shop", "push", 1));
    // The two entries are the default payload, remembered from the send without an app, and the
    // typed object.
    EXPECT_EQ(m.history().size(), 2);
    for (PushModel::Mode mode : {PushModel::Mode::handler, PushModel::Mode::system}) {
        m.setMode(mode);
        m.use(QStringLiteral("42"));
        m.send();
        EXPECT_EQ(m.note(), (PushModel::Note{false, "Not valid JSON"}));
    }
    EXPECT_EQ(m.history().size(), 2);

    // Eleven distinct payloads keep ten; a repeat moves to the top.
    m.setMode(PushModel::Mode::handler);
    // With the two entries from before, thirteen payloads compete for ten places. The default, the
    // typed object and n = 0 fall out, leaving 10 at the front and 1 at the back.
    for (int i = 0; i < 11; ++i) {
        m.use(QStringLiteral("{\"n\": %1}").arg(i));
        m.send();
    }
    EXPECT_EQ(m.history().size(), 10);
    EXPECT_EQ(m.history().front(), u"{\"n\": 10}");
    EXPECT_EQ(m.history().back(), u"{\"n\": 1}");
    m.use(QStringLiteral("{\"n\": 5}"));
    m.send();
    EXPECT_EQ(m.history().size(), 10);
    EXPECT_EQ(m.history().front(), u"{\"n\": 5}");
    // The history is stored as one string with U+001E between entries, so ten entries have nine
    // separators.
    EXPECT_EQ(defaults.string(PushModel::historyKey)->count(QChar(0x1E)), 9);

    // A stored mode of another word is the handler mode.
    defaults.setString(PushModel::modeKey, QStringLiteral("bogus"));
    // The model was built before the word was stored, so mode() must go by the present setting and
    // not by what it found when it was built.
    EXPECT_EQ(m.mode(), PushModel::Mode::handler);
}

TEST_F(Push, DeepLinksAreTrimmedSentAndKeptTwenty)
{
    PushModel m(*store, defaults);
    // A URL of nothing but white space is empty once trimmed: it cannot be opened, and opening it
    // anyway leaves no entry.
    m.setUrl(QStringLiteral(" \t "));
    EXPECT_FALSE(m.canOpen());
    m.open(m.url());
    EXPECT_TRUE(m.links().isEmpty());
    m.open(QStringLiteral("myapp://away"));
    EXPECT_EQ(m.links(), QStringList{"myapp://away"}) << "kept though nothing was sent";

    app("shop", hello("Shop", "ios"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.connected(); }, 10000));
    m.open(QStringLiteral("  myapp://product/42\t"));
    const auto link = peer->waitForKind("shop", "deeplink");
    ASSERT_TRUE(link);
    // The whole message is compared, so an extra field would fail the test too. The trimmed URL
    // also replaces the one in the page's field.
    EXPECT_EQ(link->msg, JSONValue::object({{"t", "deeplink"}, {"url", "myapp://product/42"}}));
    EXPECT_EQ(m.url(), u"myapp://product/42");
    for (int i = 0; i < 21; ++i)
        m.open(QStringLiteral("myapp://%1").arg(i));
    EXPECT_EQ(m.links().size(), 20);
    EXPECT_EQ(m.links().front(), u"myapp://20");
    EXPECT_EQ(m.links().back(), u"myapp://1");
}

TEST_F(Push, ASystemPushToAnAndroidEmulatorBroadcastsAndLogs)
{
    PushModel m(*store, defaults);
    app("shop", hello("Shop", "android"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.connected(); }, 10000));
    fakeAdb("0\n");
    m.use(PushModel::titleBodyAndData());
    sendSystem(m);
    EXPECT_EQ(m.note(), (PushModel::Note{true, "Sent to the emulator"}));
    EXPECT_EQ(m.target(), u"emu-1 · com.shop");
    const QString line = broadcast();
    // A real shell splits the line and prints one word per line, which tests the quoting: the
    // body, with its spaces and "#", has to come back as a single word.
    const test::ProcessResult words =
        test::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "printf '%s\\n' " + line});
    QStringList split = QString::fromUtf8(words.out).split(u'\n');
    // The output ends in a line break, so the split leaves an empty last element.
    split.removeLast();
    ASSERT_EQ(split.size(), 27) << line.toStdString();
    // The message id differs from push to push, so its prefix is checked and the word is then
    // replaced by a fixed one to let the whole list be compared.
    EXPECT_TRUE(split[8].startsWith(QStringLiteral("mirelto-")));
    split[8] = QStringLiteral("ID");
    EXPECT_EQ(split, (QStringList{"am", "broadcast", "-n", "com.shop/com.google.firebase.iid.FirebaseInstanceIdReceiver",
                                  "-a", "com.google.android.c2dm.intent.RECEIVE", "--es", "google.message_id", "ID",
                                  "--es", "from", "mirelto", "--es", "gcm.n.e", "1", "--es", "gcm.notification.title",
                                  "Order shipped", "--es", "gcm.notification.body", "Your order #1042 is on its way",
                                  "--es", "id", "1042", "--es", "screen", "Order"}));
    ASSERT_GT(store->logs().size(), 0);
    EXPECT_EQ(store->logs().back().level, u"info");
    EXPECT_EQ(store->logs().back().message, u"▸ system push → emu-1 · com.shop: Sent to the emulator");

    // The same emulator now answers as a user other than root. The push stops before the
    // broadcast, yet the target is still named because the device and app were found first.
    fakeAdb("2000\n");
    const qsizetype logs = store->logs().size();
    sendSystem(m);
    EXPECT_EQ(m.note(), (PushModel::Note{false, "Android lets only root send an FCM message. Use an emulator image "
                                                "without Google Play and run adb root."}));
    EXPECT_EQ(m.target(), u"emu-1 · com.shop");
    EXPECT_TRUE(broadcast().isEmpty());
    ASSERT_EQ(store->logs().size(), logs + 1);
    EXPECT_EQ(store->logs().back().level, u"warn");
}

TEST_F(Push, SystemPushesOfIOSAndWebApps)
{
    PushModel m(*store, defaults);
    const QUuid ios = app("ios", hello("Shop", "ios"));
    const QUuid web = app("web", hello("Site", "web"));
    // Two apps are connected, so the one the push is meant for has to be selected.
    store->setSelectedDevice(ios);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.connected(); }, 10000));
    const qsizetype logs = store->logs().size();
    sendSystem(m);
    // This computer has no iOS Simulator.
    const QString honest =
        QStringLiteral("The iOS Simulator runs only on macOS, so a system push cannot reach it from this computer.");
    EXPECT_EQ(m.note(), (PushModel::Note{false, honest}));
    EXPECT_TRUE(m.target().isEmpty());
    ASSERT_EQ(store->logs().size(), logs + 1);
    EXPECT_EQ(store->logs().back().level, u"warn");
    EXPECT_EQ(store->logs().back().message, QStringLiteral("▸ system push: ") + honest);

    store->follow(AppMode::web);
    store->setSelectedDevice(web);
    // The mode is still system from the call above. The refusal comes before anything is started,
    // so there is nothing to wait for and, unlike the iOS one, it adds no log line.
    m.send();
    EXPECT_FALSE(m.sending()) << "an early refusal completes at once";
    EXPECT_EQ(m.note(), (PushModel::Note{false, "A system push works for the iOS Simulator and Android emulators."}));
    EXPECT_EQ(store->logs().size(), logs + 1);

    // A page closed while its push runs is left alone; the log line still comes.
    store->follow(AppMode::frontend);
    store->setSelectedDevice(ios);
    // This second model is never told its mode: it takes system mode from the shared defaults.
    auto gone = std::make_unique<PushModel>(*store, defaults);
    gone->send();
    gone.reset();
    // The model is gone, so the store's log is the only sign of the outcome. The count is two
    // above the start: one line from the first iOS push and one from this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->logs().size() == logs + 2; }, 60000));
}

TEST(PushSummary, LinesJoinedAndCutAtSixtyCharacters)
{
    // A line break and the indentation after it become one space together, and "\r\n" counts as
    // one break. U+2028 is treated as a line break too.
    EXPECT_EQ(PushModel::summary(QStringLiteral("{\n  \"a\": 1,\r\n\t\"b\": 2\u2028}")), u"{ \"a\": 1, \"b\": 2 }");
    EXPECT_EQ(PushModel::summary(QStringLiteral("a\u000B\u000C\u0085b")), u"a b");
    const QString sixty = QString(60, u'x');
    EXPECT_EQ(PushModel::summary(sixty), sixty);
    // Sixty characters pass uncut. The 61st is replaced by an ellipsis, which comes on top of the
    // sixty.
    EXPECT_EQ(PushModel::summary(sixty + u'y'), sixty + QChar(0x2026));
    // A character of several code units is kept whole.
    const QString flags = QStringLiteral("🇳🇴").repeated(61);
    // One flag is two code points and four UTF-16 units, so sixty of them take 240 units. Counting
    // units would cut after fifteen flags.
    EXPECT_EQ(PushModel::summary(flags), QStringLiteral("🇳🇴").repeated(60) + QChar(0x2026));
}
