/*
 * Runs the backend tools' storage against real files and a keyring. A record is turned into JSON,
 * saved under the data folder and read back through a callback that accepts or refuses the parsed
 * value; a refused file is moved aside and reported in a notice. Credential header values are
 * taken out of the rows before these are written, kept in the keyring under scope and row id, and
 * filled in again later. Keyring work runs in the background, so tests drain it or wait for the
 * loaded signal before checking. The keyring backend is set for the whole process, so a test that
 * replaces it puts a memory one back.
 */
#include "backend/BackendFiles.h"
#include "backend/BackendSecrets.h"
#include "backend/GQLRecords.h"
#include "backend/StrictJSON.h"
#include "platform/KeychainStore.h"
#include "store/JSONValue.h"
#include "support/KeyringDrain.h"
#include "support/Services.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

using namespace mirelto;
using test::drainKeyring;

namespace {

// Gives empty bytes for a file that can't be opened as well as for an empty one, so whether a file
// exists has to be checked separately.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the test that called it, and needs the void return
// type. The folder is created first, as opening a file doesn't do that.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Qt reports the current user's rights beside the owner's. Dropping the user bits leaves owner,
// group and others: a 0600 file gives just ReadOwner and WriteOwner, whoever runs the test.
QFileDevice::Permissions mode(const QString& path)
{
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

constexpr QFileDevice::Permissions file0600 = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions dir0700 = file0600 | QFileDevice::ExeOwner;

// Lists what was set aside for this file, in the same folder: for x.json, names that begin with
// x.json.unreadable-.
QStringList asideFiles(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
}

// The date has a fraction finer than a millisecond, and the variables contain quotes and a slash,
// so rounding or wrong escaping shows when entries are compared. Entries differ in their id and by
// n seconds.
GQLHistoryEntry historyEntry(int n)
{
    GQLHistoryEntry e;
    e.id = newRecordId();
    e.date = 789456123.123456 + n;
    e.endpoint = QStringLiteral("{{base}}/graphql");
    e.query = QStringLiteral("{ me { id } }");
    e.variables = QStringLiteral("{\"a\": \"b/c\"}");
    e.operationName = QStringLiteral("Me");
    e.status = 200;
    e.ms = 12.5;
    return e;
}

std::vector<GQLHistoryEntry> loadHistory(QString* notice)
{
    // The callback's result tells load whether the value fits. On false the list stays empty and
    // load returns a notice, which is empty when all went well.
    std::vector<GQLHistoryEntry> history;
    *notice = BackendFiles::load(GQLFiles::folder, GQLFiles::history, [&](const JSONValue& v) {
        auto list = GQLHistoryEntry::listFromJSON(v);
        if (list)
            history = std::move(*list);
        return list.has_value();
    });
    return history;
}

} // namespace

TEST(BackendFiles, FoldersLieUnderTheDataFolderAndArePrivate)
{
    const QString dir = BackendFiles::folder(GQLFiles::folder);
    EXPECT_EQ(dir, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                       + QStringLiteral("/MirelTo/GraphQL"));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(mode(dir), dir0700);
    // The folder above is private too, so others can't even list the names in it.
    EXPECT_EQ(mode(QFileInfo(dir).absolutePath()), dir0700);
}

TEST(BackendFiles, SaveWritesSortedPrettyJSONWithEscapedSlashesPrivately)
{
    GQLState state;
    state.endpoint = QStringLiteral("https://x.test/graphql");
    state.query = QStringLiteral("{ a }");
    state.headers = {ApiPair{QStringLiteral("H1"), QStringLiteral("Accept"), QStringLiteral("*/*"), true, false}};
    ASSERT_TRUE(BackendFiles::save(state.toJSON(), GQLFiles::folder, GQLFiles::state));

    const QString path = BackendFiles::path(GQLFiles::folder, GQLFiles::state);
    const QByteArray bytes = readAll(path);
    // Looks at the raw bytes, since a parser reads escaped and plain slashes alike and a round
    // trip would not show the difference.
    EXPECT_TRUE(bytes.contains(R"("endpoint" : "https:\/\/x.test\/graphql")")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("https://")) << bytes.constData();
    EXPECT_LT(bytes.indexOf("\"endpoint\""), bytes.indexOf("\"headers\""));
    EXPECT_LT(bytes.indexOf("\"headers\""), bytes.indexOf("\"operationName\""));
    EXPECT_LT(bytes.indexOf("\"query\""), bytes.indexOf("\"variables\""));
    EXPECT_TRUE(bytes.contains("\n  \"query\"")) << "pretty-printed";
    EXPECT_EQ(mode(path), file0600);

    std::optional<GQLState> read;
    EXPECT_TRUE(BackendFiles::load(GQLFiles::folder, GQLFiles::state, [&](const JSONValue& v) {
                    read = GQLState::fromJSON(v);
                    return read.has_value();
                }).isEmpty());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, state);

    // Plain slashes, as other writers leave them, read too.
    writeFile(path, R"({"endpoint":"https://y.test/g","headers":[],"query":"","variables":"","operationName":""})");
    BackendFiles::load(GQLFiles::folder, GQLFiles::state, [&](const JSONValue& v) {
        read = GQLState::fromJSON(v);
        return read.has_value();
    });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->endpoint, QStringLiteral("https://y.test/g"));
}

TEST(BackendFiles, HistoryKeepsDatesToTheFractionAndAnEncodingFailureWritesNothing)
{
    std::vector<GQLHistoryEntry> history = {historyEntry(0), historyEntry(1)};
    history[1].date = ReferenceDate::now();
    ASSERT_TRUE(BackendFiles::save(recordsToJSON(history), GQLFiles::folder, GQLFiles::history));
    QString notice;
    EXPECT_EQ(loadHistory(&notice), history);
    EXPECT_TRUE(notice.isEmpty());
    // 978307200 is the number of seconds by which Unix time runs ahead of the reference date. The
    // tolerance of 5 covers the cut to whole seconds and the time passed since the date was taken.
    EXPECT_NEAR(history[1].date, double(QDateTime::currentSecsSinceEpoch()) - 978307200.0, 5.0);

    const QString path = BackendFiles::path(GQLFiles::folder, GQLFiles::history);
    const QByteArray before = readAll(path);
    // JSON has no form for NaN, so the save fails while encoding. The old file must come through
    // byte for byte, so encoding has to succeed before the file is touched.
    history[0].ms = std::nan("");
    QString error;
    EXPECT_FALSE(BackendFiles::save(recordsToJSON(history), GQLFiles::folder, GQLFiles::history, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), before);
}

TEST(BackendFiles, AFileThatDoesNotReadIsSetAsideWithANoticeAndAMissingOneIsSilent)
{
    const QString path = BackendFiles::path(GQLFiles::folder, GQLFiles::history);
    // Other tests here save to the same path, so a file may be left from them.
    QFile::remove(path);
    QString notice;
    EXPECT_TRUE(loadHistory(&notice).empty());
    EXPECT_TRUE(notice.isEmpty()) << "a missing file says nothing";

    // The broken files are made from a valid entry, so most cases have a single fault. Compact
    // output has no spaces, which the replacements below rely on.
    const QByteArray good = recordsToJSON(std::vector{historyEntry(0)}).toCompactJson();
    QByteArray noMs = good;
    noMs.replace(",\"ms\":12.5", "");
    // If the text were not found, the first case would silently test two good entries.
    ASSERT_NE(noMs, good);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first case strips the outer brackets from both lists and joins the entries, a good one
    // followed by one without ms. A single bad entry refuses the whole list, so even the good one
    // isn't returned.
    const std::vector<Case> cases = {
        {"an entry missing ms", "[" + good.mid(1, good.size() - 2) + "," + noMs.mid(1, noMs.size() - 2) + "]"},
        {"status as text", QByteArray(good).replace("\"status\":200", "\"status\":\"200\"")},
        {"status with a fraction", QByteArray(good).replace("\"status\":200", "\"status\":200.5")},
        {"an ISO date", QByteArray(good).replace(JSONValue::format(789456123.123456).toUtf8(),
                                                  "\"2026-01-01T00:00:00Z\"")},
        {"not an array", "{\"entries\":[]}"},
        {"a string", "\"history\""},
        {"truncated", good.left(good.size() / 2)},
        {"not UTF-8", "[\"\xff\"]"},
    };
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        EXPECT_TRUE(loadHistory(&notice).empty()) << c.name;
        EXPECT_FALSE(notice.isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(path)) << c.name;
        const QStringList aside = asideFiles(path);
        ASSERT_EQ(aside.size(), 1) << c.name;
        const QString asidePath = QFileInfo(path).dir().filePath(aside.first());
        EXPECT_EQ(readAll(asidePath), c.bytes) << c.name << ": set aside byte for byte";
        // writeFile sets no permissions, so the private mode has to come from setting the file
        // aside.
        EXPECT_EQ(mode(asidePath), file0600) << c.name;
        EXPECT_TRUE(notice.contains(asidePath)) << notice.toStdString();
        // Removed so that the next case can again expect exactly one file.
        QFile::remove(asidePath);
    }

    // Too large to read: set aside unread.
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit, made by growing the empty file so that no large content has to
        // be written.
        ASSERT_TRUE(big.resize(BackendFiles::maxFileBytes + 1));
    }
    loadHistory(&notice);
    EXPECT_FALSE(notice.isEmpty());
    EXPECT_EQ(asideFiles(path).size(), 1);
}

TEST(BackendFiles, AWriteIntoABlockedFolderFailsWithAReason)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/MirelTo";
    QDir().mkpath(base);
    // A plain file takes the folder's name, so the folder can't be created. Unlike removed write
    // permission, this also blocks a run as root.
    writeFile(base + "/Blocked", "a file where the folder should be");
    QString error;
    EXPECT_FALSE(BackendFiles::save(JSONValue::array({1}), QStringLiteral("Blocked"), QStringLiteral("x.json"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(BackendFiles, StateRecordsAreStrictWhileTheirHeaderRowsAreLenient)
{
    struct Case {
        const char* json;
        bool reads;
        size_t headers;
    };
    // A missing field or a wrong type in the state itself refuses the record, while an unknown one
    // such as extra is ignored. Header rows are milder: wrong fields in a row fall back to
    // defaults, but an entry that is no object, like the 7, empties the whole header list, hence 0
    // rows and not 1.
    const std::vector<Case> cases = {
        {R"({"endpoint":"e","headers":[],"query":"q","variables":"","operationName":""})", true, 0},
        {R"({"endpoint":"e","headers":[],"query":"q","variables":""})", false, 0},
        {R"({"endpoint":"e","headers":{},"query":"q","variables":"","operationName":""})", false, 0},
        {R"({"endpoint":1,"headers":[],"query":"q","variables":"","operationName":""})", false, 0},
        {R"({"endpoint":"e","headers":[{"key":"A"},{"id":5,"value":null,"enabled":"no"}],"query":"",
             "variables":"","operationName":"","extra":true})",
         true, 2},
        {R"({"endpoint":"e","headers":[{"key":"A"},7],"query":"","variables":"","operationName":""})", true, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = JSONValue::parseUtf8(c.json);
        ASSERT_TRUE(parsed) << c.json;
        const std::optional<GQLState> s = GQLState::fromJSON(*parsed.value);
        EXPECT_EQ(s.has_value(), c.reads) << c.json;
        if (s)
            EXPECT_EQ(s->headers.size(), c.headers) << c.json;
    }
    const auto lenient = GQLState::fromJSON(*JSONValue::parseUtf8(cases[4].json).value);
    EXPECT_EQ(lenient->headers[0].key, QStringLiteral("A"));
    // The row had no id and was given one: 36 characters is a UUID in text form without braces.
    EXPECT_EQ(lenient->headers[0].id.size(), 36);
    // The text "no" is not a boolean, so enabled falls back to true; the null value becomes empty
    // text.
    EXPECT_TRUE(lenient->headers[1].enabled);
    EXPECT_TRUE(lenient->headers[1].value.isEmpty());
}

namespace {

// The padded lower-case cookie shows that names are matched without regard to case or outer
// spaces. Accept is no credential and must stay readable, and the last row is a credential header
// without a value.
std::vector<ApiPair> headerRows()
{
    return {
        {QStringLiteral("R1"), QStringLiteral("Authorization"), QStringLiteral("Bearer s3cret"), true, false},
        {QStringLiteral("R2"), QStringLiteral(" cookie "), QStringLiteral("sid=42"), true, false},
        {QStringLiteral("R3"), QStringLiteral("Accept"), QStringLiteral("application/json"), true, false},
        {QStringLiteral("R4"), QStringLiteral("Proxy-Authorization"), QString(), true, false},
    };
}

} // namespace

TEST(BackendSecrets, CredentialHeadersGoToTheKeyringAndComeBackInANewRun)
{
    const QString scope = QStringLiteral("GraphQL/state.json");
    BackendSecrets first;
    const std::vector<ApiPair> written = first.scrub(scope, headerRows());
    ASSERT_EQ(written.size(), 4u);
    EXPECT_TRUE(written[0].value.isEmpty());
    EXPECT_TRUE(written[1].value.isEmpty());
    EXPECT_EQ(written[2].value, QStringLiteral("application/json"));
    drainKeyring();
    EXPECT_TRUE(first.notice().text.isEmpty());

    // A second object takes the place of a new run: it shares nothing with the first but the
    // keyring, so the values can only come from there. The first one's writes had to be drained
    // before.
    BackendSecrets second;
    QSignalSpy loaded(&second, &BackendSecrets::loaded);
    second.load();
    ASSERT_TRUE(loaded.wait(20000));
    std::vector<ApiPair> rows = written;
    second.fill(scope, rows);
    EXPECT_EQ(rows, headerRows());

    // A cleared value and a removed row leave the keyring; others stay.
    rows[0].value.clear();
    // Takes out R2. scrub gets the complete rows of a scope, so an id that no longer appears means
    // its stored value has to go.
    rows.erase(rows.begin() + 1);
    second.scrub(scope, rows);
    drainKeyring();
    const KeychainStore store(BackendSecrets::service);
    EXPECT_TRUE(store.get(scope + "/R1").notFound());
    EXPECT_TRUE(store.get(scope + "/R2").notFound());
}

TEST(BackendSecrets, WithoutAKeyringValuesStayForTheRunWithANotice)
{
    auto keyring = std::make_shared<MemoryKeychain>();
    // The keyring reports this failure, and its text has to turn up unchanged as the notice's
    // detail.
    keyring->setFailure(QStringLiteral("no Secret Service on the bus"));
    KeychainStore::setBackend(keyring);

    BackendSecrets secrets;
    QSignalSpy loaded(&secrets, &BackendSecrets::loaded);
    secrets.load();
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(secrets.notice().text.contains(QStringLiteral("kept only until MirelTo quits")))
        << secrets.notice().text.toStdString();
    EXPECT_EQ(secrets.notice().detail, QStringLiteral("no Secret Service on the bus"));

    std::vector<ApiPair> rows = secrets.scrub(QStringLiteral("Realtime/state.json"), headerRows());
    drainKeyring();
    EXPECT_TRUE(rows[0].value.isEmpty()) << "nothing falls back to the file";
    // The same object fills the rows again from what it remembers, since the failing keyring can't
    // supply the values.
    secrets.fill(QStringLiteral("Realtime/state.json"), rows);
    EXPECT_EQ(rows, headerRows()) << "the run keeps its values";
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
}

TEST(BackendSecrets, TheRealSecretServiceHoldsTheValue)
{
    test::PrivateSecretService service;
    ASSERT_TRUE(service.start()) << service.error().toStdString();
    KeychainStore::setBackend(secretServiceKeychain());

    BackendSecrets secrets;
    secrets.scrub(QStringLiteral("GraphQL/state.json"), headerRows());
    drainKeyring();
    EXPECT_TRUE(secrets.notice().text.isEmpty()) << secrets.notice().detail.toStdString();
    bool ok = false;
    // Reads the value with a separate tool, so the check doesn't rest on the code that wrote it.
    // The account is the scope, a slash and the row's id.
    const QByteArray found = service.secretTool(
        {"lookup", "service", BackendSecrets::service, "account", "GraphQL/state.json/R1"}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(found, "Bearer s3cret");
    // Switches back while the private service still exists, so later keyring calls don't go to one
    // that has ended.
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
}
