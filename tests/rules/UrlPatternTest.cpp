#include "rules/UrlPattern.h"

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
    // A star does not cross a line feed.
    {"a*b", "a\nb", false, K::wildcard},
    {"a*b", "b\naXb\na", true, K::wildcard},
    {"a\n*b", "a\nXb", true, K::wildcard},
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

TEST(UrlPattern, WildcardsOfManyStarsMatchWhatTheyStandFor)
{
    // Matched as one expression, these found nothing past some twenty stars.
    QStringList pieces;
    for (int i = 0; i < 40; ++i)
        pieces << QStringLiteral("x");
    const QString stars = pieces.join(u'*');
    const QString runs = QStringLiteral("https://*********.test/*********/x") + QString(30, u'*') + QStringLiteral("/y");
    // Qt escapes a NUL as "\0", which a digit after it joined into one character.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("1*b");
    const struct {
        QString pattern;
        QString url;
        bool match;
    } cases[] = {
        {stars, QString(40, u'x'), true},
        {stars, QString(stars).replace(u'*', QStringLiteral("/a?b=1")), true},
        {stars, QString(39, u'x'), false},
        {runs, QStringLiteral("https://a.test/b/c/x/d/y"), true},
        {runs, QStringLiteral("https://a.test/b/c/x/d/z"), false},
        {nul, QStringLiteral("a") + QChar(0) + QStringLiteral("1 b"), true},
    };
    for (const auto& c : cases) {
        const UrlPattern p(c.pattern);
        ASSERT_EQ(p.kind(), UrlPattern::Kind::wildcard);
        EXPECT_EQ(p.matches(c.url), c.match) << c.pattern.toStdString() << " on " << c.url.toStdString();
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
