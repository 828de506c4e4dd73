/*
 * Drives the MCP settings page through its widgets, found by object name, and checks what they
 * show against what the service behind them holds. Each test starts with a service that has a
 * known token and a page built on it; clicks and key presses change the service, and the labels
 * have to follow. The page's delayed checks are collected instead of timed, so a test decides when
 * each one runs. Several tests also look at the stored settings or build a second service, to see
 * what outlives the first.
 */
#include "mcp/views/McpSettingsView.h"

#include "localisation/L10n.h"
#include "mcp/McpService.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

struct McpPage : ::testing::Test {
    // The page refers to the service and the service is made from the defaults, so this order lets
    // them be destroyed in reverse, page first.
    Defaults defaults;
    std::unique_ptr<McpService> service;
    std::unique_ptr<McpSettingsView> page;
    // The copy marker's checks, run by hand.
    std::vector<std::pair<int, std::function<void()>>> scheduled;

    void SetUp() override
    {
        // The tests compare label texts literally, so the language has to be fixed before the page
        // is built.
        L10n::setLanguageForTesting(QStringLiteral("en"));
        // Stored before the service is made, so that it starts with this token. Its length is 4 +
        // 40 + 4 = 48, the same as a regenerated one.
        defaults.setString(QStringLiteral("mcp.token"), QStringLiteral("abcd") + QString(40, u'0') + QStringLiteral("wxyz"));
        service = std::make_unique<McpService>(defaults);
        make();
    }
    // Separate from SetUp so that a test can put another service in place and build a new page on
    // it.
    void make()
    {
        page = std::make_unique<McpSettingsView>(*service);
        // Takes the place of a timer: the delay and the action are stored in the order the page
        // asks for them, and nothing runs until a test calls it.
        page->setScheduler([this](int ms, std::function<void()> action) { scheduled.emplace_back(ms, std::move(action)); });
        page->resize(760, 620);
    }
    // ASSERT macros need a function returning void, so a missing widget is recorded here by its
    // name and the caller gets null.
    template <typename T>
    T* find(const char* name) const
    {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    McpCall call(int n, bool ok, const QString& args)
    {
        return McpCall {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), QStringLiteral("tool%1").arg(n), args, ok, n};
    }
};

TEST_F(McpPage, ThePortFieldTakesOnlyWholePortsFrom1024To65535)
{
    auto* field = find<QLineEdit>("port");
    EXPECT_EQ(field->text(), u"9798");
    struct Case {
        const char* text;
        int port;
        const char* shown;
    };
    // The cases share one service, so their order matters. Refused text is replaced by the port in
    // force: 9798 for the first five, 8080 for the last two. "+8080" is accepted and stays as
    // typed; "0x1F90" equals 8080 in hexadecimal, but being shown as "8080" tells that it was
    // refused.
    const Case cases[] = {
        {"1023", 9798, "9798"},  {"65536", 9798, "9798"}, {"", 9798, "9798"},      {" 8080", 9798, "9798"},
        {"8080x", 9798, "9798"}, {"1024", 1024, "1024"},  {"65535", 65535, "65535"}, {"+8080", 8080, "+8080"},
        {"-8080", 8080, "8080"}, {"0x1F90", 8080, "8080"},
    };
    for (const Case& c : cases) {
        field->setText(QString::fromLatin1(c.text));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(service->port(), c.port) << c.text;
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown)) << c.text;
    }
    // Editing without Return changes nothing.
    field->setText(QStringLiteral("2000"));
    EXPECT_EQ(service->port(), 8080);
}

TEST_F(McpPage, TheTokenIsMaskedUntilShownAndRegeneratedAtOnce)
{
    auto* token = find<QLabel>("token");
    // The first and last four characters stay readable. The 40 between them become 20 bullets, so
    // the masked text is 28 characters long and doesn't match the token's real length.
    EXPECT_EQ(token->text(), QStringLiteral("abcd") + QString(20, QChar(0x2022)) + QStringLiteral("wxyz"));
    EXPECT_EQ(token->text().size(), 28);
    find<StyledButton>("eye")->click();
    EXPECT_EQ(token->text(), service->token());
    EXPECT_TRUE(page->tokenShown());
    EXPECT_EQ(find<StyledButton>("eye")->icon(), Symbols::name("eye.slash"));
    // Masks the token again, so the regenerated one is first seen behind the mask.
    find<StyledButton>("eye")->click();

    const QString before = service->token();
    find<QAbstractButton>("regenerate")->click();
    const QString after = service->token();
    EXPECT_NE(after, before);
    EXPECT_EQ(after.size(), 48);
    EXPECT_EQ(defaults.string(QStringLiteral("mcp.token")), after);
    // The first four characters show in both states, so this proves the label was refreshed
    // without depending on the mask.
    EXPECT_TRUE(token->text().startsWith(after.left(4)));
    find<StyledButton>("eye")->click();
    // The eye button governs the recipe box too: once it is on, the recipe shows the full token.
    EXPECT_TRUE(find<QLabel>("recipeBox")->text().contains(after));
}

TEST_F(McpPage, RecipesHideTheTokenButCopyIt)
{
    auto* pills = find<SegmentedPills>("recipes");
    auto* box = find<QLabel>("recipeBox");
    const QString t = service->token();
    // Recipes use 12 bullets for the whole token, unlike the token label with its readable ends.
    const QString bullets(12, QChar(0x2022));
    const std::vector<McpSetupCommand> commands = service->setupCommands();
    // Stops the test here if the count is wrong, since the lines below index all four commands.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].text, QStringLiteral("claude mcp add --transport http mirelto http://127.0.0.1:9798/mcp --header "
                                               "\"Authorization: Bearer ") + t + u'"');
    EXPECT_EQ(commands[1].text, QStringLiteral("export MIRELTO_MCP_TOKEN=") + t
                                    + QStringLiteral("\ncodex mcp add mirelto --url http://127.0.0.1:9798/mcp "
                                                     "--bearer-token-env-var MIRELTO_MCP_TOKEN"));
    EXPECT_EQ(commands[2].text, QStringLiteral("{\n  \"mcpServers\": {\n    \"mirelto\": {\n      \"url\": "
                                               "\"http://127.0.0.1:9798/mcp\",\n      \"headers\": { \"Authorization\": "
                                               "\"Bearer ") + t + QStringLiteral("\" }\n    }\n  }\n}"));
    // The path is quoted so that one containing spaces stays a single argument. This command
    // carries no token.
    EXPECT_EQ(commands[3].text, u'"' + QCoreApplication::applicationFilePath() + QStringLiteral("\" --mcp"));

    QString otherHint;
    for (int i = 0; i < 3; ++i) {
        pills->setSelection(commands[size_t(i)].id);
        // replace() changes the string in place, so it works on a copy and the command keeps the
        // real token for the clipboard check below.
        EXPECT_EQ(box->text(), QString(commands[size_t(i)].text).replace(t, bullets)) << i;
        EXPECT_FALSE(box->text().contains(t));
        find<QAbstractButton>("copyRecipe")->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), commands[size_t(i)].text) << i;
        otherHint = find<QLabel>("recipeHint")->text();
    }
    // With no token in this command there is nothing to hide, so the box shows it unchanged.
    // otherHint still holds the hint of the third recipe.
    pills->setSelection(QStringLiteral("stdio"));
    EXPECT_EQ(box->text(), commands[3].text);
    EXPECT_NE(find<QLabel>("recipeHint")->text(), otherHint);
    EXPECT_TRUE(find<QLabel>("recipeHint")->text().startsWith(u"For agents that only start local processes."));

    // The port is changed while another recipe is selected; switching back must show the new
    // address and not a text kept from before.
    service->setPort(4444);
    pills->setSelection(QStringLiteral("claude"));
    EXPECT_TRUE(box->text().contains(u"http://127.0.0.1:4444/mcp"));
}

TEST_F(McpPage, TheCopyMarkerLastsFromTheFirstCopyAndMovesToTheNewerKey)
{
    auto* token = find<QAbstractButton>("copyToken");
    auto* recipe = find<QAbstractButton>("copyRecipe");
    token->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), service->token());
    EXPECT_EQ(token->text(), u"Copied");
    // A second click while the marker is showing schedules a check of its own but does not extend
    // the marker: the first check, at 1200 ms, still ends it, and the second then finds nothing to
    // do.
    token->click();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].first, 1200);
    scheduled[0].second();
    EXPECT_EQ(token->text(), u"Copy") << "the first check ends the marker";
    scheduled[1].second();
    EXPECT_EQ(token->text(), u"Copy");

    // The marker belongs to one key at a time, so copying the recipe takes it from the token at
    // once. Entries 2 and 3 are the checks of these two clicks, and only the one for the key now
    // marked may clear it.
    token->click();
    recipe->click();
    EXPECT_EQ(token->text(), u"Copy");
    EXPECT_EQ(recipe->text(), u"Copied");
    scheduled[2].second();
    EXPECT_EQ(recipe->text(), u"Copied") << "the token's check leaves the newer key";
    scheduled[3].second();
    EXPECT_EQ(recipe->text(), u"Copy");
}

TEST_F(McpPage, TheStatusLineFollowsTheServer)
{
    EXPECT_EQ(page->statusText().second, u"Off");
    EXPECT_EQ(page->statusText().first, Theme::secondaryText());
    auto* enabled = find<QCheckBox>("enabled");
    // The service has no store yet, so turning it on cannot start the server: the setting is on
    // while the status stays at "Starting…", in red.
    enabled->click();
    EXPECT_TRUE(service->enabled());
    EXPECT_EQ(find<QLabel>("status")->text(), u"Starting…");
    EXPECT_EQ(page->statusText().first, Theme::red());

    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    const quint16 port = test::freePort();
    // Set before attaching, so the server's first attempt is on a free port and not on the
    // default, which another process might hold.
    service->setPort(port);
    service->attach(&store);
    // qWaitFor keeps the event loop running while it waits, up to ten seconds, so the server can
    // get going.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->running(); }, 10000));
    EXPECT_EQ(find<QLabel>("status")->text(), QStringLiteral("Listening on http://127.0.0.1:%1/mcp").arg(port));
    EXPECT_EQ(page->statusText().first, Theme::green());

    QTcpServer taken;
    // Port 0 lets the system choose a free port, and this socket then keeps it occupied. Moving
    // the service there must fail, and its error becomes the status text.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    service->setPort(taken.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->error().isEmpty(); }, 10000));
    EXPECT_EQ(find<QLabel>("status")->text(), service->error());
    EXPECT_EQ(page->statusText().first, Theme::red());

    // Off wins over the earlier error: the status no longer shows why listening failed.
    enabled->click();
    EXPECT_FALSE(service->enabled());
    EXPECT_EQ(find<QLabel>("status")->text(), u"Off");
    // The store is local to this test and goes before the fixture's service does, so the server is
    // shut down while the store still exists.
    service->shutdown();
}

TEST_F(McpPage, TheHistoryShowsTheNewestHundredAndClearsForGood)
{
    EXPECT_FALSE(find<QAbstractButton>("clear")->isEnabled());
    // The page was never shown, so isVisible() would be false for every child; isVisibleTo() asks
    // whether the label would appear if the page did.
    EXPECT_TRUE(find<QLabel>("emptyHistory")->isVisibleTo(page.get()));
    // Even numbers send {"n": i} and odd ones an empty object, so neighbouring rows differ. Of the
    // 150 calls, 149 down to 50 remain on the page.
    for (int i = 0; i < 150; ++i)
        service->handle(JSONValue::object({{"id", i},
                                           {"method", "tools/call"},
                                           {"params", JSONValue::object({{"name", i % 3 ? "list_rules" : "get_logs"},
                                                                         {"arguments", i % 2 ? JSONValue::object() : JSONValue::object({{"n", i}})}})}}));
    const QList<QWidget*> rows = find<QWidget>("history")->findChildren<QWidget*>(QStringLiteral("call"));
    ASSERT_EQ(rows.size(), 100);
    EXPECT_TRUE(find<QAbstractButton>("clear")->isEnabled());
    EXPECT_FALSE(find<QLabel>("emptyHistory")->isVisibleTo(page.get()));
    // Newest first: call 149 had {} as arguments, 148 had {"n":148}.
    EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("args"))->text(), u"—");
    EXPECT_EQ(rows[1]->findChild<QLabel*>(QStringLiteral("args"))->text(), u"{\"n\":148}");
    // Not attached, so every call failed: the tool name is red.
    EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("tool"))->palette().color(QPalette::WindowText), Theme::red());

    find<QAbstractButton>("clear")->click();
    EXPECT_TRUE(service->history().empty());
    EXPECT_FALSE(defaults.contains(QStringLiteral("mcp.history")));
    // The rows must leave the widget tree at once: a row merely waiting for deleteLater() would
    // still be found here.
    EXPECT_TRUE(find<QWidget>("history")->findChildren<QWidget*>(QStringLiteral("call")).isEmpty());
    // A second service on the same defaults would bring back whatever had stayed in storage.
    McpService restarted(defaults);
    EXPECT_TRUE(restarted.history().empty());
}

TEST_F(McpPage, ArgumentsThatDifferFromEmptyBraceShowAsTheyAre)
{
    service.reset();
    Defaults d;
    std::vector<McpCall> calls = {call(1, true, QStringLiteral("{ }")), call(2, false, QStringLiteral("{}"))};
    // The history has to be stored before the service is made, as this test relies on it being
    // loaded then.
    d.setData(QStringLiteral("mcp.history"), McpService::encodeHistory(calls));
    service = std::make_unique<McpService>(d);
    make();
    const QList<QWidget*> rows = find<QWidget>("history")->findChildren<QWidget*>(QStringLiteral("call"));
    // The rows keep the stored order. Only the exact text "{}" becomes a dash; "{ }" means the
    // same in JSON but is shown as it was sent. The stored success flag still decides the colour
    // of the tool name.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("args"))->text(), u"{ }");
    EXPECT_EQ(rows[1]->findChild<QLabel*>(QStringLiteral("args"))->text(), u"—");
    EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("tool"))->palette().color(QPalette::WindowText), Theme::text());
    EXPECT_EQ(rows[1]->findChild<QLabel*>(QStringLiteral("tool"))->palette().color(QPalette::WindowText), Theme::red());
}

TEST_F(McpPage, RendersInTheDarkAndLightPalettes)
{
    for (int i = 0; i < 6; ++i)
        service->handle(JSONValue::object({{"id", i}, {"method", "tools/call"},
                                           {"params", JSONValue::object({{"name", "get_logs"}, {"arguments", JSONValue::object({{"limit", i}})}})}}));
    // Taller than the fixture's 620, so that more of the page fits in the picture.
    page->resize(760, 1180);
    for (const char* theme : {"midnight", "daylight"}) {
        AppearanceSettings::shared().setTheme(QString::fromLatin1(theme));
        page->show();
        // Lets the pending events of the theme change and of showing the page be handled before
        // the picture is taken.
        QCoreApplication::processEvents();
        // Only checks that a picture came out; how it looks is left to the saved screenshots, one
        // for each theme.
        EXPECT_FALSE(page->grab().toImage().isNull());
        test::screenshot(*page, QStringLiteral("mcp-settings-") + QString::fromLatin1(theme));
    }
}

} // namespace
