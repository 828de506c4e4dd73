/*
 * Builds JWT texts from plain JSON, decodes them and checks the parts, the dates read from the
 * claims and the failure texts. part() and token() do the base64url encoding, so the tables show
 * readable JSON. Decoding gives either JWTParts or a Failure, and each test checks or unwraps the
 * one it expects. One test decodes tokens signed by a Python peer and needs it at run time.
 */
#include "UtilityPeers.h"

#include "utilities/JSONTool.h"
#include "utilities/JWT.h"

#include "platform/Base64.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

QString part(const char* json)
{
    return QString::fromLatin1(Base64::encodeUrl(QByteArray(json)));
}

// The default signature is arbitrary text and decoding still succeeds with it: decode() splits and
// reads a token but does not verify it.
QString token(const char* header, const char* payload, const QString& signature = "sig")
{
    return part(header) + u'.' + part(payload) + u'.' + signature;
}

const char* const hs256 = R"({"alg":"HS256","typ":"JWT"})";

} // namespace

TEST(JWT, DecodesTheFormsAPastedTokenComesIn)
{
    const QString t = token(hs256, R"({"sub":"1","exp":1700000000})");
    const QString twoParts = part(hs256) + u'.' + part(R"({"a":1})");
    // An empty failure means the text must decode. "Bearer" matches in any letter case but needs a
    // space right after it; further blanks are skipped. Two or three parts are accepted, and one
    // or four are a partCount failure. The parts are then read in order, so a bad header is
    // reported even when the payload is bad too, and ".." fails on its empty header. The header
    // must be an object: 42 is refused.
    const struct {
        QString text;
        std::optional<JWT::Failure> failure;
    } rows[] = {
        {t, {}},
        {"Bearer " + t, {}},
        {"  bEaReR  \t" + t + " \n", {}},
        {"\n bearer " + t + "\r\n", {}},
        {"Bearer\t" + t, JWT::Failure::header}, // a tab is no prefix: "Bearer\t…" is read as the header
        {twoParts, {}},
        {twoParts + u'.', {}},
        {t + ".more", JWT::Failure::partCount},
        {"nodots", JWT::Failure::partCount},
        {"", JWT::Failure::partCount},
        {part("not json") + u'.' + part("[1]"), JWT::Failure::header},
        {part("not json") + u'.' + "%%%", JWT::Failure::header},
        {part("42") + u'.' + part("{}"), JWT::Failure::header},
        {part("{}") + u'.' + part("{\"a\":"), JWT::Failure::payload},
        {part("{}") + ".", JWT::Failure::payload},
        {part("{}") + ".*.", JWT::Failure::payload},
        {".." , JWT::Failure::header},
    };
    for (const auto& row : rows) {
        const auto result = JWT::decode(row.text);
        SCOPED_TRACE(row.text.toStdString());
        // get_if turns an unexpected success into nullopt, so the row is reported as a mismatch
        // instead of throwing.
        if (row.failure)
            EXPECT_EQ(std::get_if<JWT::Failure>(&result) ? std::optional(std::get<JWT::Failure>(result)) : std::nullopt,
                      row.failure);
        else
            EXPECT_TRUE(std::holds_alternative<JWTParts>(result));
    }
    const auto parts = std::get<JWTParts>(JWT::decode("Bearer " + t));
    EXPECT_EQ(parts.header, *JSONValue::parse(QString::fromLatin1(hs256)));
    EXPECT_EQ(parts.payload.value(u"sub"), JSONValue("1"));
}

TEST(JWT, InvalidUtf8IsReplacedBeforeTheJsonIsRead)
{
    // The byte 0xFF never occurs in valid UTF-8. It becomes U+FFFD and the token still decodes,
    // where a strict reader would reject the header.
    const QString t = QString::fromLatin1(Base64::encodeUrl(QByteArray("{\"n\":\"a\xff\"}"))) + u'.' + part("{}");
    const auto parts = std::get<JWTParts>(JWT::decode(t));
    EXPECT_EQ(parts.header.value(u"n"), JSONValue(QStringLiteral("a\uFFFD")));
}

TEST(JWT, ClaimsAreDatesOnlyWhenTheyAreNumbers)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // A token is still valid in the very second of its exp and expired one second later. Numbers
    // in strings, null, true and arrays count as absent claims, so "1800000000" gives noExpiry.
    // The same goes for 1e300, far beyond any date, and for an exp inside an array payload. An nbf
    // of 0 is a real date, not a missing one.
    const struct {
        const char* payload;
        JWTParts::State state;
        bool issued;
        bool notBefore;
    } rows[] = {
        {R"({"exp":1699999999})", JWTParts::State::expired, false, false},
        {R"({"exp":1700000000})", JWTParts::State::valid, false, false},
        {R"({"exp":1700000000.5,"iat":1.5e9,"nbf":0})", JWTParts::State::valid, true, true},
        {R"({"exp":"1800000000"})", JWTParts::State::noExpiry, false, false},
        {R"({"exp":null,"iat":true,"nbf":[1]})", JWTParts::State::noExpiry, false, false},
        {R"({"iat":1600000000,"nbf":1600000001})", JWTParts::State::noExpiry, true, true},
        {R"([{"exp":1}])", JWTParts::State::noExpiry, false, false},
        {R"({"exp":1e300,"iat":-1e300})", JWTParts::State::noExpiry, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.payload);
        const auto parts = std::get<JWTParts>(JWT::decode(token(hs256, row.payload)));
        EXPECT_EQ(parts.state(now), row.state);
        EXPECT_EQ(parts.issued().has_value(), row.issued);
        EXPECT_EQ(parts.notBefore().has_value(), row.notBefore);
    }
    // Fractions of a second are kept down to the millisecond: 1700000000.25 seconds become
    // 1700000000250 ms.
    const auto parts = std::get<JWTParts>(JWT::decode(token(hs256, R"({"exp":1700000000.25})")));
    EXPECT_EQ(parts.expires()->toMSecsSinceEpoch(), 1700000000250);
}

TEST(JWT, TokensSignedByPyJwtDecodeToWhatWasSigned)
{
    // The payloads hold what could be altered on the way: a slash, text outside ASCII, an emoji
    // and a fractional time. The second item also has an empty key and an extra header.
    const JSONArray items = {
        JSONValue::object({{"payload", JSONValue::object({{"sub", "42"}, {"exp", 2000000000}, {"url", "https://h.test/a"}})},
                           {"key", "secret"}}),
        JSONValue::object({{"payload", JSONValue::object({{"name", "Ёлка 🎄"}, {"iat", 1600000000.5}})},
                           {"key", ""},
                           {"headers", JSONValue::object({{"kid", "k/1"}})}}),
    };
    const JSONArray tokens = test::pythonAnswers("jwt", items);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(tokens[i].toString().toStdString());
        const auto result = JWT::decode(QStringLiteral("Bearer ") + tokens[i].toString());
        // Fatal, because std::get in the next line would throw on a failure.
        ASSERT_TRUE(std::holds_alternative<JWTParts>(result));
        const auto& parts = std::get<JWTParts>(result);
        // Compares with the value that was sent for signing, so escapes used inside the token do
        // not matter.
        EXPECT_EQ(parts.payload, items[i].value(u"payload"));
        EXPECT_EQ(parts.header.value(u"alg"), JSONValue("HS256"));
    }
    // Slashes come out escaped in the pretty text the output boxes show.
    const auto first = std::get<JWTParts>(JWT::decode(tokens[0].toString()));
    EXPECT_TRUE(JSONTool::pretty(first.payload).contains(QStringLiteral(R"("url" : "https:\/\/h.test\/a")")));
}

TEST(JWT, FailureTextsInEnglishAndRussian)
{
    // Each failure has its own text, and the language is passed with each call.
    EXPECT_EQ(JWT::message(JWT::Failure::partCount, "en"), QStringLiteral("A JWT has three parts separated by dots."));
    EXPECT_EQ(JWT::message(JWT::Failure::header, "ru"),
              QStringLiteral("Заголовок не является корректным JSON в base64url."));
    EXPECT_EQ(JWT::message(JWT::Failure::payload, "en"), QStringLiteral("The payload is not valid base64url JSON."));
}
