// The secret scrubber: what counts as a credential, where it is looked for,
// what the scrubbed copy keeps, and that kept findings travel unchanged.

#include "share/SecretScrubber.h"
#include "localisation/L10n.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln");

ApiPair pair(QString key, QString value, bool enabled = true)
{
    return ApiPair::make(std::move(key), std::move(value), enabled);
}

QStringList ids(const std::vector<ScrubFinding>& findings)
{
    QStringList out;
    for (const ScrubFinding& f : findings)
        out << f.id;
    return out;
}

class SecretScrubberTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }
};

} // namespace

TEST_F(SecretScrubberTest, ValuesAndNamesThatLookSecret)
{
    const struct {
        QString value;
        bool secret;
    } values[] = {
        {"Bearer abc", true},      {"  basic YWxhZGRpbjpvcGVu", true}, {"BEARER x", true},
        {"bearer", false},         {jwt, true},                       {"a.b.c", false},
        {"sk_live_4eC39HqLyjWDarjtT1zdp7dc", true},                    {"ghp_abcdefghijklmnopqrst", true},
        {"xoxb-123456789012-abc", true},                              {"AKIAIOSFODNN7EXAMPLE", true},
        {"AIzaSyA-abcdefghijklmnop", true},                            {"mxs_abcdefghijklmn", true},
        {"mxsabcdefghijklmn", true}, {"sk_short", false},             {"xsk_live_4eC39HqLyjWDarjtT1zdp7dc", false},
        {"sk_live_4eC39Hq LyjWDarjtT1z", false},                       {"{{token}}", false},
        {"{{a}} Bearer x", false}, {"", false},                       {" \t", false},
        {"application/json", false},
    };
    for (const auto& v : values)
        EXPECT_EQ(SecretScrubber::looksSecret(v.value), v.secret) << v.value.toStdString();

    EXPECT_TRUE(SecretScrubber::isReference(" {{token}}\t"));
    EXPECT_TRUE(SecretScrubber::isReference("{{}}"));
    EXPECT_FALSE(SecretScrubber::isReference("{{a}}{{b}}"));
    EXPECT_FALSE(SecretScrubber::isReference("x{{a}}"));

    for (const char* key : {"Authorization", "X-API-Key", "x-amz-security-token", "tokenCount", "user_password",
                            "RefreshHint", "MY_OTP", "Set-Cookie"})
        EXPECT_TRUE(SecretScrubber::isSecretName(key)) << key;
    for (const char* key : {"Accept", "page", "user", "auth", "X-Trace-Id"})
        EXPECT_FALSE(SecretScrubber::isSecretName(key)) << key;
}

TEST_F(SecretScrubberTest, RequestRowsAuthAndBody)
{
    ApiRequest r = ApiRequest::make("Login", "POST", "https://api.x.test/login?access_token=abc&page=2");
    r.setURL(r.url);
    r.headers = {pair("Authorization", "Bearer abc"), pair("Accept", "application/json"),
                 pair("X-Whatever", "sk_live_4eC39HqLyjWDarjtT1zdp7dc", false), pair("Cookie", "{{cookie}}")};
    r.form = {pair("otp", "123456"), ApiPair::make("upload", "/home/ann/id_rsa", true, true)};
    r.auth.kind = ApiAuthKind::basic;
    r.auth.username = "ann";
    r.auth.password = "hunter2";
    r.bodyKind = ApiBodyKind::json;
    r.body = R"({"user":"ann","password":"p1","nested":{"deep":{"password":"p2"}},"list":["Bearer x"],"url":"a/b"})";
    const ShareItem item(r);

    const SecretScrubber::Result out = SecretScrubber::scrub(item);
    EXPECT_EQ(ids(out.findings), (QStringList{"Login|Authorization", "Login|X-Whatever", "Login|access_token",
                                              "Login|otp", "Login|auth.password", "Login|body.password"}));
    EXPECT_EQ(out.findings[0], (ScrubFinding{"Login|Authorization", "Login", "Authorization"}));
    EXPECT_EQ(out.findings[4].what, u"Auth: password");
    EXPECT_EQ(out.findings[5].what, u"Body: password");
    const ApiRequest& s = *out.item.request();
    EXPECT_EQ(s.headers[0].value, u"");
    EXPECT_EQ(s.headers[1].value, u"application/json");
    EXPECT_EQ(s.headers[2].value, u"");
    EXPECT_FALSE(s.headers[2].enabled);
    EXPECT_EQ(s.headers[3].value, u"{{cookie}}");
    EXPECT_EQ(s.url, u"https://api.x.test/login?access_token=&page=2");
    EXPECT_EQ(s.form[0].value, u"");
    EXPECT_EQ(s.form[1].value, u"");
    EXPECT_EQ(s.auth.username, u"ann");
    EXPECT_EQ(s.auth.password, u"");
    EXPECT_EQ(s.body, "{\n  \"list\" : [\n    \"Bearer x\"\n  ],\n  \"nested\" : {\n    \"deep\" : {\n"
                      "      \"password\" : \"\"\n    }\n  },\n  \"password\" : \"\",\n  \"url\" : \"a\\/b\",\n"
                      "  \"user\" : \"ann\"\n}");
    EXPECT_EQ(s.id, r.id);
    EXPECT_EQ(s.headers[0].id, r.headers[0].id);

    // Kept findings arrive as they were; the list does not change.
    const SecretScrubber::Result kept =
        SecretScrubber::scrub(item, {"Login|Authorization", "Login|access_token", "Login|body.password",
                                     "Login|auth.password"});
    EXPECT_EQ(kept.findings, out.findings);
    const ApiRequest& k = *kept.item.request();
    EXPECT_EQ(k.headers[0].value, u"Bearer abc");
    EXPECT_EQ(k.url, r.url);
    EXPECT_EQ(k.auth.password, u"hunter2");
    EXPECT_EQ(k.body, r.body) << "nothing blanked: the body stays byte for byte";
    EXPECT_EQ(k.form[1].value, u"") << "file paths always go";

    // API-key auth is flagged by presence, under its own name.
    ApiRequest key = ApiRequest::make("K", "GET", "https://x.test");
    key.auth.kind = ApiAuthKind::apiKey;
    key.auth.keyName = "X-Key";
    key.auth.keyValue = "plain";
    key.bodyKind = ApiBodyKind::text;
    key.body = R"({"password":"p"})";
    const auto keyed = SecretScrubber::scrub(ShareItem(key));
    EXPECT_EQ(keyed.findings, (std::vector<ScrubFinding>{{"K|auth.X-Key", "K", "Auth: X-Key"}}));
    EXPECT_EQ(keyed.item.request()->body, key.body) << "only JSON bodies are read";
}

// Bodies that the text alone shows to hold nothing are left unread; escapes,
// blanks before a colon and secrets deep inside are still found.
TEST_F(SecretScrubberTest, BodiesAreBlankedWhateverTheirTextLooksLike)
{
    const struct {
        const char* body;
        const char* scrubbed;
    } cases[] = {
        {R"({ "user" : "ann", "n" : [1, "two"] })", R"({ "user" : "ann", "n" : [1, "two"] })"},
        {"{\"pass\\u0077ord\":\"p1\"}", "{\n  \"password\" : \"\"\n}"},
        {R"({"a":"x\"y","token" :"t"})", "{\n  \"a\" : \"x\\\"y\",\n  \"token\" : \"\"\n}"},
        {R"({"a":{"b":[{"c":"Bearer abc"}]}})", "{\n  \"a\" : {\n    \"b\" : [\n      {\n        \"c\" : \"\"\n      }\n    ]\n  }\n}"},
        {R"({"list":["Bearer x"], "u":"a/b"})", R"({"list":["Bearer x"], "u":"a/b"})"},
        {R"({"password":"p1")", R"({"password":"p1")"},
    };
    for (const auto& c : cases) {
        ApiRequest r = ApiRequest::make("B", "POST", "https://x.test");
        r.bodyKind = ApiBodyKind::json;
        r.body = QString::fromUtf8(c.body);
        EXPECT_EQ(SecretScrubber::scrub(ShareItem(r)).item.request()->body, QString::fromUtf8(c.scrubbed)) << c.body;
    }
}

TEST_F(SecretScrubberTest, CollectionsEnvironmentsAndRules)
{
    ApiCollection c = ApiCollection::make("Shop");
    ApiRequest a = ApiRequest::make("Same", "GET", "https://x.test");
    a.headers = {pair("X-API-Key", "k1")};
    ApiRequest b = ApiRequest::make("Same", "GET", "https://y.test");
    b.headers = {pair("X-API-Key", "k2")};
    c.requests = {a, b};
    c.variables = {pair("clientSecret", "s3"), pair("base", "https://x.test")};
    const auto scrubbed = SecretScrubber::scrub(ShareItem(c));
    EXPECT_EQ(ids(scrubbed.findings), (QStringList{"Same|X-API-Key", "Shop|clientSecret"}));
    EXPECT_EQ(scrubbed.item.collection()->requests[1].headers[0].value, u"");
    const auto kept = SecretScrubber::scrub(ShareItem(c), {"Same|X-API-Key"});
    EXPECT_EQ(kept.item.collection()->requests[0].headers[0].value, u"k1");
    EXPECT_EQ(kept.item.collection()->requests[1].headers[0].value, u"k2");
    EXPECT_EQ(kept.item.collection()->variables[0].value, u"");
    EXPECT_EQ(kept.item.collection()->variables[1].value, u"https://x.test");

    ApiEnvironment e = ApiEnvironment::make("Prod");
    e.variables = {pair("jwt", jwt), pair("host", "h")};
    EXPECT_EQ(ids(SecretScrubber::scrub(ShareItem(e)).findings), QStringList{"Prod|jwt"});

    NetRule rule = NetRule::make();
    rule.name = "Auth mock";
    rule.headers = "Authorization: Bearer abc\nAccept: application/json\n\nno colon here\nX-Token:\n"
                   "Cookie: {{c}}\n  X-Api-Key :\tk  ";
    NetRule plain = NetRule::make();
    plain.url = "/a";
    const auto rules = SecretScrubber::scrub(ShareItem::ofRules({rule, plain}));
    EXPECT_EQ(ids(rules.findings), (QStringList{"Auth mock|Authorization", "Auth mock|X-Api-Key"}));
    EXPECT_EQ(rules.item.rules()->at(0).headers,
              "Authorization: \nAccept: application/json\n\nno colon here\nX-Token:\nCookie: {{c}}\nX-Api-Key: ");
    EXPECT_EQ(rules.item.rules()->at(1), plain);
    EXPECT_EQ(SecretScrubber::scrub(ShareItem::ofRules({rule}), {"Auth mock|X-Api-Key"}).item.rules()->at(0).headers,
              "Authorization: \nAccept: application/json\n\nno colon here\nX-Token:\nCookie: {{c}}\n  X-Api-Key :\tk  ");

    // Nothing secret: an equal copy.
    ApiCollection clean = ApiCollection::make("Clean");
    clean.requests = {ApiRequest::make("R", "GET", "https://x.test/?page=1")};
    clean.requests[0].setURL(clean.requests[0].url);
    const auto none = SecretScrubber::scrub(ShareItem(clean));
    EXPECT_TRUE(none.findings.empty());
    EXPECT_EQ(none.item, ShareItem(clean));
}
