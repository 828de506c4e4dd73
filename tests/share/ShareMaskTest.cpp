#include "share/ShareMask.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace mirelto;

namespace {

const QString M = ShareMask::maskText();

QString S(const char* utf8)
{
    return QString::fromUtf8(utf8).replace(QStringLiteral("<M>"), M);
}

TEST(ShareMask, SensitiveNames)
{
    for (const char* name : {"Authorization", "X-Auth-Token", "X-Session-Id", "X-CSRF-Token", "Api_Key", "Cookie",
                             "set-cookie", "APIKEY"})
        EXPECT_TRUE(ShareMask::isSensitiveHeader(QString::fromUtf8(name))) << name;
    for (const char* name : {"Accept", "Content-Type", "X-Request-Id"})
        EXPECT_FALSE(ShareMask::isSensitiveHeader(QString::fromUtf8(name))) << name;
    for (const char* key : {"pin", "PIN", "session_id", "Refresh-Token", "client_secret", "private-key", "auth",
                            "userPassword", "otp", "Bearer_Value"})
        EXPECT_TRUE(ShareMask::isSensitiveKey(QString::fromUtf8(key))) << key;
    for (const char* key : {"page", "name", "keyword", "pincode", "author_name"})
        EXPECT_FALSE(ShareMask::isSensitiveKey(QString::fromUtf8(key))) << key;
}

TEST(ShareMask, HeaderValues)
{
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"Cookie", "a=1;b=2; c=3", "a=<M>; b=<M>; c=<M>"},
        {"cookie", " a = x ;; b=y=z", "a=<M>; b=<M>"},
        // A piece without a name is hidden whole.
        {"Cookie", "a=1; loosesecret", "a=<M>; <M>"},
        {"Cookie", "=bare", "=<M>"},
        {"Set-Cookie", "sid=abc; Path=/; HttpOnly", "sid=<M>; Path=/; HttpOnly"},
        {"set-cookie", "sid=abc; Path=/\n\nuid=x;Secure", "sid=<M>; Path=/\nuid=<M>;Secure"},
        {"Set-Cookie", ";;", ";;"},
        {"Authorization", "Bearer abc.def", "Bearer <M>"},
        {"Authorization", "Basic dXNlcjpwdw==", "Basic <M>"},
        {"Authorization", "abc123", "<M>"},
        {"Authorization", "Bearer2 abc", "<M>"},
        {"Authorization", "Authenticationx abc", "<M>"},
        {"Authorization", "Bearer ", "<M>"},
        {"X-Api-Key", "k-1234", "<M>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShareMask::header(QString::fromUtf8(c.name), QString::fromUtf8(c.value)), S(c.expected))
            << c.name << ": " << c.value;
}

TEST(ShareMask, Urls)
{
    const char* jwt = "eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl";
    struct Case {
        QString url;
        QString expected;
    };
    const Case cases[] = {
        {S("https://h.test/a?page=2&token=xyz&flag&&x=#frag"), S("https://h.test/a?page=2&token=<M>&flag&&x=#frag")},
        {S("https://h.test/a?Sig=1&Code=2&KEY=3&apple=4"), S("https://h.test/a?Sig=<M>&Code=<M>&KEY=<M>&apple=4")},
        {S("https://h.test/a?access%5Ftoken=1&x%zz=2"), S("https://h.test/a?access%5Ftoken=<M>&x%zz=2")},
        {S("https://h.test/plain"), S("https://h.test/plain")},
        // Tokens that the Part's form let through.
        {S("https://h.test/v/") + jwt + "/x", S("https://h.test/v/<M>/x")},
        {S("https://jane:hunter2@h.test/a"), S("https://jane:<M>@h.test/a")},
        {S("https://jane@h.test/a"), S("https://jane@h.test/a")},
        {S("https://h.test/cb#access_token=abc&state=1"), S("https://h.test/cb#access_token=<M>&state=1")},
        {S("https://h.test/#/route?code=9&tab=a"), S("https://h.test/#/route?code=<M>&tab=a")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShareMask::url(c.url), c.expected) << c.url.toStdString();
        EXPECT_EQ(ShareMask::url(c.expected), c.expected) << "masking twice " << c.expected.toStdString();
    }
}

TEST(ShareMask, Bodies)
{
    struct Case {
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        // Sorted, pretty, slashes escaped; numbers below a sensitive key are secrets too.
        {R"({"user":{"password":{"a":"x","n":7}},"page":3,"url":"a/b"})",
         "{\n  \"page\" : 3,\n  \"url\" : \"a\\/b\",\n  \"user\" : {\n    \"password\" : {\n      \"a\" : \"<M>\",\n"
         "      \"n\" : \"<M>\"\n    }\n  }\n}"},
        {R"({"pin":1234,"ok":true,"otp":null})", "{\n  \"ok\" : true,\n  \"otp\" : null,\n  \"pin\" : \"<M>\"\n}"},
        {R"(["see eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl now", 12345678901234567890])",
         "[\n  \"see <M> now\",\n  12345678901234567890\n]"},
        {R"({"b":1,"a":2})", "{\n  \"a\" : 2,\n  \"b\" : 1\n}"},
        {"user=jane&secret=s3&key=k", "user=jane&secret=<M>&key=k"},
        {"  a=1&password=2  \n", "a=1&password=<M>"},
        {"user=jane secret=s3", "user=jane secret=s3"},
        {"token eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl\n", "token <M>\n"},
        // JSON cut short: the value after a sensitive key, and everything in it.
        {R"({"name":"x","password":"hunter2","card":{"cvv":123,"note":"ok"},"auth":{"a":["s",1,true],"b":"c")",
         R"({"name":"x","password":"<M>","card":{"cvv":"<M>","note":"ok"},"auth":{"a":["<M>","<M>",true],"b":"<M>")"},
        {R"({"token": "abc)", R"({"token": "<M>")"},
        // Masking mends the parse here; the result takes the JSON road.
        {R"({"pin": 0123})", "{\n  \"pin\" : \"<M>\"\n}"},
    };
    for (const Case& c : cases) {
        const QString once = ShareMask::body(QString::fromUtf8(c.body));
        EXPECT_EQ(once, S(c.expected)) << c.body;
        EXPECT_EQ(ShareMask::body(once), once) << "masking twice " << c.body;
    }
}

TEST(ShareMask, JSONDeeperThanTheParserAllowsIsMaskedLeniently)
{
    const QString deep = QString(600, u'[') + QStringLiteral("{\"session\":\"s3cr3t\",\"b\":[42]}") + QString(600, u']');
    const QString once = ShareMask::body(deep);
    EXPECT_FALSE(once.contains(u"s3cr3t"));
    EXPECT_TRUE(once.contains(u"\"b\":[42]"));
    EXPECT_EQ(ShareMask::body(once), once);
}

} // namespace
