// The store's Postman file commands through the file panels.

#include "api/ApiPostman.h"
#include "api/ApiStoreSupport.h"

#include "platform/FilePanels.h"
#include "platform/KeychainStore.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Runs the import and export commands with scripted file panels instead of real ones. A test sets
// the paths the panels will return, calls the client, then checks what the panels were asked for,
// the client's notice and the resulting collections, environments or files. Paths left empty stand
// for a cancelled panel, and a request is recorded even then. The panels are shared process-wide,
// so the fixture installs them for one test and takes them out again.
struct Panels : FilePanels {
    QStringList chosen;
    QString savePath;
    std::vector<Open> opened;
    std::vector<Save> saved;
    QStringList open(const Open& request) override
    {
        opened.push_back(request);
        return chosen;
    }
    QString save(const Save& request) override
    {
        saved.push_back(request);
        return savePath;
    }
    void reveal(const QString&) override { }
};

// Member order matters: the store's folder is removed before readyClient() loads from it,
// otherwise a client would start with the collections of an earlier case. The panels are installed
// after the client exists, which works because they are looked up when a command runs.
struct Fixture {
    // Cases of this file may share a process, and with it the store's folder.
    bool fresh = QDir(ApiClient::folder()).removeRecursively();
    QTemporaryDir dir;
    std::shared_ptr<Panels> panels = std::make_shared<Panels>();
    std::unique_ptr<ApiClient> client = readyClient();

    Fixture() { FilePanels::setShared(panels); }
    ~Fixture() { FilePanels::setShared(nullptr); }

    // Writes the bytes into the temporary folder and returns the full path, ready to be put into
    // the panel's chosen list.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
};

const QByteArray environmentFile = R"({"name":"Staging","values":[{"key":"base","value":"http://s"}]})";
const QByteArray collectionA = R"({"info":{"name":"A"},"item":[{"name":"a1","request":"http://h/a1"},{"name":"a2","request":"http://h/a2"}]})";
const QByteArray collectionB = R"({"info":{"name":"B"},"item":[{"name":"b1","request":"http://h/b1"}]})";
const QString nothingNotice = QStringLiteral("Nothing to import: expected a Postman collection or environment (JSON)");

} // namespace

TEST(ApiClientPostman, ImportingFiles)
{
    Fixture f;
    f.client->importFile(); // cancelled
    ASSERT_EQ(f.panels->opened.size(), 1u);
    EXPECT_TRUE(f.panels->opened[0].multiple);
    EXPECT_TRUE(f.client->collections().empty());
    EXPECT_TRUE(f.client->notice().isEmpty()) << "a cancelled panel sets no notice";

    // Only files that are not Postman JSON: the notice, nothing else.
    f.panels->chosen = {f.file("a.json", "[1,2]"), f.file("b.json", "garbage"), f.dir.filePath("missing.json")};
    f.client->importFile();
    EXPECT_EQ(f.client->notice(), nothingNotice);
    EXPECT_TRUE(f.client->collections().empty());

    // An environment while none is active becomes active; two collections
    // are appended and the first request of the first is selected.
    f.panels->chosen = {f.file("env.json", environmentFile), f.file("a.postman_collection.json", collectionA),
                        f.file("junk.json", "{}"), f.file("b.postman_collection.json", collectionB)};
    f.client->importFile();
    EXPECT_TRUE(f.client->notice().isEmpty()) << "an import that added something clears the notice";
    ASSERT_EQ(f.client->environments().size(), 1u);
    EXPECT_EQ(f.client->activeEnvironment(), f.client->environments()[0].id);
    ASSERT_EQ(f.client->collections().size(), 2u);
    EXPECT_EQ(f.client->collections()[0].name, "A");
    EXPECT_EQ(f.client->collections()[1].name, "B");
    EXPECT_EQ(f.client->selected(), std::nullopt) << "the environment came first, so nothing is selected";

    // With an environment active, an imported one is only appended; a
    // collection imported first selects its first request.
    f.panels->chosen = {f.file("a2.json", collectionA), f.file("env2.json", environmentFile)};
    // Copied before the import, so that the check compares with the id that was active earlier.
    const QString active = *f.client->activeEnvironment();
    f.client->importFile();
    ASSERT_EQ(f.client->environments().size(), 2u);
    EXPECT_EQ(f.client->activeEnvironment(), active);
    // Index 2, because A and B from the previous import are still there: a second collection named
    // "A" is appended, not merged.
    EXPECT_EQ(f.client->selected(), f.client->collections()[2].requests[0].id);
    EXPECT_TRUE(f.client->savePending());
}

TEST(ApiClientPostman, AFileOver256MiBIsSkipped)
{
    Fixture f;
    const QString path = f.dir.filePath("big.json");
    QFile big(path);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.write(collectionB));
    // A sparse tail of blanks: the file is large, the JSON before it valid.
    ASSERT_TRUE(big.resize((qint64(256) << 20) + 1));
    // Closing flushes the file before the import opens it by path.
    big.close();
    f.panels->chosen = {path};
    f.client->importFile();
    EXPECT_EQ(f.client->notice(), nothingNotice);
    EXPECT_TRUE(f.client->collections().empty());
}

TEST(ApiClientPostman, ImportedSecretsGoToTheKeyring)
{
    // The in-memory keyring is set before the fixture builds its client, so the client works with
    // it from loading onwards.
    auto keyring = std::make_shared<MemoryKeychain>();
    KeychainStore::setBackend(keyring);
    Fixture f;
    f.panels->chosen = {f.file("c.json", R"({"info":{"name":"C"},"auth":{"type":"bearer","bearer":[{"key":"token","value":"imported-token"}]},"item":[{"name":"r","request":"http://h"}]})")};
    f.client->importFile();
    ASSERT_TRUE(waitSaved(*f.client));
    // The token belongs to the collection in the file, yet it is stored under the id of the
    // request, which has no auth of its own.
    const QString id = f.client->collections()[0].requests[0].id;
    EXPECT_EQ(keyring->get(ApiFiles::service, "workspace/" + id + "/token").value, "imported-token");
    EXPECT_FALSE(readFile(apiPath("workspace.json")).contains("imported-token"));
}

TEST(ApiClientPostman, ExportsProposeSafeNamesAndReportFailedWrites)
{
    struct Case {
        QString name;
        QString safe;
    };
    // Slash, backslash and colon each become one dash and are not collapsed, so "x//y" gives
    // "x--y". An empty name falls back to "collection".
    for (const Case& c : {Case {"a / b:c\\d", "a - b-c-d"}, Case {"x//y", "x--y"}, Case {"", "collection"},
                          Case {"Plain name", "Plain name"}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ApiClient::safe(c.name), c.safe);
    }

    Fixture f;
    f.client->newCollection(QStringLiteral("Shop / admin"));
    // Without a name, the environment's export also gets the "collection" fallback in its proposed
    // file name.
    ApiEnvironment env = ApiEnvironment::make(QString());
    env.variables = {ApiPair::make("k", "v")};
    f.client->setEnvironments({env});
    const QString collection = f.client->collections()[0].id;

    // Unknown ids must return before a panel is shown.
    f.client->exportCollection(QStringLiteral("unknown"));
    f.client->exportEnvironment(QStringLiteral("unknown"));
    EXPECT_TRUE(f.panels->saved.empty());

    // savePath is still empty, so nothing is written, but the panel records the request; that
    // makes two entries after the next export.
    f.client->exportCollection(collection); // cancelled
    f.panels->savePath = f.dir.filePath("out.postman_environment.json");
    f.client->exportEnvironment(env.id);
    ASSERT_EQ(f.panels->saved.size(), 2u);
    EXPECT_EQ(f.panels->saved[0].proposedName, "Shop - admin.postman_collection.json");
    EXPECT_EQ(f.panels->saved[1].proposedName, "collection.postman_environment.json");
    EXPECT_EQ(readFile(f.panels->savePath), *ApiPostman::exportEnvironment(env));
    EXPECT_TRUE(f.client->notice().isEmpty());

    // A folder already at the chosen path makes the write fail, and the notice must then name that
    // path.
    QDir(f.dir.path()).mkpath("taken");
    f.panels->savePath = f.dir.filePath("taken");
    f.client->exportCollection(collection);
    EXPECT_TRUE(f.client->notice().contains(f.panels->savePath)) << f.client->notice().toStdString();
}
