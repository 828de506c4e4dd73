#include "mcp/McpRedaction.h"
#include "mcp/McpService.h"
#include "mcp/McpText.h"

#include "support/StoreTestSupport.h"

#include <QRandomGenerator>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

using namespace mirelto;
using test::msg;

namespace {

TEST(McpRedaction, HeadersMatchTheWholeNameInAnyCase)
{
    const HeaderMap in = {{"Authorization", "Bearer a"}, {"COOKIE", "sid=1"}, {"set-cookie", "x=y"},
                          {"X-Api-Key", "k"},           {"Proxy-Authorization", "Basic z"},
                          {"X-Authorization-Hint", "keep"}, {"Accept", "*/*"}};
    const HeaderMap out = McpRedaction::headers(in, true);
    const HeaderMap expected = {{"Authorization", "[redacted]"}, {"COOKIE", "[redacted]"}, {"set-cookie", "[redacted]"},
                                {"X-Api-Key", "[redacted]"},     {"Proxy-Authorization", "[redacted]"},
                                {"X-Authorization-Hint", "keep"}, {"Accept", "*/*"}};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(McpRedaction::headers(in, false), in);
}

TEST(McpRedaction, JsonRedactsByKeyAndRunsTheTextPatternsOverOtherStrings)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"({"username":"ann","password":"p","profile":{"apiKey":"k","age":30},"tokens":["a","b"],"session":null})",
         R"({"password":"[redacted]","profile":{"age":30,"apiKey":"[redacted]"},"session":null,"tokens":["a","b"],"username":"ann"})"},
        {R"({"pin":1234,"otpEnabled":true,"spinner":"x","authorId":7,"id":1,"email":"a@b"})",
         R"({"authorId":"[redacted]","email":"a@b","id":1,"otpEnabled":"[redacted]","pin":"[redacted]","spinner":"[redacted]"})"},
        {R"({"note":"Authorization: bearer abc.def","url":"https://x.test/?token=t1&page=2"})",
         R"({"note":"Authorization: bearer [redacted]","url":"https://x.test/?token=[redacted]&page=2"})"},
        {R"([{"secret":{"inner":"kept","cvv":"123"}}])", R"([{"secret":{"cvv":"[redacted]","inner":"kept"}}])"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(McpRedaction::json(msg(c.in)).toCompactJson(), QByteArray(c.out)) << c.in;
    EXPECT_EQ(McpRedaction::json(JSONValue("Bearer x")), JSONValue("Bearer x"));
}

TEST(McpRedaction, TextIsRedactedAsJsonWhenItIsJsonElseByPattern)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"login password=hunter2&user=ann next", "login password=[redacted]&user=ann next"},
        {"Authorization: Bearer eyJ.abc-_~+/= trailing", "Authorization: Bearer [redacted] trailing"},
        {"lower bearer abc and BEARER def", "lower bearer [redacted] and BEARER [redacted]"},
        {"Bearer\u00a0abc", "Bearer\u00a0[redacted]"},
        {"apikey=1 api_key=2 api-key=3 session=4 secret=5 pass=6", "apikey=[redacted] api_key=[redacted] api-key=[redacted] session=[redacted] secret=[redacted] pass=[redacted]"},
        {"nothing to hide", "nothing to hide"},
        {"  {\"token\":\"t\",\"x\":\"y\"}", R"({"token":"[redacted]","x":"y"})"},
        {"[1,{\"password\":2}]", R"([1,{"password":"[redacted]"}])"},
        {"5 token=abc", "5 token=[redacted]"},
        {"{not json token=abc", "{not json token=[redacted]"},
        {"\"token=abc\" next", "\"token=[redacted] next"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(McpRedaction::text(QString::fromUtf8(c.in), true), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(McpRedaction::text(QString::fromUtf8(c.in), false), QString::fromUtf8(c.in)) << c.in;
    }
    // Nesting past the parser's limit falls back to the text patterns.
    const QString deep = QString(600, u'[') + QStringLiteral("\"token=abc\"") + QString(600, u']');
    EXPECT_EQ(McpRedaction::text(deep, true), QString(600, u'[') + QStringLiteral("\"token=[redacted]"));
}

TEST(McpRedaction, JsonTextKeepsItsMemberOrderAndAgreesWithTheTreeWalk)
{
    const char* docs[] = {
        R"({"z":1,"password":"p","a":{"token":true,"list":[{"pin":1.5},null,"Bearer x"]},"n":-0.25,"s":"line\n\"q\"\u0001é"})",
        R"({"big":12345678901234567890123,"apiKey":"k","keep":"v"})",
        R"([1e300,-9223372036854775808,18446744073709551615,{"card":"4111"}])",
        R"({"note":"token=abc&x=1","otp":false})",
    };
    for (const char* doc : docs) {
        const QString out = McpRedaction::text(QString::fromUtf8(doc), true);
        const JSONParseResult written = JSONValue::parseUtf8(out.toUtf8());
        ASSERT_TRUE(written) << doc << " gave " << out.toStdString();
        EXPECT_EQ(*written.value, McpRedaction::json(msg(doc))) << doc << " gave " << out.toStdString();
    }
    EXPECT_EQ(McpRedaction::text(QStringLiteral(R"({"z":"1","password":"p","a":"2"})"), true),
              QStringLiteral(R"({"z":"1","password":"[redacted]","a":"2"})"));
    EXPECT_EQ(McpRedaction::text(QStringLiteral(R"({"big":12345678901234567890123,"token":"x"})"), true),
              QStringLiteral(R"({"big":12345678901234567890123,"token":"[redacted]"})"));
}

TEST(McpRedaction, UrlsLoseSensitiveQueryValuesAndPasswords)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"https://x.test/a?token=abc&page=2", "https://x.test/a?token=%5Bredacted%5D&page=2"},
        {"https://x.test/a?page=2#token=abc", "https://x.test/a?page=2#token=abc"},
        {"https://x.test/a?access%5Ftoken=abc&flag&apiKey", "https://x.test/a?access%5Ftoken=%5Bredacted%5D&flag&apiKey=%5Bredacted%5D"},
        {"https://x.test/a", "https://x.test/a"},
        {"https://ann:hunter2@x.test/a?q=1", "https://ann:%5Bredacted%5D@x.test/a?q=1"},
        {"https://ann@x.test/", "https://ann@x.test/"},
        {"not a url at all?token=1", "not a url at all?token=1"},
        {"/relative?session=s1", "/relative?session=%5Bredacted%5D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(McpRedaction::url(QString::fromUtf8(c.in), true), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(McpRedaction::url(QString::fromUtf8(c.in), false), QString::fromUtf8(c.in)) << c.in;
    }
}

TEST(McpClip, CutsAt20000CharactersWithANoteOfTheRest)
{
    EXPECT_EQ(McpService::clip(QString(20000, u'a')), QString(20000, u'a'));
    EXPECT_EQ(McpService::clip(QString(20001, u'a')), QString(20000, u'a') + QStringLiteral("… [1 more characters]"));
    EXPECT_EQ(McpService::clip(QString(25000, u'a')), QString(20000, u'a') + QStringLiteral("… [5000 more characters]"));
    const QString million(1000000, u'x');
    EXPECT_EQ(McpService::clip(million), QString(20000, u'x') + QStringLiteral("… [980000 more characters]"));

    // Characters are what a reader sees: a family emoji is one, however many
    // code units it takes.
    const QString family = QStringLiteral("👨‍👩‍👧");
    QString text;
    for (int i = 0; i < 15000; ++i)
        text += family;
    const QString clipped = McpService::clip(text);
    EXPECT_EQ(clipped, text) << "15000 characters are kept whole";
    text += text;
    const QString cut = McpService::clip(text);
    EXPECT_TRUE(cut.startsWith(QString(text).left(20000 * family.size())));
    EXPECT_TRUE(cut.endsWith(QStringLiteral("… [10000 more characters]")));
}

TEST(McpClip, CountsClustersLikeTheBoundaryFinder)
{
    const QStringList pieces = {QStringLiteral("a"),  QStringLiteral("\r\n"), QStringLiteral("\r"),   QStringLiteral("\n"),
                                QStringLiteral("e\u0301"), QStringLiteral("\u0301"), QStringLiteral("🇩🇪"), QStringLiteral("👍🏽"),
                                QStringLiteral("한"), QStringLiteral("\u1100\u1161"), QStringLiteral("\u0600"), QStringLiteral("x")};
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int n = random.bounded(1, 40);
        for (int i = 0; i < n; ++i)
            text += pieces[random.bounded(int(pieces.size()))];
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype expected = 0;
        std::vector<qsizetype> ends;
        qsizetype at = 0;
        while ((at = finder.toNextBoundary()) > 0) {
            ++expected;
            ends.push_back(at);
        }
        ASSERT_EQ(McpText::characters(text), expected) << text.toStdString();
        const qsizetype keep = random.bounded(1, int(expected) + 1);
        qsizetype total = 0;
        const QString head = McpText::prefix(text, keep, &total);
        EXPECT_EQ(total, expected);
        EXPECT_EQ(head, text.left(ends[size_t(keep - 1)])) << text.toStdString() << " " << keep;
    }
}

} // namespace
