// Apps and files that push the store's bounds: floods of new device keys and
// plugin ids, oversized names and bodies, oversized files, and the modes of
// what the store writes. Each case checks that the bound held and that an
// ordinary app is still registered and taken in afterwards.

#include "app/Composition.h"
#include "support/StoreTestSupport.h"

#include "platform/Defaults.h"
#include "store/SessionFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace mirelto;
using test::msg;

namespace {

int modeOf(const QString& path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// An ordinary app says hello and its log line is taken in.
void expectOrdinaryAppTakenIn(AppStore& store)
{
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, msg(R"({"t":"hello","app":"Ordinary","platform":"ios"})"), true);
    store.handle(conn, msg(R"({"t":"log","msg":"still here"})"), true);
    ASSERT_TRUE(store.connToDevice().contains(conn));
    EXPECT_EQ(store.logs().back().message, u"still here");
}

TEST(HostileInput, AppsAndTheirPartsAreBoundedPerDeviceAndInTotal)
{
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    // New device keys in a loop on one connection.
    for (int i = 0; i < int(AppStore::devicesKept) + 300; ++i)
        store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", "App " + QString::number(i)}}), true);
    EXPECT_LE(qsizetype(store.devices().size()), AppStore::devicesKept);
    EXPECT_EQ(store.devices().back().app, "App " + QString::number(AppStore::devicesKept + 299));

    // Plugin ids without end, each kind of entry.
    for (int i = 0; i < int(AppStore::pluginsPerDevice) + 50; ++i) {
        const QString id = QString::number(i);
        store.handle(conn, JSONValue::object({{"t", "plugin"}, {"id", id}}), true);
        store.handle(conn, JSONValue::object({{"t", "plugin.event"}, {"id", id}, {"row", 1}}), true);
        store.handle(conn, JSONValue::object({{"t", "plugin.data"}, {"id", id}, {"value", 1}}), true);
        store.handle(conn, JSONValue::object({{"t", "storage"}, {"name", id}, {"items", JSONValue::object()}}), true);
    }
    const QUuid device = store.connToDevice().value(conn);
    EXPECT_EQ(qsizetype(store.plugins().at(device).size()), AppStore::pluginsPerDevice);
    EXPECT_EQ(qsizetype(store.pluginEvents().at(device).size()), AppStore::pluginsPerDevice);
    EXPECT_EQ(qsizetype(store.pluginData().at(device).size()), AppStore::pluginsPerDevice);
    EXPECT_EQ(qsizetype(store.storages().at(device).size()), AppStore::storagesPerDevice);

    // Names are cut, and the cut name is the key.
    const QString longName(100000, u'n');
    store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", longName}, {"device", longName}}), true);
    EXPECT_EQ(store.devices().back().app.size(), AppStore::maxNameLength);
    EXPECT_EQ(store.devices().back().model.size(), AppStore::maxNameLength);
    expectOrdinaryAppTakenIn(store);
}

TEST(HostileInput, TheJournalAndRequestsKeepToTheirByteBudgets)
{
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, msg(R"({"t":"hello","app":"Big"})"), true);
    const QString body(1 << 20, u'b');
    for (int i = 0; i < 300; ++i) {
        const JSONValue start = JSONValue::object({{"t", "net.start"}, {"id", QString::number(i)}, {"body", body}});
        store.handle(conn, start, true);
        store.record(conn, start);
    }
    EXPECT_LE(store.requests().bytes(), AppStore::requestsBytes);
    EXPECT_LT(store.requests().size(), 300);
    EXPECT_EQ(store.requests().back().id.section(u':', 1), u"299");
    EXPECT_LE(store.journal().bytes(), AppStore::journalBytes);
    EXPECT_LT(store.journal().size(), 300);
    expectOrdinaryAppTakenIn(store);
}

TEST(HostileInput, OversizedFilesAreRefusedAndWhatIsWrittenIsPrivate)
{
    QTemporaryDir dir;
    // A settings file far larger than settings are: set aside, owner-only.
    const QString settings = dir.filePath("defaults.json");
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(40) << 20));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    Defaults defaults(settings);
    EXPECT_TRUE(defaults.notice().contains(u"too large")) << defaults.notice().toStdString();
    const QStringList aside = QDir(dir.path()).entryList({"defaults.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(modeOf(dir.filePath(aside.first())), 0600);

    // A session file larger than any journal: refused before it is read,
    // the store untouched.
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, msg(R"({"t":"hello","app":"Live"})"), true);
    const QString huge = dir.filePath("huge.mirelto");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize((qint64(1) << 30) + 1));
    }
    EXPECT_FALSE(SessionFile::open(store, huge));
    EXPECT_TRUE(store.sessionError().contains(u"too large")) << store.sessionError().toStdString();
    EXPECT_FALSE(store.session().has_value());
    ASSERT_EQ(store.devices().size(), 1u);

    // A saved session holds captured data: owner-only, in folders made for it too.
    const QString saved = dir.filePath("new/folder/s.mirelto");
    ASSERT_TRUE(SessionFile::save(store, saved));
    EXPECT_EQ(modeOf(saved), 0600);
    EXPECT_EQ(modeOf(dir.filePath("new/folder")), 0700);
    expectOrdinaryAppTakenIn(store);
}

TEST(HostileInput, ASessionOfHellosOpensWithItsDevicesBounded)
{
    // Many more apps than the registry keeps, each a hello on one of a few
    // connections, between lines that keep them busy.
    constexpr int hellos = int(AppStore::devicesKept) * 3;
    JSONArray messages;
    for (int i = 0; i < hellos; ++i) {
        const QString conn = QString::number(i % 4);
        messages.push_back(JSONValue::object(
            {{"c", conn}, {"at", 1700000000000.0 + i}, {"m", JSONValue::object({{"t", "hello"}, {"app", "App " + QString::number(i)}})}}));
        messages.push_back(JSONValue::object(
            {{"c", conn}, {"at", 1700000000000.0 + i}, {"m", JSONValue::object({{"t", "log"}, {"msg", QString::number(i)}})}}));
    }
    const QByteArray file =
        JSONValue::object({{"format", "mirelto-session"}, {"messages", JSONValue(std::move(messages))}}).toCompactJson();

    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    const std::optional<QString> error = store.loadSession(file, QStringLiteral("hellos.mirelto"));
    ASSERT_FALSE(error) << error->toStdString();
    EXPECT_LE(qsizetype(store.devices().size()), AppStore::devicesKept);
    EXPECT_EQ(store.devices().back().app, "App " + QString::number(hellos - 1));
    EXPECT_EQ(store.logs().back().message, QString::number(hellos - 1));
    store.closeSession();
    expectOrdinaryAppTakenIn(store);
}

} // namespace
