// The sheets' rules: environment entries looked up by id, what a run row
// shows, and the test-data menu's texts and values.

#include "api/ApiSheetLogic.h"
#include "api/TestData.h"

#include "api/ApiStoreSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Only the test that needs a workspace on disk uses this fixture. The plain TEST cases below work
// on values alone.
class ApiSheetRulesStore : public ::testing::Test {
protected:
    // The folder goes before a client is made. Otherwise readyClient() could load what an earlier
    // test had saved.
    void SetUp() override { QDir(ApiClient::folder()).removeRecursively(); }
};

TEST_F(ApiSheetRulesStore, EnvironmentsAreFoundByIdOnEveryReadAndWrite)
{
    ApiEnvironment a = ApiEnvironment::make("A");
    ApiEnvironment b = ApiEnvironment::make("B");
    ApiCollection c = collectionOf("C", {});
    // The workspace is written before the client is made, with no active id, so the first
    // selection has to fall back to the first environment, A.
    writeWorkspace({{c}, {a, b}, std::nullopt});
    auto client = readyClient();
    EXPECT_EQ(ApiSheetLogic::initialSelection(*client), a.id) << "no active one: the first";
    client->setActiveEnvironment(b.id);
    EXPECT_EQ(ApiSheetLogic::initialSelection(*client), b.id);

    // The name is compared after listTitle, so this pins the text shown for an empty name, not
    // what is stored.
    ApiSheetLogic::renameEnvironment(*client, a.id, "");
    EXPECT_EQ(ApiSheetLogic::listTitle(client->environments()[0].name), "Untitled");
    ApiSheetLogic::setEnvironmentVariables(*client, b.id, {ApiPair::make("token", "t")});
    EXPECT_EQ(client->environments()[1].variables.size(), 1u);
    ApiSheetLogic::setCollectionVariables(*client, c.id, {ApiPair::make("base", "x")});
    EXPECT_EQ(ApiSheetLogic::collectionVariables(*client, c.id)[0].key, "base");
    // collectionKey and collectionOf undo each other, and a plain environment id gives no
    // collection. One selection string can therefore stand for either kind.
    EXPECT_EQ(ApiSheetLogic::collectionOf(ApiSheetLogic::collectionKey(c.id)), c.id);
    EXPECT_FALSE(ApiSheetLogic::collectionOf(b.id));

    // B is both active and selected here, so deleting it has to clear both the client's active id
    // and the caller's selection.
    std::optional<QString> selection = b.id;
    ApiSheetLogic::deleteEnvironment(*client, b.id, selection);
    EXPECT_FALSE(client->activeEnvironment());
    EXPECT_FALSE(selection);
    ASSERT_EQ(client->environments().size(), 1u);
    // Writes for the deleted environment are dropped.
    const std::vector<ApiEnvironment> before = client->environments();
    ApiSheetLogic::renameEnvironment(*client, b.id, "late");
    ApiSheetLogic::setEnvironmentVariables(*client, b.id, {ApiPair::make("late", "1")});
    EXPECT_EQ(client->environments(), before);
    EXPECT_TRUE(ApiSheetLogic::environmentVariables(*client, b.id).empty());

    const ApiEnvironment fresh = ApiSheetLogic::newEnvironment();
    EXPECT_EQ(fresh.name, "New environment");
    ASSERT_EQ(fresh.variables.size(), 1u);
    EXPECT_EQ(fresh.variables[0].key, "baseUrl");
    EXPECT_EQ(fresh.variables[0].value, "http://localhost:3000");
    // Each call makes a new id, so two environments added from the same template stay apart in
    // lookups by id.
    EXPECT_NE(ApiSheetLogic::newEnvironment().id, fresh.id);
}

TEST(ApiSheetLogic, RunRowsShowWhatTheItemHas)
{
    ApiRun::Item pending;
    EXPECT_FALSE(ApiSheetLogic::showsCode(pending));
    EXPECT_FALSE(ApiSheetLogic::showsDuration(pending));

    ApiRun::Item checkFailed;
    // A failed check still comes with a response, so code and duration both show. The time is cut,
    // not rounded: 245.9 gives "245 ms".
    checkFailed.status = StepStatus::failed;
    checkFailed.code = 200;
    checkFailed.ms = 245.9;
    checkFailed.checks = {{"a", "Status = 201", false, "200"}, {"b", "Time < 500", true, "3"},
                          {"c", "data.id exists", false, "missing"}};
    EXPECT_TRUE(ApiSheetLogic::showsCode(checkFailed));
    EXPECT_TRUE(ApiSheetLogic::showsDuration(checkFailed));
    EXPECT_EQ(ApiSheetLogic::durationText(checkFailed.ms), "245 ms");
    // Three checks give two lines, in their order. The passed "Time < 500" is left out.
    EXPECT_EQ(ApiSheetLogic::failedCheckLines(checkFailed),
              (QStringList {"\u2717 Status = 201 · got 200", "\u2717 data.id exists · got missing"}));

    // Failed as well, but no code was ever set, so the failed status alone must not bring up a
    // code.
    ApiRun::Item transport;
    transport.status = StepStatus::failed;
    transport.error = "Connection reset";
    EXPECT_FALSE(ApiSheetLogic::showsCode(transport));

    ApiRun::Item skipped;
    skipped.status = StepStatus::skipped;
    // A time is set on purpose: the skipped status hides the duration even when there is a number
    // to show.
    skipped.ms = 12;
    EXPECT_FALSE(ApiSheetLogic::showsDuration(skipped));
}

TEST(ApiSheetLogic, TestDataTextsAndValues)
{
    const auto& table = TestData::generators();
    // The entries below are read by index, so a wrong size has to stop the test here.
    ASSERT_EQ(table.size(), 30u);
    // Russian has its own title, while German gets the English one.
    EXPECT_EQ(ApiSheetLogic::variableTitle(table[7], "en"), "Full name  {{$randomFullName}}");
    EXPECT_EQ(ApiSheetLogic::variableTitle(table[7], "de"), "Full name  {{$randomFullName}}");
    EXPECT_EQ(ApiSheetLogic::variableTitle(table[7], "ru"), "Полное имя  {{$randomFullName}}");
    EXPECT_EQ(ApiSheetLogic::variableNotice("$randomUUID"),
              "Copied {{$randomUUID}}. Paste it into the URL, a header or the body.");
    EXPECT_EQ(ApiSheetLogic::copyNotice("x"), "Copied: x");

    // Entries 1 and 2: the documentation domain, and an alias of the example
    // mailbox that the engine reads from the argument.
    EXPECT_EQ(table[0].en, "Email at example.com");
    ASSERT_TRUE(table[1].name.startsWith("$randomEmail("));
    // "$randomEmail(" is 13 characters long. mid(13) drops it and chopped(1) drops the closing
    // bracket, which leaves the bare mailbox.
    const QString mailbox = table[1].name.mid(13).chopped(1);
    // replace() changes its string in place, so it works on a copy and mailbox stays whole for the
    // checks below.
    EXPECT_EQ(table[1].en, "Email alias " + QString(mailbox).replace("@", "+xxxx@"));
    const std::optional<QString> alias = TestData::value(table[1].name);
    ASSERT_TRUE(alias);
    const QString local = mailbox.section('@', 0, 0);
    // The alias must keep the local part and the domain and put "+" and at least one character
    // between them. Both parts are escaped because a dot would otherwise match any character.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(local) + "\\+[^@]+@"
                                   + QRegularExpression::escape(mailbox.section('@', 1)) + "$")
                    .match(*alias)
                    .hasMatch())
        << alias->toStdString();

    const std::vector<ApiSheetLogic::ValueButton> buttons = ApiSheetLogic::valueButtons();
    ASSERT_EQ(buttons.size(), 6u);
    QStringList titles;
    for (const auto& b : buttons)
        titles.append(b.title);
    EXPECT_EQ(titles, (QStringList {"Email", "Strong password", "Password without symbols", "Full name", "Phone", "UUID"}));
    const QString uuid = buttons[5].make();
    // A version 4 UUID has 4 at the start of its third group and 8, 9, a or b at the start of its
    // fourth.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(uuid)
                    .hasMatch())
        << uuid.toStdString();
    const QString one = buttons[1].make();
    const QString two = buttons[1].make();
    EXPECT_EQ(one.size(), 16);
    EXPECT_EQ(two.size(), 16);
    EXPECT_NE(one, two);
    // The password is random, so one draw could miss a symbol that turns up only now and then.
    // Fifty draws make that unlikely.
    for (int i = 0; i < 50; ++i) {
        const QString plain = buttons[2].make();
        ASSERT_EQ(plain.size(), 16);
        ASSERT_TRUE(QRegularExpression("^[A-Za-z0-9]+$").match(plain).hasMatch()) << plain.toStdString();
    }
    EXPECT_TRUE(buttons[0].make().contains('@'));
    EXPECT_FALSE(buttons[3].make().isEmpty());
    EXPECT_TRUE(buttons[4].make().startsWith('+'));
}

} // namespace
