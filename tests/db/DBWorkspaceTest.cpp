/*
 * Drives DBWorkspace and its sessions from connect to stored files, with a scripted driver in
 * place of real databases. Each test builds its own workspace on the fixture's factory; the
 * drivers it makes report calls and passwords to one shared script, which the test then reads.
 * Passwords live in an in-memory keyring, except in the test that starts a Secret Service of its
 * own. Sessions work on a driver thread, so results are checked after waiting with the event loop
 * running. The files of the database folder last from one workspace to the next within a test and
 * are removed before each test.
 */
#include "api/BackendFiles.h"
#include "db/DBDriverThread.h"
#include "db/DBKeychain.h"
#include "db/DBSession.h"
#include "db/DBWorkspace.h"
#include "DBFakeDriver.h"
#include "platform/FilePanels.h"
#include "platform/KeychainStore.h"
#include "json/JSONValue.h"
#include "support/Services.h"
#include "support/KeyringDrain.h"
#include "support/TestSupport.h"
#include "service/Telemetry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>


using namespace mirelto;
using test::drainKeyring;
using mirelto::test::FakeDriver;
using mirelto::test::Script;

namespace {

class DBWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        keyring = std::make_shared<MemoryKeychain>();
        // The backend is set for the whole process, so a fresh one per test keeps one test's
        // passwords from turning up in another.
        KeychainStore::setBackend(keyring);
        // A workspace reads its connections and history when it is built, so files left by an
        // earlier test would show up in this one.
        QDir(BackendFiles::folder(DBFiles::folder)).removeRecursively();
    }

    DBDriverFactory factory()
    {
        // The lambda holds its own reference to the script and not to the fixture, so the script
        // stays alive as long as the factory or a driver needs it. The password is noted before
        // the driver exists, so it is there to check even when the connect then fails.
        return [s = script](const DBConnection&, const QString& password) {
            {
                std::lock_guard lock(s->mutex);
                s->passwords << password;
            }
            return std::make_unique<FakeDriver>(s);
        };
    }

    static DBConnection conn(DBKind kind, const char* name)
    {
        DBConnection c;
        c.kind = kind;
        c.name = QString::fromUtf8(name);
        return c;
    }

    // Connects and waits for the tree.
    DBSession* open(DBWorkspace& ws, const DBConnection& c)
    {
        ws.connectTo(c);
        DBSession* s = ws.session();
        // Both flags also drop after a failed connect, so this returns in that case too and the
        // caller has to check connected() itself.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s->connecting() && !s->loadingTree(); }, 20000));
        return s;
    }

    static void runAndWait(DBWorkspace& ws, const QString& text)
    {
        // The number of entries cannot show that a run was recorded: a repeated text replaces its
        // old entry, and at the cap the size stays at 300. The id of the newest entry does change,
        // so that is what the wait compares. A session must be open, and the text must be one that
        // gets recorded, or the wait runs into its limit.
        const qsizetype before = ws.history().size();
        const QString first = before ? ws.history().front().id : QString();
        ws.run(text);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !ws.session()->running() && (ws.history().empty() ? false : ws.history().front().id != first); },
            20000))
            << text.toStdString();
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<MemoryKeychain> keyring;
};

} // namespace

TEST_F(DBWorkspaceTest, SessionsStartByKindConnectAndLoadTheTree)
{
    struct Case {
        DBKind kind;
        const char* editor;
        const char* password;
    };
    const std::vector<Case> cases = {
        {DBKind::postgres, "SELECT version();", "pg-secret"},
        {DBKind::sqlite, "SELECT name FROM sqlite_master;", ""},
        {DBKind::redis, "PING", "redis-secret"},
    };
    // One workspace serves all the cases, so each connect after the first also replaces an open
    // session.
    DBWorkspace ws(factory());
    for (const Case& c : cases) {
        const DBConnection connection = conn(c.kind, "x");
        // A SQLite file opens with no password whatever the keyring holds.
        keyring->put(DBKeychain::service, connection.id, c.kind == DBKind::sqlite ? "ignored" : c.password);
        DBSession* s = open(ws, connection);
        EXPECT_TRUE(s->connected());
        EXPECT_EQ(s->editor(), QString::fromUtf8(c.editor));
        ASSERT_EQ(s->tree().size(), 1u);
        EXPECT_EQ(script->passwords.last(), QString::fromUtf8(c.password));
        EXPECT_EQ(Telemetry::shared().queue().back().name, QStringLiteral("backend.db.connect"));
        // The whole property object is compared, so the event may carry the kind and nothing else,
        // such as a host or a name.
        EXPECT_EQ(Telemetry::shared().queue().back().props,
                  JSONValue::object({{"kind", DBKinds::rawValue(c.kind)}}));
    }

    // A failed connect shows its message and stays unconnected; a run still
    // reaches the driver and is recorded.
    script->failConnect = true;
    DBSession* failed = open(ws, conn(DBKind::postgres, "down"));
    EXPECT_FALSE(failed->connected());
    EXPECT_EQ(failed->error(), QStringLiteral("connection refused"));
    // The scripted driver refuses texts that start with FAIL and repeats them in its message.
    runAndWait(ws, QStringLiteral("FAIL not connected"));
    EXPECT_FALSE(ws.history().front().ok);
    EXPECT_EQ(failed->runError(), QStringLiteral("syntax error near FAIL not connected"));
}

TEST_F(DBWorkspaceTest, HistoryKeepsOneEntryPerConnectionAndTextNewestFirst)
{
    DBWorkspace ws(factory());
    const DBConnection a = conn(DBKind::sqlite, "a");
    const DBConnection b = conn(DBKind::sqlite, "b");
    ws.save(a);
    ws.save(b);
    DBSession* s = open(ws, a);

    // Blank text: no driver call and no entry.
    ws.run(QStringLiteral(" \n\t "));
    // Gives a result that was queued by mistake the chance to arrive before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->running());
    EXPECT_TRUE(ws.history().empty());

    // The text is trimmed before it is compared: this run and the third one are the same entry, so
    // three runs leave two.
    runAndWait(ws, QStringLiteral("  SELECT 1;\n"));
    runAndWait(ws, QStringLiteral("SELECT 2;"));
    runAndWait(ws, QStringLiteral("SELECT 1;"));
    ASSERT_EQ(ws.history().size(), 2u);
    EXPECT_EQ(ws.history()[0].text, QStringLiteral("SELECT 1;"));
    EXPECT_EQ(ws.history()[1].text, QStringLiteral("SELECT 2;"));
    EXPECT_TRUE(ws.history()[0].ok);
    // Two quick runs can get the same time, so equal dates are allowed.
    EXPECT_GE(ws.history()[0].date, ws.history()[1].date);
    EXPECT_EQ(s->results().front().rows.front().front(), QStringLiteral("SELECT 1;"));

    // A failed run empties the results and is recorded as failed.
    runAndWait(ws, QStringLiteral("FAIL here"));
    EXPECT_TRUE(s->results().empty());
    EXPECT_EQ(s->runError(), QStringLiteral("syntax error near FAIL here"));
    EXPECT_FALSE(ws.history().front().ok);
    EXPECT_EQ(ws.history().front().ms, s->lastMs());

    // The same text on another connection is another entry.
    open(ws, b);
    runAndWait(ws, QStringLiteral("SELECT 1;"));
    // "SELECT 2;", "SELECT 1;" and "FAIL here" from the first connection, and "SELECT 1;" from the
    // second.
    EXPECT_EQ(ws.history().size(), 4u);

    // The cap keeps the newest 300.
    for (int i = 0; i < 300; ++i)
        runAndWait(ws, QStringLiteral("SELECT %1;").arg(i + 10));
    ASSERT_EQ(ws.history().size(), 300u);
    EXPECT_EQ(ws.history().front().text, QStringLiteral("SELECT 309;"));
    EXPECT_EQ(ws.history().back().text, QStringLiteral("SELECT 10;"));
}

TEST_F(DBWorkspaceTest, ARefusedRunAndARedisPasswordLeaveNoEntry)
{
    DBWorkspace ws(factory());
    DBSession* s = open(ws, conn(DBKind::sqlite, "a"));
    ws.run(QStringLiteral("SLEEP slow"));
    // The first run is still going, so this one is refused: it must reach neither the driver nor
    // the history.
    ws.run(QStringLiteral("SELECT refused"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->running(); }, 20000));
    QCoreApplication::processEvents();
    ASSERT_EQ(ws.history().size(), 1u);
    EXPECT_EQ(ws.history().front().text, QStringLiteral("SLEEP slow"));
    EXPECT_FALSE(script->seen().contains(QStringLiteral("execute SELECT refused")));

    struct Case {
        const char* text;
        bool secret;
    };
    // AUTH counts on any line, in either case and in quotes, and also as an option of HELLO or, as
    // AUTH2, of MIGRATE. As a key name or the start of a longer word it does not, not even after a
    // U+2028 line separator.
    const std::vector<Case> cases = {
        {"AUTH hunter2", true},
        {"PING\nauth user hunter2", true},
        {"\"AUTH\" hunter2", true},
        {"HELLO 3 AUTH default hunter2", true},
        {"MIGRATE h 6379 k 0 5000 AUTH2 u p", true},
        {"GET auth", false},
        {"SET authkey 1\u2028GET authkey", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DBWorkspace::sendsRedisPassword(QString::fromUtf8(c.text)), c.secret) << c.text;

    open(ws, conn(DBKind::redis, "r"));
    ws.run(QStringLiteral("AUTH hunter2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ws.session()->running(); }, 20000));
    QCoreApplication::processEvents();
    // The one entry is still "SLEEP slow" from the first connection.
    EXPECT_EQ(ws.history().size(), 1u);
    QFile file(BackendFiles::path(DBFiles::folder, DBFiles::history));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("hunter2"));
}

TEST_F(DBWorkspaceTest, TreeLoadsWaitBehindARunAndCloseNeverWaitsForABlockedDriver)
{
    // The count covers the whole process, so the test compares with its starting value and not
    // with zero.
    const int before = DBDriverThread::running();
    DBWorkspace ws(factory());
    DBSession* s = open(ws, conn(DBKind::sqlite, "a"));
    ASSERT_EQ(DBDriverThread::running(), before + 1);

    ws.run(QStringLiteral("SLEEP first"));
    s->setTreeFilter(QStringLiteral("us"));
    // Asked for while the run is busy, so the load has to queue. The last two calls show the
    // order, and that the load uses the filter set just before.
    s->refreshTree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->running() && !s->loadingTree(); }, 20000));
    const QStringList calls = script->seen();
    EXPECT_EQ(calls.mid(calls.size() - 2), (QStringList{"execute SLEEP first", "tree us"}));

    ws.run(QStringLiteral("BLOCK"));
    // The driver must already be inside BLOCK. If the disconnect came earlier, the run could be
    // dropped as queued work and nothing blocked would need waking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->seen().contains(QStringLiteral("execute BLOCK")); }, 20000));
    // This load waits behind the blocked run and must be gone after the disconnect, not carried
    // out late.
    s->refreshTree();
    ws.disconnect(); // returns at once: the blocked read is woken, close follows
    EXPECT_EQ(ws.session(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return DBDriverThread::running() == before; }, 20000))
        << "the driver thread ends";
    EXPECT_EQ(script->seen().back(), QStringLiteral("close"));
    const QStringList after = script->seen().mid(script->seen().indexOf(QStringLiteral("execute BLOCK")));
    EXPECT_EQ(after, (QStringList{"execute BLOCK", "close"})) << "queued work behind it is dropped";
    EXPECT_EQ(script->alive, 0);
}

TEST_F(DBWorkspaceTest, ConnectionsAndHistoryReadBackAndBadFilesAreSetAside)
{
    DBConnection a = conn(DBKind::postgres, "a");
    a.user = QStringLiteral("ana");
    a.port = 6543;
    a.tls = true;
    const DBConnection b = conn(DBKind::redis, "b");
    {
        // This workspace ends with its block, before the next one is built, so what the next one
        // shows can only come from the files.
        DBWorkspace ws(factory());
        ws.save(a);
        ws.save(b);
        // The id stays the same, so the save finds the entry by it and keeps its place in the
        // list.
        a.name = QStringLiteral("renamed");
        ws.save(a); // replaced in place
        open(ws, a);
        runAndWait(ws, QStringLiteral("SELECT 1"));
    }
    DBWorkspace again(factory());
    ASSERT_EQ(again.connections().size(), 2u);
    EXPECT_EQ(again.connections()[0], a);
    EXPECT_EQ(again.connections()[1], b);
    ASSERT_EQ(again.history().size(), 1u);
    EXPECT_TRUE(again.notice().isEmpty());
    const QString historyPath = BackendFiles::path(DBFiles::folder, DBFiles::history);

    // Python's json module reads both files as written.
    const test::ProcessResult py = test::run(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json, sys\nc = json.load(open(sys.argv[1]))\nh = json.load(open(sys.argv[2]))\n"
                        "print(c[0]['name'], c[0]['port'], c[0]['tls'], len(h), h[0]['date'] == %1)")
             .arg(JSONValue::format(again.history()[0].date)),
         BackendFiles::path(DBFiles::folder, DBFiles::connections), historyPath});
    // The script gets the date as JSONValue::format writes it and compares it with the number in
    // the file, so a lost fraction would print False.
    EXPECT_EQ(py.out.trimmed(), "renamed 6543 True 1 True") << py.err.constData();

    const QString connectionsPath = BackendFiles::path(DBFiles::folder, DBFiles::connections);
    // Cut-off JSON, an object in place of the list, a record with members missing, and a complete
    // record with an unknown kind.
    const std::vector<QByteArray> bad = {
        "[{\"id\":", "{}", R"([{"id":"x"}])", QByteArray(again.connections()[0].toJSON().toCompactJson()).prepend("[").append("]").replace("postgres", "oracle"),
    };
    for (const QByteArray& bytes : bad) {
        {
            // The block closes the file, so the bytes are on disk before the workspace reads it.
            QFile f(connectionsPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        DBWorkspace ws(factory());
        EXPECT_TRUE(ws.connections().empty()) << bytes.constData();
        EXPECT_FALSE(ws.notice().isEmpty()) << bytes.constData();
        // This save writes a new file at the old path, and the bad bytes must survive it in the
        // file set aside.
        ws.save(conn(DBKind::sqlite, "new"));
        const QDir dir = QFileInfo(connectionsPath).dir();
        const QStringList aside = dir.entryList({QStringLiteral("connections.json.unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << bytes.constData();
        QFile kept(dir.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes) << "the old file lies beside the new one";
        // Removed so that the next round again finds exactly one file set aside.
        kept.remove();
    }

    // 100 MB is not read at all: set aside unread, with the notice.
    {
        QFile f(connectionsPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Growing the file gives it the size without writing 100 MB of content.
        ASSERT_TRUE(f.resize(100 * 1000 * 1000));
    }
    {
        DBWorkspace ws(factory());
        EXPECT_TRUE(ws.connections().empty());
        EXPECT_FALSE(ws.notice().isEmpty());
        // The file is moved away when the workspace is built, before any save.
        EXPECT_FALSE(QFile::exists(connectionsPath));
    }

    // A write that fails says so.
    DBWorkspace blocked(factory());
    // A folder with something in it now stands at the file's path, so no file can be written or
    // renamed there. The workspace was built before this, so only its save meets the obstacle.
    ASSERT_TRUE(QDir().mkpath(connectionsPath + QStringLiteral("/blocking")));
    blocked.save(conn(DBKind::sqlite, "unsaved"));
    EXPECT_TRUE(blocked.notice().contains(QStringLiteral("could not be written"))) << blocked.notice().toStdString();
    EXPECT_EQ(blocked.connections().size(), 1u) << "the list in memory stays";
}

TEST_F(DBWorkspaceTest, PasswordsFollowSaveAndDeleteAndAFailingKeyringGivesANotice)
{
    DBWorkspace ws(factory());
    const DBConnection a = conn(DBKind::postgres, "a");
    ws.save(a, QStringLiteral("s3cret"));
    // The keyring is read only after it is drained, here and below, so that the check does not run
    // ahead of the save.
    drainKeyring();
    EXPECT_EQ(keyring->raw(DBKeychain::service, a.id), QByteArray("s3cret"));
    ws.save(a);
    drainKeyring();
    EXPECT_EQ(keyring->raw(DBKeychain::service, a.id), QByteArray("s3cret")) << "no password leaves it alone";
    ws.save(a, QString());
    drainKeyring();
    EXPECT_FALSE(keyring->raw(DBKeychain::service, a.id)) << "an empty one removes it";

    ws.save(a, QStringLiteral("again"));
    open(ws, a);
    runAndWait(ws, QStringLiteral("SELECT 1"));
    // A second connection shows that remove() takes only the one it is given.
    ws.save(conn(DBKind::sqlite, "other"));
    ws.remove(a.id);
    drainKeyring();
    // The session was open on the removed connection, so it is closed as well.
    EXPECT_EQ(ws.session(), nullptr);
    EXPECT_EQ(ws.connections().size(), 1u);
    EXPECT_TRUE(ws.history().empty());
    EXPECT_FALSE(keyring->raw(DBKeychain::service, a.id));

    keyring->setFailure(QStringLiteral("no Secret Service"));
    // The spy exists before the save, so a notice that comes quickly is not missed.
    QSignalSpy notice(&ws, &DBWorkspace::noticeChanged);
    ws.save(a, QStringLiteral("lost"));
    ASSERT_TRUE(notice.wait(20000));
    EXPECT_TRUE(ws.notice().contains(QStringLiteral("no Secret Service"))) << ws.notice().toStdString();
    open(ws, a);
    {
        std::lock_guard lock(script->mutex);
        EXPECT_EQ(script->passwords.last(), "lost") << "the password the keyring refused is held for this run";
    }
    // One stored before the keyring went away cannot be read.
    const DBConnection b = conn(DBKind::redis, "b");
    // Saved without a password, so the workspace holds none in memory and has to ask the failing
    // keyring when it connects.
    ws.save(b);
    open(ws, b);
    EXPECT_TRUE(ws.notice().contains(QStringLiteral("could not be read"))) << ws.notice().toStdString();
    for (const QString& file : {DBFiles::connections, DBFiles::history})
    {
        QFile f(BackendFiles::path(DBFiles::folder, file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("lost"));
    }
}

TEST_F(DBWorkspaceTest, TheSecretServiceHoldsThePasswordAndNoFileDoes)
{
    test::PrivateSecretService service;
    ASSERT_TRUE(service.start()) << service.error().toStdString();
    // Replaces the in-memory keyring from SetUp once the private service is running.
    KeychainStore::setBackend(secretServiceKeychain());
    DBWorkspace ws(factory());
    const DBConnection a = conn(DBKind::postgres, "a");
    ws.save(a, QStringLiteral("p@ss/word"));
    drainKeyring();
    bool ok = false;
    // A separate client finds the item by its service and account attributes, which fixes how it
    // is stored: the account is the connection's id.
    EXPECT_EQ(service.secretTool({"lookup", "service", DBKeychain::service, "account", a.id}, &ok), "p@ss/word");
    EXPECT_TRUE(ok);
    open(ws, a);
    EXPECT_EQ(script->passwords.last(), QStringLiteral("p@ss/word"));
    for (const QString& file : {DBFiles::connections, DBFiles::history}) {
        QFile f(BackendFiles::path(DBFiles::folder, file));
        // Nothing has been run, so the history file may not exist; a file that is absent holds no
        // password either.
        if (f.open(QIODevice::ReadOnly))
            EXPECT_FALSE(f.readAll().contains("p@ss")) << file.toStdString();
    }
    ws.save(a, QString());
    drainKeyring();
    // Only ok matters here: it was true after the first lookup and must now turn false.
    service.secretTool({"lookup", "service", DBKeychain::service, "account", a.id}, &ok);
    EXPECT_FALSE(ok) << "an empty password removes the item";
}

TEST_F(DBWorkspaceTest, ChooseSQLiteAsksForOneFileOfAnyType)
{
    // Keeps the request it was given and returns a prepared answer, so no dialog opens.
    struct Panels : FilePanels {
        Open asked;
        QStringList answer;
        QStringList open(const Open& request) override
        {
            asked = request;
            return answer;
        }
        QString save(const Save&) override { return {}; }
        void reveal(const QString&) override { }
    };
    auto panels = std::make_shared<Panels>();
    FilePanels::setShared(panels);
    // The answer is still an empty list, as when nothing is chosen, and that must give no path.
    EXPECT_EQ(DBWorkspace::chooseSQLite(), std::nullopt);
    EXPECT_EQ(panels->asked.title, QStringLiteral("Choose a SQLite database file"));
    EXPECT_FALSE(panels->asked.multiple);
    EXPECT_TRUE(panels->asked.filters.isEmpty());
    panels->answer = {QStringLiteral("/tmp/app.db")};
    EXPECT_EQ(DBWorkspace::chooseSQLite(), QStringLiteral("/tmp/app.db"));
    FilePanels::setShared(nullptr);
}
