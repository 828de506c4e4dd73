#include "network/UrlPattern.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

struct Case {
    const char* pattern;
    const char* url;
    bool match;
    UrlPattern::Kind kind;
};

using K = UrlPattern::Kind;

const Case cases[] = {
    {"", "https://x.dev/anything", true, K::any},
    {"", "", true, K::any},
    // Flags part "login" is not made of i, m, s, u: a literal substring.
    {"/api/login", "https://x.dev/api/login?next=1", true, K::substring},
    {"/api/login", "https://x.dev/api/logout", false, K::substring},
    // The expression "api", unanchored, anywhere in the URL.
    {"/api/", "https://x.dev/v1/rapid", true, K::regex},
    {"/api/", "https://api.x.dev/", true, K::regex},
    {"/api/", "https://x.dev/API/", false, K::regex},
    {"/USERS/i", "https://x.dev/users/7", true, K::regex},
    {"/USERS/i", "https://x.dev/Users", true, K::regex},
    {"/^https:\\/\\/x\\.dev\\/v\\d+$/", "https://x.dev/v12", true, K::regex},
    {"/^https:\\/\\/x\\.dev\\/v\\d+$/", "https://x.dev/v12/a", false, K::regex},
    // "m": anchors at every line; "s": the dot crosses line breaks.
    {"/^b/m", "a\nb", true, K::regex},
    {"/^b/", "a\nb", false, K::regex},
    {"/a.b/s", "a\nb", true, K::regex},
    {"/a.b/", "a\nb", false, K::regex},
    {"/beta/ms", "alpha\nbeta", true, K::regex},
    {"/x/u", "box", true, K::regex},
    {"//i", "anything", true, K::regex},
    // Wildcards: pieces literal, case-sensitive, joined by anything.
    {"/users/*/avatar", "https://x.dev/users/1/avatar.png", true, K::wildcard},
    {"/users/*/avatar", "https://x.dev/Users/1/avatar", false, K::wildcard},
    {"/users/*/avatar", "https://x.dev/users/avatar", false, K::wildcard},
    {"*", "", true, K::wildcard},
    {"*", "https://x.dev/", true, K::wildcard},
    {"a.b*", "aXb", false, K::wildcard},
    {"(v1)*[x]", "(v1)/[x]", true, K::wildcard},
    {"a.b", "a.b", true, K::substring},
    {"a.b", "aXb", false, K::substring},
    // An invalid expression falls through to the literal rules, slashes and all.
    {"/[a-z/", "https://x.dev/[a-z/", true, K::substring},
    {"/[a-z/", "https://x.dev/b/", false, K::substring},
    {"/[a-z*/i", "q/[a-zzz/i", true, K::wildcard},
    // Not the expression form: the only slash first, or too short.
    {"/abc", "https://x.dev/abc", true, K::substring},
    {"/abc", "https://x.dev/ab", false, K::substring},
    {"//", "https://x.dev/", true, K::substring},
    {"//", "x/y", false, K::substring},
    {"/", "x/y", true, K::substring},
};

TEST(UrlPattern, MatchesByTheFormThePatternTakes)
{
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        const QString url = QString::fromUtf8(c.url);
        const UrlPattern compiled(pattern);
        EXPECT_EQ(compiled.kind(), c.kind) << c.pattern;
        EXPECT_EQ(compiled.matches(url), c.match) << c.pattern << " on " << c.url;
        EXPECT_EQ(UrlPattern::matches(pattern, url), c.match) << c.pattern << " on " << c.url;
    }
}

TEST(UrlPattern, OneCompiledPatternServesManyUrls)
{
    const UrlPattern p(QStringLiteral("/\\/items\\/(\\d+)$/"));
    int hits = 0;
    for (int i = 0; i < 1000; ++i)
        hits += p.matches(QStringLiteral("https://x.dev/items/%1").arg(i)) ? 1 : 0;
    EXPECT_EQ(hits, 1000);
    EXPECT_FALSE(p.matches(QStringLiteral("https://x.dev/items/a")));
    // The one-off form keeps working past its cache of compiled patterns.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(UrlPattern::matches(QStringLiteral("/n%1/").arg(i), QStringLiteral("xn%1y").arg(i)));
}

} // namespace
