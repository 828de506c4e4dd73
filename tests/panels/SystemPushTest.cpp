/*
 * Checks how a JSON payload becomes an APNs file or a list of FCM extras, and how these reach a
 * simulator or emulator through command line tools. The first tests call the single steps
 * directly; the later ones run a whole send against shell scripts that stand in for adb, xcrun and
 * ps. Such a script reads its answers from files in its own folder and records there what it was
 * given. A test therefore writes the answers, sends, and then reads the records back. Answers stay
 * in place until they are overwritten or removed, so the order of the sends within a test matters.
 */
#include "panels/SystemPush.h"

#include "localisation/L10n.h"
#include "store/EventRecords.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace mirelto;

namespace {

// Text that does not parse fails the test but still yields a default value, so the remaining rows
// of a table are checked too.
JSONValue json(const char* text)
{
    auto v = JSONValue::parse(QString::fromUtf8(text));
    EXPECT_TRUE(v) << text;
    return v.value_or(JSONValue());
}

// Keeps the order of the pairs, so comparing the joined text checks the order of the extras as
// well as their content.
QString extrasText(const std::vector<std::pair<QString, QString>>& extras)
{
    QStringList out;
    for (const auto& [k, v] : extras)
        out << k + u'=' + v;
    return out.join(u'|');
}

// ASSERT_TRUE needs a void function and leaves only this helper: after a failed open the caller
// carries on.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable)
        QFile::setPermissions(path, QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
}

// The words the real /bin/sh splits a command line into.
QStringList shellWords(const QString& line)
{
    // printf repeats its format for each argument, so every word comes out followed by a NUL. An
    // argument cannot contain a NUL, so words with spaces or newlines stay whole.
    const test::ProcessResult r = test::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "printf '%s\\0' " + line});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    QStringList words = QString::fromUtf8(r.out).split(QChar(0));
    // The NUL after the last word leaves an empty piece at the end of the split.
    words.removeLast();
    return words;
}

} // namespace

TEST(SystemPush, TheAPNsFile)
{
    const QString id = QStringLiteral("mirelto-1");
    // A payload with its own aps passes unchanged, without a message id. Otherwise aps is built: a
    // title or body gives an alert with the default sound unless one is named, and without them
    // content-available is 1 and the sound is dropped. Fields of a data object move to the top
    // level and win over equal keys there, so x becomes 2, while a data string stays under "data".
    // A subtitle of 3 and a badge of "9" have the wrong type and disappear. A message id already
    // present is kept.
    const struct {
        const char* payload;
        const char* file;
    } rows[] = {
        {R"({"aps": {"alert": "x"}, "title": "t"})", R"({"aps":{"alert":"x"},"title":"t"})"},
        {R"({"title": "Hi"})", R"({"aps":{"alert":{"title":"Hi"},"sound":"default"},"gcm.message_id":"mirelto-1"})"},
        {R"({"data": {"screen": "Order"}})", R"({"aps":{"content-available":1},"gcm.message_id":"mirelto-1","screen":"Order"})"},
        {R"({"data": "plain", "x": 1, "sound": "ping"})", R"({"aps":{"content-available":1},"data":"plain","gcm.message_id":"mirelto-1","x":1})"},
        {R"({"x": 1, "data": {"x": 2}, "body": "b", "subtitle": 3, "sound": "ping", "badge": "9"})",
         R"({"aps":{"alert":{"body":"b"},"sound":"ping"},"gcm.message_id":"mirelto-1","x":2})"},
        {R"({"title": "t", "badge": 4})", R"({"aps":{"alert":{"title":"t"},"badge":4,"sound":"default"},"gcm.message_id":"mirelto-1"})"},
        {R"({"badge": true, "gcm.message_id": "kept"})", R"({"aps":{"badge":true,"content-available":1},"gcm.message_id":"kept"})"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SystemPush::apns(json(r.payload), id).minified(), QString::fromUtf8(r.file)) << r.payload;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^mirelto-\\d{13,}$")).match(SystemPush::messageID()).hasMatch());
}

TEST(SystemPush, TheFCMExtrasAndTheirValues)
{
    const QString id = QStringLiteral("m");
    const QString head = QStringLiteral("google.message_id=m|from=mirelto|");
    // Without aps, the body moves into a gcm.notification key and gcm.n.e marks the notification.
    // With aps, the top-level title and sound also stay as plain extras, and an alert object
    // supplies only the texts it has. Values become strings: null turns into an empty one and an
    // object into compact JSON with sorted keys and plain slashes. A data object overrides equal
    // keys, so a is "over" and not 3; a data array stays one extra.
    const struct {
        const char* payload;
        const char* extras;
    } rows[] = {
        {R"({"body": "b"})", "gcm.n.e=1|gcm.notification.body=b"},
        {R"({"x": 1})", "x=1"},
        {R"({"title": "T", "aps": {"alert": "A"}, "sound": "s"})",
         "gcm.n.e=1|gcm.notification.title=T|gcm.notification.body=A|sound=s|title=T"},
        {R"({"title": "T", "aps": {"alert": {"body": "B"}}})", "gcm.n.e=1|gcm.notification.body=B|title=T"},
        {R"({"b": true, "a": 3, "n": null, "o": {"z": "/", "a": [2.5]}, "data": {"a": "over"}})",
         R"(a=over|b=true|n=|o={"a":[2.5],"z":"/"})"},
        {R"({"data": [1]})", "data=[1]"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(extrasText(SystemPush::fcmExtras(json(r.payload), id)), head + QString::fromUtf8(r.extras)) << r.payload;
    // An empty payload leaves just the two leading extras; chopped(1) takes off the separator that
    // would follow them.
    EXPECT_EQ(extrasText(SystemPush::fcmExtras(json("{}"), id)), head.chopped(1));
}

TEST(SystemPush, TheBroadcastLineSplitsBackIntoItsWords)
{
    // The values hold what a shell would otherwise act on: both kinds of quote, command
    // substitution, a variable, newlines and outer spaces. The empty value must still arrive as a
    // word of its own, or the next --es would be taken for it.
    const std::vector<std::pair<QString, QString>> extras{
        {QStringLiteral("q"), QStringLiteral("it's \"quoted\"")},
        {QStringLiteral("sub"), QStringLiteral("$(touch /tmp/mirelto-pwned) `id` $HOME")},
        {QStringLiteral("lines"), QStringLiteral("one\ntwo\n")},
        {QStringLiteral("key with 'quote'"), QStringLiteral("  spaced  ")},
        {QStringLiteral("empty"), QString()},
    };
    QStringList expected{"am", "broadcast", "-n", "com.shop/com.google.firebase.iid.FirebaseInstanceIdReceiver", "-a",
                         "com.google.android.c2dm.intent.RECEIVE"};
    for (const auto& [k, v] : extras)
        expected << "--es" << k << v;
    EXPECT_EQ(shellWords(SystemPush::adbCommand(QStringLiteral("com.shop"), extras)), expected);
    // The file appears only if a shell ran the substitution instead of passing it on as text. A
    // file already at that path fails the check too.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/mirelto-pwned")));
}

TEST(SystemPush, SimulatorAppsAndTheChoiceOfTarget)
{
    const QString dev = QStringLiteral("/Users/a/Library/Developer/CoreSimulator/Devices/");
    const QString bundle = QStringLiteral("/data/Containers/Bundle/Application/");
    // Seven lines give three apps. launchd and Tool are not inside an .app folder, NoPlist has no
    // bundle identifier, and the repeated UD2 line counts once. Leading spaces, a tab and the
    // argument -x must not disturb the match.
    const QString ps = QStringLiteral("  /sbin/launchd\n") + dev + "UD1" + bundle + "X/ShopAdmin.app/ShopAdmin -x\n" +
                       "\t" + dev + "UD1" + bundle + "Y/Shop.app/Shop\n" + dev + "UD2" + bundle + "Y/Shop.app/Shop\n" +
                       dev + "UD2" + bundle + "Y/Shop.app/Shop\n" + dev + "UD1" + bundle + "Z/NoPlist.app/NoPlist\n" +
                       dev + "UD1" + bundle + "Z/Tool\n";
    // Stands in for reading Info.plist from disk. The CFBundleName of 5 is not a string and must
    // not become a name, and an unknown path gives an empty map.
    const auto plist = [](const QString& path) {
        QVariantMap info;
        if (path.endsWith(QStringLiteral("ShopAdmin.app")))
            info = {{"CFBundleIdentifier", "com.acme.admin"}, {"CFBundleName", "Admin"}};
        else if (path.endsWith(QStringLiteral("Shop.app")))
            info = {{"CFBundleIdentifier", "com.acme.shop"}, {"CFBundleDisplayName", "Shop!"}, {"CFBundleName", 5}};
        return info;
    };
    const std::vector<SystemPush::SimulatorApp> apps = SystemPush::simulatorApps(ps, plist);
    // ASSERT rather than EXPECT, because the lines below index into the vector.
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0], (SystemPush::SimulatorApp{"UD1", "com.acme.admin", {"ShopAdmin", "Admin"}}));
    EXPECT_EQ(apps[1], (SystemPush::SimulatorApp{"UD1", "com.acme.shop", {"Shop", "Shop!"}}));
    EXPECT_EQ(apps[2].udid, u"UD2");

    // The exact pass wins over an earlier partial match.
    EXPECT_EQ(SystemPush::pick(apps, QStringLiteral("Shop"))->bundle, u"com.acme.shop");
    // Case is ignored, and the names from the plist count as well: "admin" equals "Admin" there.
    EXPECT_EQ(SystemPush::pick(apps, QStringLiteral("admin"))->bundle, u"com.acme.admin");
    // "Sho" equals no name, so the first app in list order that contains it wins, which is
    // ShopAdmin.
    EXPECT_EQ(SystemPush::pick(apps, QStringLiteral("Sho"))->bundle, u"com.acme.admin");
    EXPECT_FALSE(SystemPush::pick(apps, QStringLiteral("Mail")));
    // Nothing remains of "!!" once punctuation is dropped, and an empty name must not match as a
    // part of every app name.
    EXPECT_FALSE(SystemPush::pick(apps, QStringLiteral("!!")));
    // A single candidate is taken even when its name does not fit; with three apps the same "Mail"
    // finds nothing.
    EXPECT_EQ(SystemPush::pick({apps[0]}, QStringLiteral("Mail"))->bundle, u"com.acme.admin");
    // Letters outside ASCII are kept and lowered like the others; the space and the hyphen go.
    EXPECT_EQ(SystemPush::normalized(QStringLiteral("My App-2 Ёж")), u"myapp2ёж");
}

TEST(SystemPush, TheLineWorthShowing)
{
    // A line with "Error" or "error" is preferred over an earlier one, but "ERROR" in capitals
    // does not count: "ERROR loud" is chosen only as the first line with text. When every line is
    // blank, the text comes back unchanged.
    const struct {
        const char* text;
        const char* line;
    } rows[] = {{"  first\n\nSome Error here\n", "Some Error here"},
                {"ERROR loud\nquiet", "ERROR loud"},
                {"ERROR loud\nan error later", "an error later"},
                {"x\njava.lang.SecurityException: no", "java.lang.SecurityException: no"},
                {"\n \t\n", "\n \t\n"},
                {"", ""}};
    for (const auto& r : rows)
        EXPECT_EQ(SystemPush::firstLine(QString::fromUtf8(r.text)), QString::fromUtf8(r.line)) << r.text;
}

TEST(SystemPush, RunningAToolKeepsAMebibyteOfEachStreamAndCutsOffAHang)
{
    // Each stream carries 3,000,000 bytes. The reader has to go on draining both after the limit,
    // or the child would block on a full pipe and never reach its exit 4.
    const SystemPush::ToolResult big = SystemPush::run(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("head -c 3000000 /dev/zero | tr '\\0' a; "
                                                                         "head -c 3000000 /dev/zero | tr '\\0' b >&2; exit 4")},
        60000);
    // Dropping output beyond the limit is not a cut-off; that flag is for the time limit.
    EXPECT_FALSE(big.cutOff);
    EXPECT_EQ(big.status, 4);
    ASSERT_TRUE(big.out && big.err);
    EXPECT_EQ(big.out->size(), SystemPush::outputLimit);
    EXPECT_EQ(big.err->size(), SystemPush::outputLimit);

    // The byte 0xFF cannot occur in UTF-8, so the whole output is absent although the tool
    // succeeded. An empty stream is absent in the same way.
    const SystemPush::ToolResult bytes =
        SystemPush::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf 'ok\\377'; printf '' >&2")}, 60000);
    EXPECT_EQ(bytes.status, 0);
    EXPECT_FALSE(bytes.out) << "not UTF-8";
    EXPECT_FALSE(bytes.err) << "empty";

    // A tool that cannot start is told apart from one that hangs by cutOff and by the text in err,
    // as both have status -1.
    const SystemPush::ToolResult missing = SystemPush::run(QStringLiteral("/nonexistent/tool"), {}, 60000);
    EXPECT_EQ(missing.status, -1);
    EXPECT_FALSE(missing.out);
    EXPECT_TRUE(missing.err && !missing.err->isEmpty());

    // exec replaces the shell with sleep, so ending the started process leaves no child behind
    // that holds the pipes open.
    const SystemPush::ToolResult hang =
        SystemPush::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo started; exec sleep 60")}, 300);
    EXPECT_TRUE(hang.cutOff);
    EXPECT_EQ(hang.status, -1);
}

namespace {

// An adb that records its arguments, one per line, and answers the root check from a file.
const char* kAdb = R"sh(#!/bin/sh
d=$(dirname "$0")
[ -f "$d/hang" ] && exec sleep 60
for a in "$@"; do printf '%s\n' "$a"; done > "$d/call-$#"
if [ "$4" = id ]; then cat "$d/uid"; exit 0; fi
cat "$d/broadcast" 2>/dev/null
exit "$(cat "$d/status" 2>/dev/null || echo 0)"
)sh";

// Owns the folder in which the adb script finds its answers and leaves its records. dir must stay
// declared before path, whose initialiser uses it. The records are named after the number of
// arguments: the root check has five and goes to call-5, the broadcast has four and goes to
// call-4.
struct FakeAdb {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("adb"));
    FakeAdb() { writeFile(path, kAdb, true); }
    void answer(const QString& name, const QByteArray& text) { writeFile(dir.filePath(name), text); }
    // Returns the arguments of the last call with that many arguments, or an empty list if there
    // was none. An argument that contains a newline would come back as several entries.
    QStringList call(int args) const
    {
        QFile f(dir.filePath(QStringLiteral("call-%1").arg(args)));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        lines.removeLast();
        return lines;
    }
};

} // namespace

TEST(SystemPush, AnAndroidPushChecksRootAndBroadcastsTheExtras)
{
    // The expected messages below are English, so the language must not depend on the machine.
    L10n::setLanguageForTesting(QStringLiteral("en"));
    const JSONValue payload = json(R"({"title": "Order shipped", "data": {"screen": "Order"}})");
    const auto send = [&](const FakeAdb& adb) {
        return SystemPush::sendAndroid(adb.path, QStringLiteral("emu-1"), QStringLiteral("com.shop"), payload, 2000);
    };
    // The conditions are reported in order: adb, then the device, then the package. The path
    // /x/adb is never started, because the missing device or package ends the send first.
    EXPECT_EQ(SystemPush::sendAndroid(std::nullopt, std::nullopt, std::nullopt, payload),
              (SystemPush::Outcome{false, "adb not found", ""}));
    EXPECT_EQ(SystemPush::sendAndroid(QStringLiteral("/x/adb"), std::nullopt, std::nullopt, payload).text,
              u"No Android device in adb");
    EXPECT_EQ(SystemPush::sendAndroid(QStringLiteral("/x/adb"), QStringLiteral("s"), std::nullopt, payload).text,
              u"Could not find the app package");

    FakeAdb adb;
    adb.answer(QStringLiteral("uid"), "0\n");
    const SystemPush::Outcome sent = send(adb);
    EXPECT_EQ(sent, (SystemPush::Outcome{true, "Sent to the emulator", "emu-1 · com.shop"}));
    EXPECT_EQ(adb.call(5), (QStringList{"-s", "emu-1", "shell", "id", "-u"}));
    const QStringList broadcast = adb.call(4);
    ASSERT_EQ(broadcast.size(), 4);
    // adb receives the whole broadcast as one argument meant for a shell on the device, so it is
    // split here as that shell would do it.
    const QStringList words = shellWords(broadcast[3]);
    // Six fixed words, then five extras of three words each (--es, key, value), make 21.
    ASSERT_EQ(words.size(), 6 + 3 * 5) << words.join(u' ').toStdString();
    EXPECT_EQ(words.mid(0, 6), (QStringList{"am", "broadcast", "-n",
                                            "com.shop/com.google.firebase.iid.FirebaseInstanceIdReceiver", "-a",
                                            "com.google.android.c2dm.intent.RECEIVE"}));
    // Words 6 to 8 are the first extra, and its value is a new message id for each send, so only
    // the prefix can be compared.
    EXPECT_EQ(words[8].left(8), u"mirelto-");
    EXPECT_EQ(words.mid(9), (QStringList{"--es", "from", "mirelto", "--es", "gcm.n.e", "1", "--es",
                                         "gcm.notification.title", "Order shipped", "--es", "screen", "Order"}));

    // User id 2000 stops the send before the broadcast. An error line in the output means failure
    // even with exit status 0, and a failing status without output gets a general message.
    const struct {
        const char* uid;
        const char* output;
        const char* status;
        SystemPush::Outcome outcome;
        bool broadcast;
    } rows[] = {
        {"2000\n", "", "0",
         {false, "Android lets only root send an FCM message. Use an emulator image without Google Play and run adb root.",
          "emu-1 · com.shop"},
         false},
        {"0", "Broadcasting\nError: bad component\n", "0", {false, "Error: bad component", "emu-1 · com.shop"}, true},
        {"0", "", "1", {false, "am broadcast failed", "emu-1 · com.shop"}, true},
    };
    for (const auto& r : rows) {
        // Without this, the record of an earlier broadcast would make the row for user id 2000
        // look as if it had sent one.
        QFile::remove(adb.dir.filePath(QStringLiteral("call-4")));
        adb.answer(QStringLiteral("uid"), r.uid);
        adb.answer(QStringLiteral("broadcast"), r.output);
        adb.answer(QStringLiteral("status"), r.status);
        EXPECT_EQ(send(adb), r.outcome) << r.uid << r.output;
        EXPECT_EQ(!adb.call(4).isEmpty(), r.broadcast) << r.uid << r.output;
    }
    // The script now sleeps on its first call, the root check, until the limit of 2000 ms passed
    // by send ends it; the message gives that limit as 2 s.
    adb.answer(QStringLiteral("hang"), "");
    EXPECT_EQ(send(adb), (SystemPush::Outcome{false, "adb did not finish within 2 s.", "emu-1 · com.shop"}));
}

namespace {

// xcrun and ps stand-ins: ps lists one simulator app; xcrun records the
// payload file's mode and text when pushing and lists the booted devices.
const char* kXcrun = R"sh(#!/bin/sh
d=$(dirname "$0")
if [ "$2" = push ]; then
  stat -c %a "$5" > "$d/mode"; cat "$5" > "$d/payload"; printf '%s\n' "$5" > "$d/file"
  cat "$d/push-out" 2>/dev/null; cat "$d/push-err" >&2 2>/dev/null
  exit "$(cat "$d/push-status" 2>/dev/null || echo 0)"
fi
cat "$d/booted" 2>/dev/null
)sh";

// Sets up one running app, Shop on device UD-1. The app folder, the line printed by ps and the
// list of booted devices must agree on that id, since the send goes from the process path to the
// plist and then to the device name.
struct FakeSimulator {
    QTemporaryDir dir;
    SystemPush::Tools tools;
    QString app;
    FakeSimulator()
    {
        tools = SystemPush::defaultTools();
        tools.xcrun = dir.filePath(QStringLiteral("xcrun"));
        tools.ps = dir.filePath(QStringLiteral("ps"));
        // A folder of its own lets a test see from its being empty that the payload file is gone.
        tools.temporaryFolder = dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tools.temporaryFolder);
        app = dir.filePath(QStringLiteral("Library/Developer/CoreSimulator/Devices/UD-1/data/Containers/Bundle/"
                                          "Application/A1/Shop.app"));
        // The nested CFBundleName comes before the real one, so a reader that ignores nesting
        // would return "no".
        writeFile(app + QStringLiteral("/Info.plist"),
                  "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>com.acme.shop</string>"
                  "<key>Nested</key><dict><key>CFBundleName</key><string>no</string></dict>"
                  "<key>CFBundleName</key><string>Shop</string></dict></plist>\n");
        writeFile(tools.xcrun, kXcrun, true);
        writeFile(tools.ps, ("#!/bin/sh\necho /sbin/launchd\necho '" + app + "/Shop -arg'\n").toUtf8(), true);
        answer("booted", "== Devices ==\n-- iOS 17.0 --\n    iPhone 15 (Pro) (UD-1) (Booted)\n");
    }
    void answer(const char* name, const QByteArray& text) { writeFile(dir.filePath(QString::fromLatin1(name)), text); }
    // A missing record reads as an empty string. Trimming removes the newline the script's
    // commands add after a value.
    QString read(const char* name) const
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
};

// The default name matches the bundle name in FakeSimulator's plist.
Device iosDevice(const QString& app = QStringLiteral("Shop"))
{
    Device d;
    d.id = QUuid::createUuid();
    d.app = app;
    d.platform = QStringLiteral("ios");
    return d;
}

} // namespace

TEST(SystemPush, AnIOSPushWritesAPrivatePayloadFileAndRemovesIt)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    const JSONValue payload = json(R"({"title": "Hi", "data": {"screen": "Order"}})");

    // Without a usable xcrun the send stops at once with the message for other platforms.
    SystemPush::Tools none = SystemPush::defaultTools();
    none.xcrun = QStringLiteral("/nonexistent/xcrun");
    EXPECT_EQ(SystemPush::sendIOS(iosDevice(), payload, none),
              (SystemPush::Outcome{false, "The iOS Simulator runs only on macOS, so a system push cannot reach it from this computer.", ""}));

    FakeSimulator sim;
    const SystemPush::Outcome sent = SystemPush::sendIOS(iosDevice(), payload, sim.tools);
    EXPECT_TRUE(sent.ok) << sent.text.toStdString();
    // The device is listed as "iPhone 15 (Pro)"; the shown name ends before the first parenthesis.
    EXPECT_EQ(sent.target, u"iPhone 15 · com.acme.shop");
    // The script notes the mode while xcrun is running, since the file no longer exists after the
    // send. 600 lets only its owner read and write it.
    EXPECT_EQ(sim.read("mode"), u"600");
    EXPECT_EQ(json(sim.read("payload").toUtf8().constData()).value(u"screen"), JSONValue("Order"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/mirelto-push-[0-9A-F-]{36}\\.apns$")).match(sim.read("file")).hasMatch());
    EXPECT_TRUE(QDir(sim.tools.temporaryFolder).isEmpty());

    // With nothing on the error stream, the message comes from standard output. With no booted
    // device listed, the target falls back to "Simulator".
    sim.answer("push-status", "2");
    sim.answer("push-out", "plain output\n");
    sim.answer("booted", "");
    EXPECT_EQ(SystemPush::sendIOS(iosDevice(), payload, sim.tools),
              (SystemPush::Outcome{false, "plain output", "Simulator · com.acme.shop"}));
    // push-out is still in place, so this shows that the error stream goes first.
    sim.answer("push-err", "An error was encountered processing the command\n");
    EXPECT_EQ(SystemPush::sendIOS(iosDevice(), payload, sim.tools).text,
              u"An error was encountered processing the command");
    // The payload file must also go after a failed push.
    EXPECT_TRUE(QDir(sim.tools.temporaryFolder).isEmpty());

    // A temporary folder that is a file: nothing can be written there.
    SystemPush::Tools blocked = sim.tools;
    blocked.temporaryFolder = sim.dir.filePath(QStringLiteral("blocked"));
    // A plain file under the folder's name makes the write fail without relying on permissions,
    // which root would bypass.
    writeFile(blocked.temporaryFolder, "a file");
    EXPECT_EQ(SystemPush::sendIOS(iosDevice(), payload, blocked),
              (SystemPush::Outcome{false, "Could not write the payload file", ""}));

    // No simulator app at all, with a device booted and without.
    writeFile(sim.tools.ps, "#!/bin/sh\necho /sbin/launchd\n", true);
    // A booted device means that only the app is missing; with none booted, the message explains
    // where a system push works at all.
    sim.answer("booted", "    iPhone 15 (UD-1) (Booted)\n");
    EXPECT_EQ(SystemPush::sendIOS(iosDevice(), payload, sim.tools).text, u"Shop is not running in the iOS Simulator.");
    sim.answer("booted", "");
    EXPECT_EQ(SystemPush::sendIOS(iosDevice(), payload, sim.tools).text,
              u"A system push works in the iOS Simulator. A real iPhone gets pushes only through APNs.");
    // The script exits with 0, but its output is not valid UTF-8 and therefore counts as no
    // output.
    writeFile(sim.tools.ps, "#!/bin/sh\nprintf 'bad \\377'\n", true);
    EXPECT_EQ(SystemPush::sendIOS(iosDevice(), payload, sim.tools), (SystemPush::Outcome{false, "ps failed", ""}));
}

TEST(SystemPush, TheInfoPlistIsReadOnlyInsideASimulatorsAppFolder)
{
    FakeSimulator sim;
    EXPECT_EQ(SystemPush::readInfoPlist(sim.app).value(QStringLiteral("CFBundleIdentifier")).toString(), u"com.acme.shop");
    EXPECT_EQ(SystemPush::readInfoPlist(sim.app).value(QStringLiteral("CFBundleName")).toString(), u"Shop");
    // This plist has an identifier too, but its folder is not below a simulator's device folder,
    // so nothing is returned.
    const QString elsewhere = sim.dir.filePath(QStringLiteral("Other/Shop.app"));
    writeFile(elsewhere + QStringLiteral("/Info.plist"), "<plist><dict><key>CFBundleIdentifier</key><string>x</string></dict></plist>");
    EXPECT_TRUE(SystemPush::readInfoPlist(elsewhere).isEmpty());
    EXPECT_TRUE(SystemPush::readInfoPlist(sim.app + QStringLiteral("/../../B2/Shop.app")).isEmpty());
    writeFile(sim.app + QStringLiteral("/Info.plist"), QByteArray(SystemPush::outputLimit + 1, ' '));
    EXPECT_TRUE(SystemPush::readInfoPlist(sim.app).isEmpty());
}
