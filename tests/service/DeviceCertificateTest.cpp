// Reading connection certificates.

#include "service/DeviceIdentity.h"
#include "platform/Base64.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// Padding is a choice for the URL form only; with url false, pad has no effect.
QString claimsText(const QByteArray& json, bool url = true, bool pad = false)
{
    return QString::fromLatin1(url ? Base64::encodeUrl(json, pad) : Base64::encode(json));
}

// The key goes into the JSON text unescaped, so pk must hold no quotes or backslashes.
QString certificate(const QString& pk, qint64 expiresMs)
{
    const QByteArray claims = R"({"typ":"mxcert","pk":")" + pk.toLatin1() + R"(","exp":)"
        + QByteArray::number(expiresMs) + "}";
    return claimsText(claims) + ".c2ln";
}

} // namespace

TEST(DeviceCertificate, ClaimsDecodeFromEveryBase64FormTheIssuerMayWrite)
{
    // "?>?>" and "~~~" put "+" and "/" into the standard form.
    const QByteArray json = R"({"exp":1700000000000,"pk":"AAEC","typ":"mxcert","z":"?>?>~~~ü"})";
    const QString standard = claimsText(json, false);
    // Without both characters the standard form would equal padded base64url, and the two
    // alphabets would not be told apart.
    ASSERT_TRUE(standard.contains(u'+') && standard.contains(u'/')) << standard.toStdString();

    const QString forms[] = {
        claimsText(json) + ".sig",        // base64url without padding
        claimsText(json, true, true) + ".sig",
        standard + ".sig",
        "." + claimsText(json) + ".sig",  // the first non-empty piece holds the claims
        ".." + claimsText(json),
        claimsText(json),                 // no "." at all: the whole text
    };
    for (const QString& text : forms) {
        const auto info = DeviceIdentity::parse(text);
        ASSERT_TRUE(info) << text.toStdString();
        EXPECT_EQ(info->pk, QStringLiteral("AAEC"));
        // The claim counts milliseconds: 1700000000000 is 1,700,000,000 seconds after the epoch,
        // which is 22:13:20 UTC on 14 November 2023.
        EXPECT_EQ(info->expires, QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
    }
    // The odd 500 ms must survive, so the expiry is not rounded to whole seconds.
    EXPECT_EQ(DeviceIdentity::parse(certificate("k", 1'700'000'000'500))->expires.toMSecsSinceEpoch(),
              1'700'000'000'500);
}

TEST(DeviceCertificate, AnythingElseIsNoCertificate)
{
    // The type must match in letter case too, pk must be a JSON string and exp a JSON number, and
    // the root must be an object. The last row lacks its closing brace.
    const char* const refused[] = {
        R"({"typ":"jwt","pk":"k","exp":1})",
        R"({"typ":"MXCERT","pk":"k","exp":1})",
        R"({"pk":"k","exp":1})",
        R"({"typ":"mxcert","pk":42,"exp":1})",
        R"({"typ":"mxcert","exp":1})",
        R"({"typ":"mxcert","pk":"k","exp":"1700000000000"})",
        R"({"typ":"mxcert","pk":"k","exp":null})",
        R"({"typ":"mxcert","pk":"k"})",
        R"([{"typ":"mxcert","pk":"k","exp":1}])",
        R"("mxcert")",
        R"({"typ":"mxcert","pk":"k","exp":1)",
    };
    for (const char* json : refused)
        EXPECT_FALSE(DeviceIdentity::parse(claimsText(json) + ".sig")) << json;

    // An exp of 1 lies just after the epoch, so this certificate ran out long ago and still
    // parses: expiry is left to the caller.
    const QString valid = claimsText(R"({"typ":"mxcert","pk":"k","exp":1})");
    const QString texts[] = {
        "", ".", "...",
        valid.left(valid.size() - 1) + "!" + ".sig",       // not in the alphabet
        valid + "=====",                                     // padding beyond the last group
        "AAAAA.sig",                                          // a lone last character is never Base64
        valid.left(4) + " " + valid.mid(4),                   // white space is never skipped
        claimsText(QByteArray("\xff\xfe{}", 4)),              // not UTF-8
        valid.left(5) + QString::fromUtf8("é") + valid.mid(6), // outside ASCII
    };
    for (const QString& text : texts)
        EXPECT_FALSE(DeviceIdentity::parse(text)) << text.toStdString();
    // This is the control for the table: it shows that the altered rows fail through their
    // alteration and not through the text they were built from.
    EXPECT_TRUE(DeviceIdentity::parse(valid)) << "the table's valid form parses";
}
