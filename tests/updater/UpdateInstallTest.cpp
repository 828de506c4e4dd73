#include "updater/UpdateInstall.h"
#include "updater/Updater.h"

#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "json/JSONValue.h"
#include "support/HTTPTestServer.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/UpdateArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Given as an archive's seed, this yields a signature by a different key from the default one.
const char* const otherSeed = "2222222222222222222222222222222222222222222222222222222222222222";

using Archive = UpdateArchive;

Archive archive(const JSONValue& spec, const QString& folder)
{
    return updateArchive(spec, folder);
}

// The default mode is not executable; a program entry has to ask for 0755, or the update counts as
// having no app.
JSONValue file(const QString& name, const QString& data, int mode = 0644)
{
    return archiveFile(name, data, mode);
}

// Running it leaves "started-" plus the build's name beside the install folder, so a test can tell
// which build was launched.
QByteArray standIn(const QByteArray& build)
{
    return standInProgram(build);
}

// The entries of a complete build in `folder`, ready to install; its version.txt holds `name`.
// Tests add to this list to spoil it in one respect.
JSONArray build(const QString& folder, const QByteArray& name)
{
    return archiveBuild(folder, name);
}

JSONValue entries(JSONArray list)
{
    // "entries" is one key of the spec; other tests add "seed" or "version" beside it, or give
    // "raw" bytes instead.
    return JSONValue::object({{"entries", JSONValue(std::move(list))}});
}

// Every path below `root` with its kind, mode and bytes.
std::map<QString, QByteArray> snapshot(const QString& root)
{
    std::map<QString, QByteArray> out;
    // Hidden entries are needed for the install marker, whose name starts with a dot, and System
    // keeps broken links in the list.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat describes a link itself, so a link replaced by a copy of its target would show up
        // as a change.
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        // The settings file, for example, becomes "100644:kept" and a folder "40755:", so a
        // changed mode counts as much as changed bytes.
        QByteArray value = QByteArray::number(uint(st.st_mode), 8) + ':';
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            value += f.readAll();
        }
        // Paths are kept relative to `root`, so a folder that was moved, as to ".old", still
        // compares equal.
        out[path.mid(root.size())] = value;
    }
    return out;
}

// One old install in a temporary folder, a server, and a process in the place of the running app.
// Staging folders and the ".old" folder appear beside `app`, inside `root`, which is why tests
// look there for leftovers.
class UpdateInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        ASSERT_TRUE(server.start());
        root = dir.path();
        app = root + "/MirelTo";
        QDir().mkpath(app);
        // The marker says that this folder may be replaced; without it the updater refuses.
        write(app + "/.mirelto-install", "");
        write(app + "/mirelto", standIn("old"), 0755);
        write(app + "/settings.txt", "kept");
        defaults.setString("updates.feedURL", server.url("/latest.json"));
        // Nothing listens on this port, so no test reaches the real service.
        defaults.setString("service.api", QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        // Leaves the check made by offering() as the only one.
        defaults.setBool("updates.autoCheck", false);
        // Taken last, once every file is in place with its final mode.
        before = snapshot(app);
    }

    void TearDown() override
    {
        // A QProcess should not be destroyed while its program runs, and a test that fails early
        // leaves it running.
        if (sleeper.state() != QProcess::NotRunning) {
            sleeper.kill();
            sleeper.waitForFinished();
        }
    }

    static void write(const QString& path, const QByteArray& bytes, int mode = 0644)
    {
        QFile f(path);
        // ASSERT only leaves this helper, not the test, and needs a function that returns void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    }

    // An updater that offers `a` (signed as the feed says) from the fake server.
    std::unique_ptr<Updater> offering(const Archive& a, const QByteArray& extra = {}, const QString& version = "2.4.0")
    {
        server.route("/a.zip", ServerReply::text(200, a.bytes, "application/zip"));
        // The feed is built from the fields of `a`, so a test that alters a field makes the feed
        // disagree with the bytes served. `extra` goes in as raw JSON before the closing brace and
        // so has to begin with a comma.
        QByteArray feed = "{\"version\":\"" + version.toUtf8() + "\",\"url\":\"" + server.url("/a.zip").toUtf8()
            + "\",\"sha256\":\"" + a.sha256.toUtf8() + "\",\"size\":" + QByteArray::number(a.bytes.size())
            + ",\"signature\":\"" + a.signature.toUtf8() + "\"" + extra + "}";
        server.route("/latest.json", ServerReply::text(200, feed, "application/json"));
        // The key comes from the archive too, so clearing it there leaves the updater itself
        // without a key.
        defaults.setString("updates.publicKey", a.publicKey);
        auto u = std::make_unique<Updater>(defaults, "2.3.0");
        u->setInstallFolder(app);
        sleeper.start("sleep", {"60"});
        // The process has no id until it has started, and the id is read next.
        EXPECT_TRUE(sleeper.waitForStarted());
        u->setProcessId(sleeper.processId());
        // Counts instead of quitting, which would end the test program.
        u->setQuit([this] { ++quits; });
        // Listening starts before the check, so even a quick answer is not missed.
        QSignalSpy checked(u.get(), &Updater::lastCheckChanged);
        u->check(true);
        EXPECT_TRUE(checked.wait(30000));
        EXPECT_TRUE(u->available());
        return u;
    }

    // Installs and waits for the attempt to end: the restart or a failure.
    static void attempt(Updater& u)
    {
        u.install();
        // A failure ends with downloading() false. A success keeps it true until the process
        // quits, so there the last stage is the sign to stop waiting.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !u.downloading() || u.stage() == "Restarting…"; }, 60000));
    }

    QStringList stagingLeft() const
    {
        // The staging names begin with a dot and are only listed with the Hidden flag.
        return QDir(root).entryList({".mirelto-staging-*"}, QDir::AllEntries | QDir::Hidden);
    }

    // The install folder as it was, and nothing of the attempt beside it.
    void expectUntouched(const Updater& u, const QString& message)
    {
        EXPECT_FALSE(u.downloading());
        EXPECT_EQ(u.stage(), "");
        // An empty message means that some error must be shown but its wording is not fixed.
        if (!message.isEmpty())
            EXPECT_EQ(u.error(), message);
        else
            EXPECT_FALSE(u.error().isEmpty());
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(snapshot(app), before);
        EXPECT_EQ(stagingLeft(), QStringList());
        EXPECT_FALSE(QFile::exists(app + ".old"));
    }

    // Declared first and so destroyed last: the folder is removed only after the server and the
    // process are gone.
    QTemporaryDir dir;
    QString root;
    QString app;
    std::map<QString, QByteArray> before;
    HTTPTestServer server;
    Defaults defaults;
    QProcess sleeper;
    int quits = 0;
};

} // namespace

TEST_F(UpdateInstallTest, EndToEndTheNewBuildReplacesTheFolderAndStarts)
{
    JSONArray list = build("MirelTo-2.4.0", "new");
    // A relative link that stays inside the build is allowed and must survive the unpacking.
    list.push_back(archiveLink("MirelTo-2.4.0/current", "version.txt"));
    // Two builds: the first by name is the one installed.
    for (const JSONValue& e : build("Zeta", "zeta"))
        list.push_back(e);
    const Archive a = archive(entries(list), root);
    // An upper-case digest in the feed matches.
    Archive upper = a;
    // Only the feed's spelling of the digest changes; the bytes and the signature stay the same.
    upper.sha256 = a.sha256.toUpper();
    auto u = offering(upper, ",\"notes\":\"## New\"");

    QStringList stages;
    QObject::connect(u.get(), &Updater::stageChanged, [&] { stages << u->stage(); });
    attempt(*u);
    ASSERT_EQ(u->error(), "");
    EXPECT_EQ(stages, QStringList({"Verifying…", "Checking the signature…", "Unpacking…", "Restarting…"}));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(u->downloading()) << "until the process ends";
    EXPECT_EQ(u->received(), a.bytes.size());
    EXPECT_EQ(u->total(), a.bytes.size());
    EXPECT_EQ(defaults.data("updates.pendingNotes"), R"({"notes":"## New","version":"2.4.0"})");
    // Nothing moves while our stand-in process runs.
    QTest::qWait(500);
    EXPECT_EQ(snapshot(app), before);

    sleeper.kill();
    // The script asks with kill -0, which also succeeds for a process that has died but was not
    // yet waited for. This call collects it, so that the script can go on.
    sleeper.waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(root + "/started-new"); }, 30000))
        << "the new build was started";
    QFile version(app + "/version.txt");
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    EXPECT_EQ(version.readAll(), "new");
    // symLinkTarget() gives an absolute path, so the relative link reads as a file in the final
    // folder and no longer in the staging one.
    EXPECT_EQ(QFileInfo(app + "/current").symLinkTarget(), app + "/version.txt");
    EXPECT_FALSE(QFile::exists(root + "/started-old"));
    EXPECT_FALSE(QFile::exists(root + "/started-zeta"));
    EXPECT_FALSE(QFile::exists(app + ".old"));
    EXPECT_EQ(stagingLeft(), QStringList());
}

TEST_F(UpdateInstallTest, EveryFailureLeavesTheInstallFolderAsItWas)
{
    const QString outside = "The update holds a path outside its folder.";
    const QString noApp = "The update has no app inside.";
    struct Case {
        const char* name;
        JSONValue spec;
        QString message;
    };
    // Each of these lists starts as a complete build, so only the entry added to it can be the
    // reason for the refusal.
    JSONArray twoDeep = build("MirelTo-2.4.0", "new");
    twoDeep.push_back(file("../escaped.txt", "x"));
    JSONArray absolute = build("MirelTo-2.4.0", "new");
    absolute.push_back(file(root + "/absolute.txt", "x"));
    JSONArray linkOut = build("MirelTo-2.4.0", "new");
    // Read from inside the build's folder: the first step up reaches the unpacking folder, and the
    // next two leave it.
    linkOut.push_back(archiveLink("MirelTo-2.4.0/etc", "../../.."));
    JSONArray linkAbsolute = build("MirelTo-2.4.0", "new");
    linkAbsolute.push_back(archiveLink("MirelTo-2.4.0/passwd", "/etc/passwd"));
    JSONArray noMarker = {file("MirelTo-2.4.0/mirelto", standIn("new"), 0755)};
    JSONArray notExecutable = {file("MirelTo-2.4.0/.mirelto-install", ""), file("MirelTo-2.4.0/mirelto", "x")};
    // Marker and program are both there but at the top of the archive, while an app has to sit in
    // a folder.
    JSONArray flat = {file(".mirelto-install", ""), file("mirelto", standIn("new"), 0755)};
    const std::vector<Case> cases = {
        {"a ../ entry", entries(twoDeep), outside},
        {"an absolute entry", entries(absolute), outside},
        {"a link leading out", entries(linkOut), outside},
        {"an absolute link", entries(linkAbsolute), outside},
        {"no marker", entries(noMarker), noApp},
        {"not executable", entries(notExecutable), noApp},
        {"no folder", entries(flat), noApp},
        {"corrupt", JSONValue::object({{"raw", "PK\x03\x04 this is no archive"}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The digest and signature are made for each spoilt archive, so it passes both checks and
        // fails only at the unpacking.
        const Archive a = archive(c.spec, root);
        auto u = offering(a);
        attempt(*u);
        expectUntouched(*u, c.message);
        if (QString(c.name) == "corrupt") {
            EXPECT_TRUE(u->error().contains("zip", Qt::CaseInsensitive)) << u->error().toStdString();
        }
        EXPECT_FALSE(QFile::exists(root + "/escaped.txt"));
        EXPECT_FALSE(QFile::exists(root + "/absolute.txt"));
        // Frees the process for the next round, since offering() starts the same QProcess again.
        sleeper.kill();
        sleeper.waitForFinished();
    }
}

TEST_F(UpdateInstallTest, DigestAndSignatureFailuresStopBeforeUnpacking)
{
    const JSONValue good = entries(build("MirelTo-2.4.0", "new"));
    const Archive a = archive(good, root);
    const QString damaged = "The download is damaged (checksum mismatch).";
    const QString notSigned = "The update is not signed by the same developer.";

    struct Case {
        const char* name;
        std::function<void(Archive&)> change;
        QString message;
    };
    // The same entries signed by another key. Only the signature is borrowed below, so the updater
    // still holds the key of `a`.
    const Archive byOther = archive(JSONValue::object({{"entries", good.value(u"entries")}, {"seed", otherSeed}}), root);
    // Signed with the right key but for 2.3.9, while the feed offers 2.4.0. The signature covers
    // the version as well as the bytes, so it can't be carried over to another release.
    const Archive otherVersion =
        archive(JSONValue::object({{"entries", good.value(u"entries")}, {"version", "2.3.9"}}), root);
    // The two key cases spoil the updater's own setting, not the feed. "AAAA" is valid base64 but
    // holds only 3 bytes.
    const std::vector<Case> cases = {
        {"another digest", [](Archive& x) { x.sha256 = QString(64, 'a'); }, damaged},
        {"no signature", [](Archive& x) { x.signature.clear(); }, notSigned},
        {"not base64", [](Archive& x) { x.signature = "!!"; }, notSigned},
        {"by another key", [&](Archive& x) { x.signature = byOther.signature; }, notSigned},
        {"over another version", [&](Archive& x) { x.signature = otherVersion.signature; }, notSigned},
        {"no public key", [](Archive& x) { x.publicKey.clear(); }, notSigned},
        {"a key of the wrong size", [](Archive& x) { x.publicKey = "AAAA"; }, notSigned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own copy, so the changes do not add up.
        Archive changed = a;
        c.change(changed);
        auto u = offering(changed);
        QStringList stages;
        QObject::connect(u.get(), &Updater::stageChanged, [&] { stages << u->stage(); });
        attempt(*u);
        expectUntouched(*u, c.message);
        // A bad digest or signature must end the attempt before anything of the archive is
        // unpacked.
        EXPECT_FALSE(stages.contains("Unpacking…"));
        sleeper.kill();
        sleeper.waitForFinished();
    }
}

TEST_F(UpdateInstallTest, DownloadFailures)
{
    const Archive a = archive(entries(build("MirelTo-2.4.0", "new")), root);
    const QString damaged = "The download is damaged (checksum mismatch).";

    // An error page is saved as the archive and fails its digest.
    {
        auto u = offering(a);
        // Replaced after offering(), so the feed still describes the real archive while the
        // download brings something else.
        server.route("/a.zip", ServerReply::text(404, "<h1>Not found</h1>", "text/html"));
        attempt(*u);
        expectUntouched(*u, damaged);
        sleeper.kill();
        sleeper.waitForFinished();
    }
    // A download that never ends stops once it passes the feed's size.
    {
        auto u = offering(a);
        ServerReply endless;
        endless.endless = true;
        server.route("/a.zip", endless);
        attempt(*u);
        expectUntouched(*u, damaged);
        sleeper.kill();
        sleeper.waitForFinished();
    }
    // A failed attempt, then one without a length: the feed's size stays the
    // total, and the second attempt starts afresh.
    {
        auto u = offering(a);
        server.route("/a.zip", ServerReply::text(500, "down", "text/plain"));
        attempt(*u);
        expectUntouched(*u, damaged);
        ServerReply chunked = ServerReply::text(200, a.bytes, "application/zip");
        chunked.chunkSize = 1000;
        server.route("/a.zip", chunked);
        // The same updater tries again, so the error of the first attempt has to be cleared and
        // its bytes forgotten.
        attempt(*u);
        EXPECT_EQ(u->error(), "");
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(u->total(), a.bytes.size()) << "the feed's size stays without a length";
        // The script ends before the test's folder goes.
        sleeper.kill();
        sleeper.waitForFinished();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(root + "/started-new"); }, 30000));
    }
}

TEST_F(UpdateInstallTest, ACopyThatCannotReplaceItselfDownloadsNothing)
{
    const Archive a = archive(entries(build("MirelTo-2.4.0", "new")), root);
    const QString message = "This copy of MirelTo cannot update itself. Update it with your package manager, or "
                            "download the new version.";
    // One updater serves all cases; the refusal comes within install() itself, so it can be
    // checked right after the call.
    auto u = offering(a);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    // Each undo must restore names, modes and owner exactly, for the next case and for the
    // snapshot at the end. Handing a folder to another user needs the right to change owners,
    // which ordinary users lack; the ASSERT then ends only the lambda.
    const std::vector<Case> cases = {
        {"the build tree (no marker)", [&] { QFile::rename(app + "/.mirelto-install", app + "/marker"); },
         [&] { QFile::rename(app + "/marker", app + "/.mirelto-install"); }},
        {"a read-only folder", [&] { ::chmod(QFile::encodeName(app).constData(), 0555); },
         [&] { ::chmod(QFile::encodeName(app).constData(), 0755); }},
        {"a read-only parent", [&] { ::chmod(QFile::encodeName(root).constData(), 0555); },
         [&] { ::chmod(QFile::encodeName(root).constData(), 0700); }},
        {"another user's folder", [&] { ASSERT_EQ(::chown(QFile::encodeName(app).constData(), 65534, 65534), 0); },
         [&] { ASSERT_EQ(::chown(QFile::encodeName(app).constData(), ::geteuid(), ::getegid()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        u->install();
        EXPECT_FALSE(u->downloading());
        EXPECT_EQ(u->error(), message);
        c.undo();
    }
    // Gives a download that was wrongly started time to reach the server. The feed's own request
    // is in the list as well, so only the archive's path is ruled out.
    QTest::qWait(100);
    for (const ServerRequest& r : server.requests())
        EXPECT_NE(r.path(), "/a.zip");
    EXPECT_EQ(snapshot(app), before);

    // The running build's own folder, as in a development build.
    Updater plain(defaults, "2.3.0");
    // folderProblem() gives an empty string for a folder that can be replaced and otherwise the
    // reason why not.
    EXPECT_FALSE(UpdateInstall::folderProblem(plain.installFolder()).isEmpty());
}

TEST_F(UpdateInstallTest, TheScriptSwapsRollsBackAndKeepsAStuckOld)
{
    const QString script = root + "/install.sh";
    // The process number is taken to be unused, so the script's wait ends at once.
    write(script, UpdateInstall::script(999999));
    // Builds the staging folder anew for each run, because the script removes it when it is done.
    auto fresh = [&](const QByteArray& name) {
        const QString staging = root + "/.mirelto-staging-X";
        QDir().mkpath(staging + "/New");
        write(staging + "/New/.mirelto-install", "");
        write(staging + "/New/mirelto", standIn(name), 0755);
        return staging;
    };

    // The second move fails (the new folder is gone): the old one comes back.
    {
        const QString staging = fresh("new");
        // The arguments are the install folder, the new build and the staging folder. "Missing"
        // does not exist, so moving it in fails after the old folder has already been moved aside.
        const ProcessResult r = run("/bin/sh", {script, app, staging + "/Missing", staging});
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(snapshot(app), before);
        EXPECT_FALSE(QFile::exists(app + ".old"));
        EXPECT_FALSE(QFile::exists(staging));
        // After a rollback the old build is started again, so the user is not left without the
        // app.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(root + "/started-old"); }, 30000));
    }

    // An ".old" that cannot be removed stays beside the new build, which starts.
    {
        const QString staging = fresh("second");
        const QString bin = root + "/bin";
        QDir().mkpath(bin);
        // This rm comes first in the PATH. It looks at the second argument, the path after the
        // options, refuses one that ends in ".old" and hands the rest to the real rm, so the
        // staging folder can still be removed.
        write(bin + "/rm", "#!/bin/sh\ncase \"$2\" in *.old) exit 1;; esac\nexec /bin/rm \"$@\"\n", 0755);
        const ProcessResult r = run("/bin/sh", {script, app, staging + "/New", staging}, 30000, {},
                                    {"PATH=" + bin + ":/usr/bin:/bin"});
        EXPECT_TRUE(r.finished);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(root + "/started-second"); }, 30000));
        EXPECT_TRUE(QFile::exists(app + "/.mirelto-install"));
        // The old build lies complete under its new name, because the failed removal took nothing
        // from it.
        EXPECT_EQ(snapshot(app + ".old"), before);
        EXPECT_FALSE(QFile::exists(staging));
    }

    // The first 48 characters end right after "sleep", so the length of the pause is left open.
    EXPECT_EQ(UpdateInstall::script(42).left(48), "#!/bin/sh\nwhile kill -0 42 2>/dev/null; do sleep");
    EXPECT_FALSE(UpdateInstall::script(42).endsWith('\n'));
}
