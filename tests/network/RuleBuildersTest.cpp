/*
 * Checks how a captured request is turned into a mock or breakpoint rule, and that rules added to
 * a store are kept and saved. The builders are static and need no store, so their tests call them
 * directly and compare the result with a value written by hand. The last test composes a store
 * over the standard defaults and clears the mirelto.rules key before and after, as it expects an
 * exact list.
 */
#include "support/JSONText.h"

#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"

#include <QSignalSpy>

using namespace mirelto;
using test::json;

namespace {

TEST(RuleBuilders, UrlPatternDropsQueryAndFragmentOfAUrl)
{
    struct Case {
        const char* url;
        const char* pattern;
    };
    // The cut is at ? or #, whichever comes first. Everything before it keeps its letter case and
    // final slash, and a bare path is accepted as well.
    const Case cases[] = {
        {"https://api.x.dev:8443/v1/items?q=1&b=2#top", "https://api.x.dev:8443/v1/items"},
        {"HTTP://Api.X.dev/Path/?", "HTTP://Api.X.dev/Path/"},
        {"https://x.dev/p#frag?not-a-query", "https://x.dev/p"},
        {"https://x.dev/", "https://x.dev/"},
        {"/api/login?next=%2F", "/api/login"},
        // Not a URL: kept whole, query included.
        {"https://x.dev/a b?q=1", "https://x.dev/a b?q=1"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppStore::urlPattern(QString::fromUtf8(c.url)), QString::fromUtf8(c.pattern)) << c.url;
}

NetEntry captured()
{
    NetEntry e;
    e.id = QStringLiteral("D:1");
    e.method = QStringLiteral("POST");
    e.url = QStringLiteral("https://x.dev/v1/login?from=app#x");
    return e;
}

TEST(RuleBuilders, MockRuleAnswersLikeTheCapturedResponse)
{
    NetEntry answered = captured();
    answered.status = 401;
    // The length and the two encodings describe the original bytes, which no longer fit the
    // reformatted body, so those three are left out, the lower-case one too.
    answered.responseHeaders = {{"Content-Length", "12"},
                                {"Content-Type", "application/json"},
                                {"Transfer-Encoding", "chunked"},
                                {"content-encoding", "gzip"},
                                {"X-Trace", "t1"}};
    answered.responseBody = QStringLiteral(R"({"error":"no","code":7})");
    const NetRule mock = AppStore::mockRule(answered);
    // Starts from make() so that the comparison also covers the fields not set here. The id is
    // copied because each rule gets a new one.
    NetRule want = NetRule::make();
    want.id = mock.id;
    want.method = QStringLiteral("POST");
    want.url = QStringLiteral("https://x.dev/v1/login");
    want.status = 401;
    want.headers = QStringLiteral("Content-Type: application/json\nX-Trace: t1");
    // JSON is laid out again with its keys sorted, so code comes before error although they were
    // captured the other way round.
    want.body = QStringLiteral("{\n  \"code\" : 7,\n  \"error\" : \"no\"\n}");
    EXPECT_EQ(mock, want);
    EXPECT_NE(AppStore::mockRule(answered).id, mock.id);

    // No response yet: status 200, no header lines, the (empty) body as captured.
    const NetRule pending = AppStore::mockRule(captured());
    EXPECT_EQ(pending.status, 200);
    EXPECT_EQ(pending.headers, QString());
    EXPECT_EQ(pending.body, QString());
    EXPECT_EQ(pending.action, NetRule::Action::mock);

    NetEntry text = captured();
    text.responseBody = QStringLiteral("plain {not json");
    EXPECT_EQ(AppStore::mockRule(text).body, text.responseBody);
}

TEST(RuleBuilders, BreakpointRuleStopsBothWaysOnTheCapturedMethodAndUrl)
{
    const NetRule bp = AppStore::breakpointRule(captured());
    NetRule want = NetRule::make();
    want.id = bp.id;
    want.method = QStringLiteral("POST");
    want.url = QStringLiteral("https://x.dev/v1/login");
    want.action = NetRule::Action::breakpoint;
    want.onRequest = true;
    want.onResponse = true;
    EXPECT_EQ(bp, want);
}

TEST(RuleBuilders, AddRuleAppendsAsOneChange)
{
    Defaults::standard().remove(QStringLiteral("mirelto.rules"));
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    QSignalSpy changed(&store, &AppStore::rulesChanged);
    const NetRule first = AppStore::breakpointRule(captured());
    const NetRule second = NetRule::make();
    store.addRule(first);
    store.addRule(second);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(store.rules(), (std::vector<NetRule>{first, second}));
    // Read back from the defaults, which shows that addRule() has saved both rules.
    EXPECT_EQ(AppStore::loadRules(), store.rules());
    Defaults::standard().remove(QStringLiteral("mirelto.rules"));
}

} // namespace
