// The format, type and pattern validators of single JSON values.

#include "api/ApiValidator.h"

#include "platform/Base64.h"
#include "support/JSONText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// Builds one part of a token from JSON text, so the rows for the JWT validator can be put together
// from readable claims instead of fixed encoded strings.
QString jwtPart(const char* json) { return QString::fromLatin1(Base64::encodeUrl(json)); }

// Joining the raw values and the titles into one string each makes the order part of the test: a
// case that is added, renamed or moved fails here. The raw values must also survive the trip
// through fromRaw, because that is how a validator is found again from its stored text.
TEST(ApiValidator, CasesAreInOrderWithTheirTitles)
{
    const std::vector<ApiValidator> all = allCases<ApiValidator>();
    ASSERT_EQ(all.size(), 18u);
    QStringList raw, titles;
    for (ApiValidator v : all) {
        raw << rawValue(v);
        titles << apiValidatorTitle(v);
        EXPECT_EQ(fromRaw<ApiValidator>(rawValue(v)), v);
    }
    EXPECT_EQ(raw.join(','), "email,uuid,url,phone,isoDate,jwt,ip,card,strongPassword,notEmpty,string,number,"
                             "integer,boolean,array,object,null,regex");
    EXPECT_EQ(titles.join(','), "Email,UUID,URL,Phone (E.164),Date ISO 8601,JWT,IP address,Card number (Luhn),"
                                "Strong password,Not empty,Is a string,Is a number,Is an integer,Is a boolean,"
                                "Is an array,Is an object,null,Matches regex");
    // The lookup takes the raw value with its exact case. "Email" is the title, not the raw value
    // "email", and so finds nothing.
    EXPECT_EQ(fromRaw<ApiValidator>(u"Email"), std::nullopt);
}

// A null pointer stands for a value that was not found, which differs from a JSON null that is
// there. The first fails with every validator, even with the null one, and the second passes the
// null validator but counts as empty for notEmpty.
TEST(ApiValidator, MissingValuesFailEveryValidator)
{
    // The pattern ".*" would match any text, so when the regex validator fails here the cause is
    // the missing value and not the pattern.
    for (ApiValidator v : allCases<ApiValidator>())
        EXPECT_FALSE(apiValidatorCheck(v, nullptr, ".*")) << rawValue(v).toStdString();
    const JSONValue null(nullptr);
    EXPECT_TRUE(apiValidatorCheck(ApiValidator::null, &null));
    EXPECT_FALSE(apiValidatorCheck(ApiValidator::notEmpty, &null));
}

// Each row wraps its text in a JSON string and expects one verdict from one validator. Valid and
// invalid texts mostly differ in a single detail, so that a failing row points at the rule that
// moved. The end of the test feeds numbers to the same validators, which must refuse them whatever
// their digits say.
TEST(ApiValidator, FormatsOfStrings)
{
    const QString header = jwtPart(R"({"alg":"HS256"})");
    const QString claims = jwtPart(R"({"sub":"1"})");
    // These lengths probe the limit of 254 characters for an address. The local part and "@" take
    // 65, and longDomain has 63 + 1 + 63 + 1 + 58 + 4 = 190. Its first 189 characters give 254 in
    // total and pass, still ending in ".co", while all 190 give 255 and fail.
    const QString local = QString(64, u'a');
    const QString longDomain = QString(63, u'b') + u'.' + QString(63, u'c') + u'.' + QString(58, u'd') + ".com";
    struct Case {
        ApiValidator validator;
        QString text;
        bool ok;
    };
    // Some rules are easy to miss in the rows. A phone number has 7 to 15 digits here and no
    // leading zero, and digits of other scripts pass after the first, whereas a date with
    // full-width digits fails. A date with a time needs seconds and a zone, and days are checked
    // against the calendar, so 29 February passes for 2024 but not for 2023. A token may have an
    // empty signature but not lack its second dot, and its claims must be a JSON object. Card 4000
    // 0000 0000 0002 passes because the doubled 4 gives 8, and 8 + 2 = 10 is divisible by ten.
    const std::vector<Case> cases = {
        {ApiValidator::email, "jane.doe+tag@mail.example.com", true},
        {ApiValidator::email, "a@b.co", true},
        {ApiValidator::email, "jane@localhost", false},
        {ApiValidator::email, "jane@-x.com", false},
        {ApiValidator::email, "jane@x-.com", false},
        {ApiValidator::email, " jane@x.com", false},
        {ApiValidator::email, "jäne@x.com", false},
        {ApiValidator::email, "jane@x.com\n", false},
        {ApiValidator::email, local + "@" + longDomain.left(254 - 65), true},
        {ApiValidator::email, local + "@" + longDomain.left(255 - 65), false},
        {ApiValidator::uuid, "123e4567-e89b-12d3-a456-426614174000", true},
        {ApiValidator::uuid, "123E4567-E89B-12D3-A456-426614174000", true},
        {ApiValidator::uuid, "{123e4567-e89b-12d3-a456-426614174000}", false},
        {ApiValidator::uuid, "123e4567e89b12d3a456426614174000", false},
        {ApiValidator::uuid, "123e4567-e89b-12d3-a456-42661417400g", false},
        {ApiValidator::url, "https://example.com/a?b=1", true},
        {ApiValidator::url, "HTTP://EXAMPLE.COM", true},
        {ApiValidator::url, "ftp://example.com", false},
        {ApiValidator::url, "http://", false},
        {ApiValidator::url, "http:///path", false},
        {ApiValidator::url, "https://exa mple.com", false},
        {ApiValidator::url, "example.com", false},
        {ApiValidator::phone, "+1234567", true},
        {ApiValidator::phone, "+123456789012345", true},
        {ApiValidator::phone, "+1234567890123456", false},
        {ApiValidator::phone, "+0123456", false},
        {ApiValidator::phone, "+1 234 5678", false},
        {ApiValidator::phone, "1234567", false},
        {ApiValidator::phone, QString::fromUtf8("+1٢٣٤٥٦٧"), true},
        {ApiValidator::isoDate, "2024-05-01", true},
        {ApiValidator::isoDate, "2024-05-01T12:30:00Z", true},
        {ApiValidator::isoDate, "2024-05-01T12:30:00.123Z", true},
        {ApiValidator::isoDate, "2024-05-01T12:30:00+02:00", true},
        {ApiValidator::isoDate, "2024-02-29", true},
        {ApiValidator::isoDate, "2023-02-29", false},
        {ApiValidator::isoDate, "2024-05-01 12:30:00Z", false},
        {ApiValidator::isoDate, "2024-05-01T12:30Z", false},
        {ApiValidator::isoDate, "2024-05-01T12:30:00", false},
        {ApiValidator::isoDate, "2024-05-01T24:00:00Z", false},
        {ApiValidator::isoDate, "2024-05-01T12:30:00.Z", false},
        {ApiValidator::isoDate, "2024-13-01", false},
        {ApiValidator::isoDate, "24-05-01", false},
        {ApiValidator::isoDate, QString::fromUtf8("２０２４-05-01"), false},
        {ApiValidator::jwt, header + "." + claims + ".sig", true},
        {ApiValidator::jwt, header + "." + claims + ".", true},
        {ApiValidator::jwt, header + "." + claims, false},
        {ApiValidator::jwt, header + "." + jwtPart("[1]") + ".", false},
        {ApiValidator::jwt, header + "." + claims + "x.", false},
        {ApiValidator::jwt, header + "=." + claims + ".", false},
        {ApiValidator::jwt, "..", false},
        {ApiValidator::ip, "0.0.0.0", true},
        {ApiValidator::ip, "255.255.255.255", true},
        {ApiValidator::ip, "::1", true},
        {ApiValidator::ip, "2001:db8::8a2e:370:7334", true},
        {ApiValidator::ip, "::ffff:1.2.3.4", true},
        {ApiValidator::ip, "256.1.1.1", false},
        {ApiValidator::ip, "01.2.3.4", false},
        {ApiValidator::ip, "+1.2.3.4", false},
        {ApiValidator::ip, "1.2.3", false},
        {ApiValidator::ip, "1.2.3.4.", false},
        {ApiValidator::ip, "", false},
        {ApiValidator::ip, "fe80::1%en0", false},
        {ApiValidator::ip, "abc", false},
        {ApiValidator::card, "4000 0000 0000 0002", true},
        {ApiValidator::card, "4000-0000-0000-0002", true},
        {ApiValidator::card, "4000000000000003", false},
        {ApiValidator::card, "4000a000000000002", false},
        {ApiValidator::strongPassword, "k7#Qm2$vR9!x", true},
        {ApiValidator::strongPassword, "k7#Qm2$vR9!", false},
        {ApiValidator::strongPassword, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {ApiValidator::strongPassword, "Password1234567!", false},
    };
    for (const Case& c : cases) {
        // The text becomes a string value directly, without JSON parsing, so line feeds and other
        // special characters in the rows reach the validator unescaped.
        const JSONValue value(c.text);
        EXPECT_EQ(apiValidatorCheck(c.validator, &value), c.ok) << rawValue(c.validator).toStdString() << " "
                                                                 << c.text.toStdString();
    }
    // The format validators take strings only.
    const JSONValue five(5);
    // As text these digits pass the card check, and the number lies below 2^53, so a double holds
    // it exactly. The refusal can therefore come only from the value being a number.
    const JSONValue card(4000000000000002.0);
    for (ApiValidator v : {ApiValidator::email, ApiValidator::uuid, ApiValidator::url, ApiValidator::phone,
                           ApiValidator::isoDate, ApiValidator::jwt, ApiValidator::ip, ApiValidator::card,
                           ApiValidator::strongPassword}) {
        EXPECT_FALSE(apiValidatorCheck(v, &five)) << rawValue(v).toStdString();
        EXPECT_FALSE(apiValidatorCheck(v, &card)) << rawValue(v).toStdString();
    }
}

// Here the values are written as JSON text, because the type is what matters: 2 and "2" must get
// different answers. The pattern is handed to every validator, though it is left empty in the rows
// that do not test regex.
TEST(ApiValidator, TypesEmptinessAndPatterns)
{
    struct Case {
        ApiValidator validator;
        const char* value;
        const char* pattern;
        bool ok;
    };
    // For notEmpty, blanks and tabs count as nothing but a line feed counts as content, and 0 and
    // false are not empty. An integer is judged by its value, so 2.0 passes and 2.5 does not. A
    // pattern sees numbers and booleans as text, with 1e21 read as "1e+21", but arrays, objects
    // and null fail even with ".*". It may match anywhere unless anchored, "$" also matches before
    // a final line feed, and \d and \w cover Unicode. A pattern that does not compile is a
    // failure, while an empty one matches.
    const std::vector<Case> cases = {
        {ApiValidator::notEmpty, "\"   \"", "", false},
        {ApiValidator::notEmpty, "\"\\t \"", "", false},
        {ApiValidator::notEmpty, "\"\\n\"", "", true},
        {ApiValidator::notEmpty, "0", "", true},
        {ApiValidator::notEmpty, "false", "", true},
        {ApiValidator::notEmpty, "[]", "", false},
        {ApiValidator::notEmpty, "{}", "", false},
        {ApiValidator::notEmpty, "[null]", "", true},
        {ApiValidator::string, "\"\"", "", true},
        {ApiValidator::string, "1", "", false},
        {ApiValidator::number, "1.5", "", true},
        {ApiValidator::number, "\"1\"", "", false},
        {ApiValidator::integer, "2.0", "", true},
        {ApiValidator::integer, "-7", "", true},
        {ApiValidator::integer, "2.5", "", false},
        {ApiValidator::integer, "\"2\"", "", false},
        {ApiValidator::boolean, "false", "", true},
        {ApiValidator::boolean, "0", "", false},
        {ApiValidator::array, "[]", "", true},
        {ApiValidator::object, "{}", "", true},
        {ApiValidator::object, "[]", "", false},
        {ApiValidator::null, "null", "", true},
        {ApiValidator::null, "\"null\"", "", false},
        {ApiValidator::regex, "42", "^4", true},
        {ApiValidator::regex, "1.5", "^1\\.5$", true},
        {ApiValidator::regex, "1e21", "^1e\\+21$", true},
        {ApiValidator::regex, "true", "^t", true},
        {ApiValidator::regex, "[1]", ".*", false},
        {ApiValidator::regex, "{}", ".*", false},
        {ApiValidator::regex, "null", ".*", false},
        {ApiValidator::regex, "\"abc\"", "b", true},
        {ApiValidator::regex, "\"abc\"", "^b", false},
        {ApiValidator::regex, "\"ABC\"", "abc", false},
        {ApiValidator::regex, "\"abc\\n\"", "^abc$", true},
        {ApiValidator::regex, "\"١٢٣\"", "^\\d+$", true},
        {ApiValidator::regex, "\"Ünïcode\"", "^\\w+$", true},
        {ApiValidator::regex, "\"abc\"", "(", false},
        {ApiValidator::regex, "\"abc\"", "", true},
    };
    for (const Case& c : cases) {
        const JSONValue value = test::json(c.value);
        EXPECT_EQ(apiValidatorCheck(c.validator, &value, QString::fromUtf8(c.pattern)), c.ok)
            << rawValue(c.validator).toStdString() << " " << c.value << " " << c.pattern;
    }
}

// With nested repeats a backtracking engine can split a run of 50 letters in about 2^49 ways
// before it gives up at the final "b". The search has to be cut off, and a search that was cut off
// must count as no match. If that bound were lost, this test would hang rather than fail.
TEST(ApiValidator, CatastrophicPatternsEndAsNoMatch)
{
    const JSONValue subject(QString(50, u'a') + u'b');
    EXPECT_FALSE(apiValidatorCheck(ApiValidator::regex, &subject, "(a+)+$"));
    EXPECT_FALSE(apiValidatorCheck(ApiValidator::regex, &subject, "^(a|aa)+$"));
}

} // namespace
