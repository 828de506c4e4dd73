// The API client store's files and keyring: when and what it writes, bad
// files set aside, secrets kept out of the files, the last edit before quit.

#include "api/ApiStoreSupport.h"

#include "platform/KeychainStore.h"
#include "support/Services.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <sys/stat.h>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Both names are relative to the store's folder and are turned into full paths by apiPath. They
// are also the start of the name a file gets when it is set aside.
const QString workspaceFile = QStringLiteral("workspace.json");
const QString historyFile = QStringLiteral("history.json");

// Python's json module reads both files and says what it found, checking on
// the way that every object's keys come sorted.
QByteArray pythonReads(const QStringList& files)
{
    // With -c the arguments after the script start at argv[1], so the files can simply be
    // appended. Each gives one part of the output line, joined by semicolons: an object lists its
    // keys, an array its length. An empty workspace and history read as
    // "object:collections,environments;array:0".
    static const char* script = R"PY(
import json, sys
def sorted_pairs(pairs):
    keys = [k for k, _ in pairs]
    assert keys == sorted(keys), keys
    return dict(pairs)
out = []
for path in sys.argv[1:]:
    text = open(path, encoding="utf-8").read()
    assert "\\/" not in text, "escaped slash in " + path
    value = json.loads(text, object_pairs_hook=sorted_pairs)
    if isinstance(value, dict):
        out.append("object:" + ",".join(sorted(value.keys())))
    else:
        out.append("array:%d" % len(value))
print(";".join(out))
)PY";
    QStringList args = {QStringLiteral("-c"), QString::fromUtf8(script)};
    args << files;
    const ProcessResult r = run(QStringLiteral("python3"), args);
    // A failed assert in the script ends Python with a non-zero code, and its traceback in err
    // becomes the message.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out.trimmed();
}

// Gives a request with five secrets: token, password, key value and two headers. The item counts
// in the tests below rest on that five. The password and the key value are filled although the
// kind is bearer, since secrets are stored whatever kind is selected.
ApiRequest withSecrets(const QString& name)
{
    ApiRequest r = namedRequest(name, QStringLiteral("https://api.example.test/me"));
    r.auth.kind = ApiAuthKind::bearer;
    r.auth.token = QStringLiteral("tok-") + name;
    r.auth.password = QStringLiteral("pw-") + name;
    r.auth.keyValue = QStringLiteral("key-") + name;
    // The names test how secret headers are recognised: lower case and outer blanks must not hide
    // one. Accept is an ordinary header and stays in the file, and the empty Proxy-Authorization
    // has nothing to store.
    r.headers = {ApiPair::make("authorization", "Bearer hdr-" + name), ApiPair::make("Accept", "text/plain"),
                 ApiPair::make(" Cookie ", "sid=cookie-" + name), ApiPair::make("Proxy-Authorization", "")};
    return r;
}

// The date is fixed and in UTC, and 12.5 has an exact binary form, so an entry read back from the
// file can be compared with ==. The entry has an id of its own, apart from the request's, and its
// keyring accounts use that one.
ApiHistoryEntry entryFor(const ApiRequest& request)
{
    ApiHistoryEntry e;
    e.id = newRecordId();
    e.date = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    e.request = request;
    e.status = 200;
    e.ms = 12.5;
    return e;
}

// Every file under the test's home whose bytes hold `needle`.
QStringList filesHolding(const QByteArray& needle)
{
    // Searches the whole scratch home, not just the store's folder, so a secret left in a
    // temporary or set-aside copy is found too. Without QDir::Hidden, dot files and dot folders
    // would be skipped.
    QStringList out;
    QDirIterator it(QString::fromUtf8(scratchHome()), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (readFile(path).contains(needle))
            out << path;
    }
    return out;
}

// Gives the permission bits without the file type, or -1 when the path cannot be read, which no
// expected mode can equal.
int mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Gives bare file names, so callers put the folder in front. The pattern matches names like
// "workspace.json.unreadable-" plus any ending.
QStringList setAsideFiles(const QString& name)
{
    return QDir(ApiClient::folder()).entryList({name + QStringLiteral(".unreadable-*")}, QDir::Files);
}

} // namespace

// Loading an empty folder must not create files. The first change then writes both, the history as
// an empty array although nothing was added to it.
TEST(ApiFiles, AFreshInstallWritesBothFilesAfterTheFirstChange)
{
    auto client = readyClient();
    EXPECT_TRUE(client->collections().empty());
    EXPECT_FALSE(client->selected());
    EXPECT_FALSE(QFile::exists(apiPath(workspaceFile)));

    client->newCollection(QStringLiteral("Users / admin"));
    ASSERT_TRUE(waitSaved(*client));
    EXPECT_EQ(pythonReads({apiPath(workspaceFile), apiPath(historyFile)}),
              "object:collections,environments;array:0");
    for (const QString& f : {workspaceFile, historyFile})
        EXPECT_EQ(mode(apiPath(f)), 0600) << f.toStdString();
    EXPECT_EQ(mode(ApiClient::folder()), 0700);
    EXPECT_TRUE(readFile(apiPath(workspaceFile)).contains("\"Users / admin\""));

    // An active environment is written; reading it back gives the same model.
    client->setEnvironments({ApiEnvironment::make("dev")});
    // The environments have to be set first, because the id is taken from the store's own list.
    // The activeEnvironment key is in the file only while one is active, as the two Python results
    // show.
    client->setActiveEnvironment(client->environments()[0].id);
    ApiHistoryEntry entry = entryFor(namedRequest("sent"));
    client->setHistory({entry});
    ASSERT_TRUE(waitSaved(*client));
    EXPECT_EQ(pythonReads({apiPath(workspaceFile), apiPath(historyFile)}),
              "object:activeEnvironment,collections,environments;array:1");
    // These are copies, needed because the store they come from is destroyed before the
    // comparison. The second store can get its values from nothing but the files.
    const auto collections = client->collections();
    const auto environments = client->environments();
    client.reset();
    auto again = readyClient();
    EXPECT_EQ(again->collections(), collections);
    EXPECT_EQ(again->environments(), environments);
    EXPECT_EQ(again->activeEnvironment(), environments[0].id);
    EXPECT_EQ(again->history(), std::vector<ApiHistoryEntry>({entry}));
}

TEST(ApiFiles, TenQuickEditsGiveOneWriteAfterTheLast)
{
    auto client = readyClient();
    // A long quiet time keeps the test free of the machine's speed: ten
    // edits a few milliseconds apart all fall inside it.
    client->setSaveDelay(2000);
    // The spy must exist before the first edit, or an early save would go uncounted.
    QSignalSpy saved(client.get(), &ApiClient::saved);
    for (int i = 0; i < 10; ++i) {
        // The ten edits take about 300 ms, well inside the delay of 2000 ms, so no save may have
        // happened by the end of the loop.
        client->newCollection(QStringLiteral("edit %1").arg(i));
        QTest::qWait(30);
    }
    EXPECT_EQ(saved.count(), 0);
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_TRUE(readFile(apiPath(workspaceFile)).contains("edit 9"));
    EXPECT_TRUE(QFile::exists(apiPath(historyFile)));
    // Waits longer than the save delay. A second save still scheduled by one of the earlier edits
    // would show up in the count.
    QTest::qWait(2500);
    EXPECT_EQ(saved.count(), 1);
}

TEST(ApiFiles, BadFilesAreSetAsideBeforeAnySave)
{
    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
    };
    // Spaces between the last list and the closing brace are valid JSON and the shape is right, so
    // nothing but the size can make the store refuse this file.
    QByteArray huge(100 * 1000 * 1000, ' ');
    huge.prepend("{\"collections\": [], \"environments\": []");
    huge.append('}');
    ApiHistoryEntry ok = entryFor(namedRequest("ok"));
    // Three good entries, of which the middle one loses its ms. A single bad entry sets the whole
    // file aside instead of being dropped quietly.
    JSONValue missingMs = ApiFiles::encodeHistory({ok, ok, ok});
    missingMs.mutableArray()[1].remove(u"ms");
    // The garbage case passes its length, 17, because the bytes contain zeros and would otherwise
    // end at the first one. The other cases are readable JSON of a wrong shape, cut short, or too
    // large.
    const std::vector<Case> cases = {
        {"truncated", workspaceFile, "{\"collections\": [], \"environ"},
        {"garbage", workspaceFile, QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 17)},
        {"a top-level array", workspaceFile, "[{\"collections\": []}]"},
        {"collections but no environments", workspaceFile, "{\"collections\": []}"},
        {"collections not an array", workspaceFile, "{\"collections\": {}, \"environments\": []}"},
        {"a collection that is not an object", workspaceFile, "{\"collections\": [1], \"environments\": []}"},
        {"an active environment of another type", workspaceFile,
         "{\"collections\": [], \"environments\": [], \"activeEnvironment\": 3}"},
        {"100 MB", workspaceFile, huge},
        {"a history entry without ms", historyFile, missingMs.toPrettyJson()},
        {"a history object", historyFile, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, otherwise the set-aside file of the case before
        // would be counted as well.
        QDir(ApiClient::folder()).removeRecursively();
        ApiCollection kept = collectionOf("kept", {namedRequest("r")});
        // History cases also get a good workspace file, which shows below that one bad file does
        // not stop the other from loading.
        if (c.file == historyFile)
            writeWorkspace({{kept}, {}, std::nullopt});
        writeFile(apiPath(c.file), c.bytes);

        auto client = readyClient();
        const QStringList aside = setAsideFiles(c.file);
        // ASSERT guards the index into the list below. It ends the whole test, so the cases after
        // a failing one do not run.
        ASSERT_EQ(aside.size(), 1) << "not set aside";
        const QString asidePath = ApiClient::folder() + QLatin1Char('/') + aside[0];
        // The bytes are unchanged and the old path is free, so the next save can create a new file
        // there without overwriting what the user may want to recover.
        EXPECT_EQ(readFile(asidePath), c.bytes);
        EXPECT_FALSE(QFile::exists(apiPath(c.file)));
        EXPECT_TRUE(client->notice().contains(asidePath)) << client->notice().toStdString();
        EXPECT_FALSE(client->savePending()) << "loading wrote the files";
        if (c.file == historyFile) {
            EXPECT_EQ(client->collections(), std::vector<ApiCollection>({kept})) << "the good file still loads";
        }

        // The first save after loading is the risky moment: it must write a new file under the
        // normal name and leave the set-aside one as it was.
        client->newCollection();
        ASSERT_TRUE(waitSaved(*client));
        EXPECT_EQ(readFile(asidePath), c.bytes) << "the set-aside file was touched";
        EXPECT_TRUE(QFile::exists(apiPath(c.file)));
    }
}

TEST(ApiFiles, AFailedWriteSetsTheNoticeAndTheNextGoodOneClearsIt)
{
    auto client = readyClient();
    // A folder where the file should be makes the rename fail, also for root.
    QDir(ApiClient::folder()).mkpath(workspaceFile);
    // The save still finishes, and waitSaved succeeds, although one of the two files could not be
    // written. The failure is told through the notice, which holds the full path.
    client->newCollection();
    ASSERT_TRUE(waitSaved(*client));
    EXPECT_TRUE(client->notice().contains(apiPath(workspaceFile))) << client->notice().toStdString();
    EXPECT_TRUE(QFile::exists(apiPath(historyFile))) << "the other file is still written";

    QDir(apiPath(workspaceFile)).removeRecursively();
    // Clearing the obstacle does not change the notice by itself in this test; an edit starts
    // another save, and its success empties the text.
    client->newCollection();
    ASSERT_TRUE(waitSaved(*client));
    EXPECT_TRUE(client->notice().isEmpty()) << client->notice().toStdString();
}

TEST(ApiFiles, AnEditRightBeforeQuitIsInTheFile)
{
    auto client = readyClient();
    client->newCollection(QStringLiteral("typed just before quit"));
    // The timer fires once exec has started the event loop, so quit comes right behind the edit.
    // Nothing waits for a save here: the file has to be complete when exec returns.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_TRUE(readFile(apiPath(workspaceFile)).contains("typed just before quit"));

    // No event loop runs between this edit and the reset, so a delayed save has no chance to fire.
    // The store's destructor must write the pending change before it returns.
    client->renameCollection(client->collections()[0].id, QStringLiteral("renamed as the store goes"));
    client.reset();
    EXPECT_TRUE(readFile(apiPath(workspaceFile)).contains("renamed as the store goes"));
}

TEST(ApiFiles, AnEditBeforeTheSecretsArriveWaitsForThem)
{
    // The keyring answers only once the test lets it, as a slow D-Bus would.
    struct SlowKeychain : MemoryKeychain {
        // The mutex guards the open flag, which the test's thread sets and the searching thread
        // reads.
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        // Blocks the calling thread until the test opens the keyring. The store must therefore
        // search on another thread: on the test's own, the wait would never end, since that thread
        // is the one that sets the flag. Storing and reading single items are not held up.
        KeychainSearch search(const QString& service) override
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return open; });
            return MemoryKeychain::search(service);
        }
    };
    auto keyring = std::make_shared<SlowKeychain>();
    const ApiRequest r = withSecrets("slow");
    // The file gets the request with an empty token while the keyring holds the value, as after an
    // earlier save. Until the search answers, this looks just like a token the user has removed.
    ApiRequest blank = r;
    blank.auth.token.clear();
    keyring->store(ApiFiles::service, "workspace/" + r.id + "/token", r.auth.token);
    KeychainStore::setBackend(keyring);
    writeWorkspace({{collectionOf("A", {blank})}, {}, std::nullopt});

    // The store is created directly here, because the edit has to come before the secrets arrive.
    auto client = std::make_unique<ApiClient>();
    client->renameCollection(client->collections()[0].id, "edited early");
    QTest::qWait(50);
    EXPECT_FALSE(client->secretsReady());
    {
        // The flag is changed under the lock, so the waiting thread cannot miss it between testing
        // the condition and going to sleep. The block ends before the notification, which lets the
        // woken thread take the lock at once.
        std::lock_guard lock(keyring->m);
        keyring->open = true;
    }
    keyring->cv.notify_all();
    ASSERT_TRUE(waitSaved(*client));
    // Both sides must hold the token: the model, filled in late without losing the early rename,
    // and the keyring, where the save must not have deleted it.
    EXPECT_EQ(client->collections()[0].requests[0].auth.token, r.auth.token);
    EXPECT_EQ(keyring->get(ApiFiles::service, "workspace/" + r.id + "/token").value, r.auth.token)
        << "the early save took the unfilled field for a removed one";
    EXPECT_TRUE(readFile(apiPath(workspaceFile)).contains("edited early"));
}

TEST(ApiFiles, SecretsLiveInTheSystemKeyring)
{
    PrivateSecretService service;
    ASSERT_TRUE(service.start()) << service.error().toStdString();
    KeychainStore::setBackend(secretServiceKeychain());

    const ApiRequest saved = withSecrets("saved");
    const ApiHistoryEntry sent = entryFor(withSecrets("sent"));
    writeWorkspace({{collectionOf("A", {saved})}, {}, std::nullopt});
    writeHistory({sent});
    // An account is the file's kind, the record's id and the field. Header items add "header/" and
    // the id of the header rather than its name, so two headers of the same name do not collide.
    const QString lookupAccount = "workspace/" + saved.id + "/token";

    auto client = readyClient();
    EXPECT_EQ(client->collections()[0].requests[0], saved) << "clear text loads as it is";
    // Values found in the clear move to the keyring without waiting for an edit.
    ASSERT_TRUE(waitSaved(*client));
    EXPECT_TRUE(client->notice().isEmpty()) << client->notice().toStdString();

    const QByteArray workspace = readFile(apiPath(workspaceFile));
    const QByteArray history = readFile(apiPath(historyFile));
    for (const QByteArray& secret : {QByteArray("tok-saved"), QByteArray("pw-saved"), QByteArray("key-saved"),
                                     QByteArray("hdr-saved"), QByteArray("cookie-saved")})
        EXPECT_FALSE(workspace.contains(secret)) << secret.toStdString();
    // The field stays in the file with an empty text, so the value is taken out but the key is
    // not.
    EXPECT_TRUE(workspace.contains("\"token\" : \"\""));
    EXPECT_TRUE(workspace.contains("text/plain")) << "other headers stay in the file";
    EXPECT_FALSE(history.contains("tok-sent"));
    EXPECT_FALSE(history.contains("cookie-sent"));

    struct Item {
        QString account;
        QByteArray value;
    };
    // Index 0 is the authorization header and index 2 the cookie. The history accounts use the
    // entry's id, not the id of the request inside it.
    const std::vector<Item> items = {
        {lookupAccount, "tok-saved"},
        {"workspace/" + saved.id + "/password", "pw-saved"},
        {"workspace/" + saved.id + "/keyValue", "key-saved"},
        {"workspace/" + saved.id + "/header/" + saved.headers[0].id, "Bearer hdr-saved"},
        {"workspace/" + saved.id + "/header/" + saved.headers[2].id, "sid=cookie-saved"},
        {"history/" + sent.id + "/token", "tok-sent"},
        {"history/" + sent.id + "/header/" + sent.request.headers[2].id, "sid=cookie-sent"},
    };
    for (const Item& item : items) {
        bool ok = false;
        EXPECT_EQ(service.secretTool({"lookup", "service", ApiFiles::service, "account", item.account}, &ok),
                  item.value)
            << item.account.toStdString();
    }
    // secret-tool prints the object path of an item in brackets, so counting "[/" counts items.
    // Two records with five secrets give ten, which also shows that Accept and the empty header
    // made none.
    const QByteArray all = service.secretTool({"search", "--all", "service", ApiFiles::service});
    EXPECT_EQ(all.count("[/"), qsizetype(10)) << all.toStdString();

    // The files no longer hold the secrets, so equality after a restart means they were filled in
    // from the keyring.
    client.reset();
    auto restarted = readyClient();
    EXPECT_EQ(restarted->collections()[0].requests[0], saved);
    EXPECT_EQ(restarted->history()[0], sent);
    for (const char* secret : {"tok-saved", "pw-saved", "hdr-saved", "cookie-sent"})
        EXPECT_EQ(filesHolding(secret), QStringList()) << secret;

    // A removed field and a removed record take their items with them.
    ApiRequest edited = restarted->collections()[0].requests[0];
    // Removes one item by emptying a field and five by clearing the history: 10 - 1 - 5 leaves the
    // four counted below.
    edited.auth.token.clear();
    restarted->update(edited);
    restarted->setHistory({});
    ASSERT_TRUE(waitSaved(*restarted));
    // Starts as true so that the lookup itself has to report the item as missing.
    bool found = true;
    service.secretTool({"lookup", "service", ApiFiles::service, "account", lookupAccount}, &found);
    EXPECT_FALSE(found) << "the emptied token's item is still there";
    const QByteArray left = service.secretTool({"search", "--all", "service", ApiFiles::service});
    EXPECT_EQ(left.count("[/"), qsizetype(4)) << left.toStdString();
    EXPECT_FALSE(left.contains("history/"));
}

TEST(ApiFiles, ASaveWritesOnlyTheItemsThatChanged)
{
    // The test keeps its own pointer to the keyring, which lets it read the write counter and the
    // items while the store uses them.
    auto keyring = std::make_shared<MemoryKeychain>();
    KeychainStore::setBackend(keyring);
    std::vector<ApiRequest> requests;
    for (int i = 0; i < 20; ++i)
        requests.push_back(withSecrets(QString::number(i)));
    writeWorkspace({{collectionOf("A", requests)}, {}, std::nullopt});
    auto client = readyClient();
    ASSERT_TRUE(waitSaved(*client));
    const int first = keyring->writes();
    // Moving the clear values of 20 requests costs 100 writes, one per secret. That number is the
    // base for the counts that follow.
    EXPECT_EQ(first, 20 * 5);

    ApiRequest one = client->collections()[0].requests[3];
    one.auth.password = QStringLiteral("changed");
    client->update(one);
    ASSERT_TRUE(waitSaved(*client));
    // One changed password costs one write. Storing every item again on each save would add
    // another hundred.
    EXPECT_EQ(keyring->writes(), first + 1);
    EXPECT_EQ(keyring->get(ApiFiles::service, "workspace/" + one.id + "/password").value, "changed");

    client->remove(one.id);
    ASSERT_TRUE(waitSaved(*client));
    // Deletions count as writes too: removing the request drops its five items, for 106 in total,
    // and 19 * 5 = 95 stay behind.
    EXPECT_EQ(keyring->writes(), first + 1 + 5);
    EXPECT_EQ(keyring->search(ApiFiles::service).items.size(), size_t(19 * 5));
}

TEST(ApiFiles, WithoutAWorkingKeyringSecretsStayInMemoryOnly)
{
    struct Case {
        const char* name;
        // The builder receives the service because the locked case has to start it first. In the
        // first case it is never started, so the bus has nobody to answer.
        std::function<std::shared_ptr<KeychainBackend>(PrivateSecretService&)> backend;
    };
    const std::vector<Case> cases = {
        {"no Secret Service on the bus", [](PrivateSecretService&) { return secretServiceKeychain(); }},
        {"a locked keyring",
         [](PrivateSecretService& s) {
             EXPECT_TRUE(s.start()) << s.error().toStdString();
             EXPECT_TRUE(s.lock());
             return secretServiceKeychain();
         }},
        {"a keyring that fails", [](PrivateSecretService&) {
             auto m = std::make_shared<MemoryKeychain>();
             m->setFailure("refused");
             return m;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(ApiClient::folder()).removeRecursively();
        PrivateSecretService service;
        KeychainStore::setBackend(c.backend(service));
        const ApiRequest r = withSecrets("kept");
        writeWorkspace({{collectionOf("A", {r})}, {}, std::nullopt});

        // Taken before the store opens, so the later comparison covers whatever loading and
        // flushing may do to the file.
        const QByteArray fixture = readFile(apiPath(workspaceFile));
        auto client = readyClient();
        // A locked keyring is found out by the first write.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !client->notice().isEmpty(); }, 20000));
        EXPECT_TRUE(client->notice().contains("Tokens and passwords are kept only until MirelTo quits"))
            << client->notice().toStdString();
        EXPECT_EQ(client->collections()[0].requests[0], r);
        // Without an edit the clear values stay where they are. Taking them out now would lose
        // them at quit, since no keyring holds a copy.
        client->flush();
        EXPECT_EQ(readFile(apiPath(workspaceFile)), fixture)
            << "a value in the clear was dropped from its file though no keyring took it";

        // After an edit the file is written without secrets, neither the new token nor the old
        // password. From here on the values live in the store's memory, and the notice has to say
        // so.
        ApiRequest typed = r;
        typed.auth.token = QStringLiteral("typed-now");
        client->update(typed);
        ASSERT_TRUE(waitSaved(*client));
        EXPECT_EQ(client->collections()[0].requests[0].auth.token, "typed-now") << "kept for this run";
        EXPECT_EQ(filesHolding("typed-now"), QStringList());
        EXPECT_EQ(filesHolding("pw-kept"), QStringList());
        EXPECT_TRUE(client->notice().contains("keyring")) << client->notice().toStdString();
        // The store goes first, while the backend it was started with is still in place. The fresh
        // keyring then keeps later cases and tests away from a service that ends with this round.
        client.reset();
        KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
    }
}

// Two causes at one start are both told: the file set aside (with its new
// name) and the keyring that is missing.
TEST(ApiFiles, ASetAsideFileAndAMissingKeyringAreBothNoticed)
{
    QDir(ApiClient::folder()).removeRecursively();
    auto keyring = std::make_shared<MemoryKeychain>();
    keyring->setFailure("no Secret Service on the bus");
    KeychainStore::setBackend(keyring);
    // The text breaks off in the middle, so the file is set aside at the same start at which the
    // keyring search fails. Neither message may replace the other in the notice.
    writeFile(apiPath(workspaceFile), "{\"collections\": ");
    auto client = readyClient();
    const QStringList aside = setAsideFiles(workspaceFile);
    ASSERT_EQ(aside.size(), 1);
    const QString asidePath = ApiClient::folder() + QLatin1Char('/') + aside[0];
    EXPECT_TRUE(client->notice().contains(asidePath)) << client->notice().toStdString();
    EXPECT_TRUE(client->notice().contains("Tokens and passwords are kept only until MirelTo quits"))
        << client->notice().toStdString();
    client.reset();
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
}

TEST(ApiFiles, ItemsOfASetAsideFileAreKept)
{
    auto keyring = std::make_shared<MemoryKeychain>();
    KeychainStore::setBackend(keyring);
    // The item belongs to a request that exists only in the unreadable file. To the loaded model,
    // which is empty, it looks like the leftover of a removed record.
    const QString account = QStringLiteral("workspace/OLD/token");
    keyring->store(ApiFiles::service, account, "old-token");
    writeFile(apiPath(workspaceFile), "{\"collections\": [{\"requests\": [{\"id\": \"OLD\", \"auth\": ");
    auto client = readyClient();
    // Forces a save, the step at which items without a record are deleted. This one must survive
    // it.
    client->newCollection();
    ASSERT_TRUE(waitSaved(*client));
    EXPECT_EQ(keyring->get(ApiFiles::service, account).value, "old-token")
        << "whoever restores the set-aside file would lose its token";
}

TEST(ApiFiles, TenThousandRequestsLoad)
{
    std::vector<ApiCollection> collections;
    for (int c = 0; c < 10; ++c) {
        std::vector<ApiRequest> requests;
        for (int i = 0; i < 1000; ++i) {
            // The numbers go into names, addresses and bodies, so a request that is lost, doubled
            // or out of place makes the final comparison fail. None of the values is a secret,
            // which keeps the keyring out of this test.
            ApiRequest r = namedRequest(QStringLiteral("r%1-%2").arg(c).arg(i),
                                        QStringLiteral("https://api.example.test/items/%1?page=%2").arg(i).arg(c));
            r.headers = {ApiPair::make("Accept", "application/json")};
            r.body = QStringLiteral("{\"n\": %1}").arg(i);
            r.bodyKind = ApiBodyKind::json;
            requests.push_back(std::move(r));
        }
        collections.push_back(collectionOf(QStringLiteral("C%1").arg(c), std::move(requests)));
    }
    writeWorkspace({collections, {}, std::nullopt});
    auto client = readyClient();
    ASSERT_EQ(client->collections().size(), 10u);
    EXPECT_EQ(client->collections(), collections);
    // An empty notice shows that a file with this many requests is not set aside as too large.
    EXPECT_TRUE(client->notice().isEmpty());
}
