// Reading connection certificates. LLVMFuzzerTestOneInput serves a libFuzzer
// build (tests/account/fuzz); the test below drives the same entry with
// seeded mutations in every normal (sanitized) run.

#include "account/DeviceIdentity.h"
#include "platform/Base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace mirelto;

namespace {

// Checks that DeviceIdentity::parse reads well-formed certificates and turns down damaged ones.
// claimsText and certificate build the input by encoding JSON claims, and the first two tests run
// fixed tables of such texts through parse. fuzzOne turns raw bytes into text and parses it; the
// libFuzzer entry and the mutation test both go through it. It counts what was parsed in accepted,
// which the mutation test reads at its end. The pad flag of claimsText takes effect only in the
// URL form.
QString claimsText(const QByteArray& json, bool url = true, bool pad = false)
{
    return QString::fromLatin1(url ? Base64::encodeUrl(json, pad) : Base64::encode(json));
}

// pk is put between the quotes unescaped, so a quote or a backslash in it would change or break
// the JSON.
QString certificate(const QString& pk, qint64 expiresMs)
{
    const QByteArray claims = R"({"typ":"mxcert","pk":")" + pk.toLatin1() + R"(","exp":)"
        + QByteArray::number(expiresMs) + "}";
    return claimsText(claims) + ".c2ln";
}

int accepted = 0;

int fuzzOne(const uint8_t* data, size_t size)
{
    // Bytes that are not valid UTF-8 become replacement characters here, so any input yields some
    // text to parse.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto info = DeviceIdentity::parse(text)) {
        ++accepted;
        // Whatever is accepted carries a readable expiry.
        (void)info->expires.toMSecsSinceEpoch();
        (void)info->pk.size();
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzOne(data, size);
}

TEST(DeviceCertificate, ClaimsDecodeFromEveryBase64FormTheIssuerMayWrite)
{
    // "?>?>" and "~~~" put "+" and "/" into the standard form.
    const QByteArray json = R"({"exp":1700000000000,"pk":"AAEC","typ":"mxcert","z":"?>?>~~~ü"})";
    // If the text held neither "+" nor "/", this form would not exercise the two characters in
    // which the alphabets differ; the assertion below keeps the test data honest when the JSON is
    // edited.
    const QString standard = claimsText(json, false);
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
        // Stops the test on an empty result, since the lines below dereference it.
        ASSERT_TRUE(info) << text.toStdString();
        EXPECT_EQ(info->pk, QStringLiteral("AAEC"));
        // exp counts milliseconds: 1700000000000 is 1700000000 seconds after the epoch, which is
        // 22:13:20 UTC on 14 November 2023.
        EXPECT_EQ(info->expires, QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
    }
    // The extra 500 ms would vanish if the expiry were cut to whole seconds.
    EXPECT_EQ(DeviceIdentity::parse(certificate("k", 1'700'000'000'500))->expires.toMSecsSinceEpoch(),
              1'700'000'000'500);
}

TEST(DeviceCertificate, AnythingElseIsNoCertificate)
{
    // The objects spoil one claim each: a wrong, differently cased or missing typ, a pk or exp of
    // the wrong type, or one left out. The rest have no object at the root or lack the closing
    // brace.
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

    // These 33 bytes of JSON encode to 44 characters, eleven full groups of four, so the text is
    // complete without padding.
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
    // If this form did not parse, the refusals above would prove nothing about the damage done to
    // it.
    EXPECT_TRUE(DeviceIdentity::parse(valid)) << "the table's valid form parses";
}

TEST(DeviceCertificate, SeededMutationsNeverBreakTheReader)
{
    const std::vector<QByteArray> seeds = {
        certificate("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", 1'700'000'000'000).toUtf8(),
        claimsText(R"({"typ":"mxcert","pk":"k","exp":1e308,"n":[[[[{}]]]]})").toUtf8() + ".x.y",
        claimsText(R"({"typ":"mxcert","pk":"k","exp":-1e20})", false).toUtf8(),
        QByteArray("..") + claimsText(QByteArray(300, '[')).toUtf8(),
    };
    std::mt19937 rng(72);
    // Gives an index from 0 to n - 1, and 0 for an empty range, where the modulo would divide by
    // zero. The inserts pass size() + 1 so that the end is a possible position too.
    const auto at = [&](qsizetype n) { return n <= 0 ? 0 : qsizetype(rng() % quint32(n)); };
    for (const QByteArray& s : seeds)
        fuzzOne(reinterpret_cast<const uint8_t*>(s.constData()), size_t(s.size()));
    for (int i = 0; i < 20000; ++i) {
        QByteArray input = seeds[rng() % seeds.size()];
        // One to three edits are stacked on a copy of a seed; the seeds themselves stay unchanged.
        for (int r = 1 + at(3); r > 0; --r) {
            switch (rng() % 4) {
            // An empty input has no byte to overwrite: at(0) would give index 0, which is out of
            // range.
            case 0: if (!input.isEmpty()) input[at(input.size())] = char(rng()); break;
            case 1: input.insert(at(input.size() + 1), "-_.=+/"[at(6)]); break;
            case 2: if (!input.isEmpty()) input.remove(at(input.size()), 1 + at(4)); break;
            default: input.insert(at(input.size() + 1), input.mid(at(input.size()), 1 + at(8))); break;
            }
        }
        fuzzOne(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    }
    // Guards against a run in which nearly all inputs are refused early and the accepting path
    // goes untested.
    EXPECT_GT(accepted, 100) << "the mutations still reach accepted certificates";
}
