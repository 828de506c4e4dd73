/*
 * Checks how pages are tied to app modes, written as text keys and restored from stored settings.
 * A key is accepted only if its tool or backend page exists for the kind named in its prefix.
 * Page::remember stores both the current mode and a page for that mode, which Page::last and
 * Page::initial read back, with a default page when the stored value does not fit. The test of
 * remembered pages uses one Defaults throughout, so its steps depend on their order.
 */
#include "navigation/Page.h"
#include "platform/Defaults.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace mirelto;

TEST(Tools, ListsAndRawValues)
{
    EXPECT_EQ(Tools::frontendTools().size(), 18u);
    EXPECT_EQ(Tools::webTools().size(), 17u);
    for (Tool t : Tools::allCases())
        EXPECT_EQ(Tools::fromRawValue(Tools::rawValue(t)), t);
    EXPECT_FALSE(Tools::fromRawValue(QStringLiteral("Logs")));
    EXPECT_FALSE(Tools::isFrontendTool(Tool::vitals));
    EXPECT_FALSE(Tools::isWebTool(Tool::push));
    EXPECT_EQ(Tools::title(Tool::websocket), QStringLiteral("WebSocket"));
    EXPECT_EQ(AppModes::fromRawValue(QStringLiteral("web")), AppMode::web);
    EXPECT_FALSE(AppModes::fromRawValue(QStringLiteral("Web")));
}

TEST(Page, StorageKeysParseOnlyPagesOfTheirMode)
{
    struct Case {
        const char* key;
        std::optional<Page> page;
    };
    // Only the first colon separates kind from payload, so plugin:a:b carries the id a:b, and an
    // empty plugin id is still accepted. The keys tool:vitals and web:push fail because those
    // tools are not in the list of the mode they name.
    const std::vector<Case> cases = {
        {"tool:logs", Page::tool(Tool::logs)},
        {"tool:api", std::nullopt},
        {"tool:vitals", std::nullopt},
        {"web:cache", std::nullopt},
        {"web:push", std::nullopt},
        {"web:vitals", Page::web(Tool::vitals)},
        {"plugin:", Page::plugin(QString())},
        {"plugin:a:b", Page::plugin(QStringLiteral("a:b"))},
        {"backend:graphql", Page::backend(BackendTool::graphql)},
        {"backend:foo", std::nullopt},
        {"tool", std::nullopt},
        {"Tool:logs", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = Page::fromStorageKey(QString::fromUtf8(c.key));
        EXPECT_EQ(parsed, c.page) << c.key;
        // A key that parses must come back unchanged, so saving a restored page leaves the stored
        // text as it was.
        if (parsed) {
            EXPECT_EQ(parsed->storageKey(), QString::fromUtf8(c.key));
        }
    }
}

TEST(Page, EqualityAndHashFollowKindAndPayload)
{
    EXPECT_NE(Page::tool(Tool::logs), Page::web(Tool::logs));
    EXPECT_EQ(Page::plugin(QStringLiteral("x")), Page::plugin(QStringLiteral("x")));
    // Four pages go in and one is a repeat, which leaves three: logs as tool, web page and plugin
    // id stay distinct.
    QSet<Page> set{Page::tool(Tool::logs), Page::web(Tool::logs), Page::plugin(QStringLiteral("logs")),
                   Page::tool(Tool::logs)};
    EXPECT_EQ(set.size(), 3);
}

TEST(Page, RememberedPagesAndTheInitialPage)
{
    Defaults d;
    // Nothing stored: frontend Logs; every mode has its default page.
    EXPECT_EQ(Page::initial(d), Page::tool(Tool::logs));
    EXPECT_EQ(Page::last(AppMode::backend, d), Page::backend(BackendTool::http));
    EXPECT_EQ(Page::last(AppMode::web, d), Page::web(Tool::logs));

    Page::remember(Page::plugin(QStringLiteral("p1")), d);
    EXPECT_EQ(d.string(QStringLiteral("app.page.frontend")), QStringLiteral("plugin:p1"));
    EXPECT_EQ(d.string(QStringLiteral("app.mode")), QStringLiteral("frontend"));

    Page::remember(Page::backend(BackendTool::database), d);
    EXPECT_EQ(d.string(QStringLiteral("app.mode")), QStringLiteral("backend"));
    EXPECT_EQ(Page::initial(d), Page::backend(BackendTool::database));
    // Switching to the backend leaves the frontend page intact because each mode has its own key.
    EXPECT_EQ(Page::last(AppMode::frontend, d), Page::plugin(QStringLiteral("p1")));

    // A page stored under the wrong mode or no longer parsing is ignored.
    d.setString(QStringLiteral("app.page.frontend"), QStringLiteral("web:logs"));
    // The key web:logs parses by itself, but its page belongs to web, so the frontend falls back
    // to Logs.
    EXPECT_EQ(Page::last(AppMode::frontend, d), Page::tool(Tool::logs));
    d.setString(QStringLiteral("app.page.web"), QStringLiteral("web:cache"));
    EXPECT_EQ(Page::last(AppMode::web, d), Page::web(Tool::logs));

    for (const char* mode : {"Backend", "nonsense", "frontend"}) {
        d.setString(QStringLiteral("app.mode"), QString::fromUtf8(mode));
        EXPECT_EQ(Page::initial(d).mode(), AppMode::frontend) << mode;
    }
    // A number under app.mode is not read as a mode, so the frontend opens.
    d.setNumber(QStringLiteral("app.mode"), 2);
    EXPECT_EQ(Page::initial(d).mode(), AppMode::frontend);
}

TEST(Page, ToolInMode)
{
    // A tool without a web page leaves the requested mode: api opens the backend's HTTP page,
    // cache a frontend one.
    EXPECT_EQ(Page::toolIn(Tool::api, AppMode::web), Page::backend(BackendTool::http));
    EXPECT_EQ(Page::toolIn(Tool::cache, AppMode::web), Page::tool(Tool::cache));
    EXPECT_EQ(Page::toolIn(Tool::logs, AppMode::web), Page::web(Tool::logs));
    EXPECT_EQ(Page::toolIn(Tool::vitals, AppMode::frontend), Page::tool(Tool::vitals));
    EXPECT_EQ(Page::toolIn(Tool::network, AppMode::backend), Page::tool(Tool::network));
    EXPECT_EQ(modeOf(std::nullopt), AppMode::frontend);
}
