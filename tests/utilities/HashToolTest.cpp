/*
 * Checks text digests, HMAC-SHA256 and random UUIDs against fixed vectors and independent tools.
 * The digest and HMAC tests send the same inputs to Python and, in part, to the openssl program,
 * then compare hex strings, so both must be available. The UUID tests check the shape, the
 * distinctness and the limits of a batch, as its values cannot be predicted.
 */
#include "UtilityPeers.h"

#include "utilities/HashTool.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace mirelto;

TEST(HashTool, PublishedVectorsOfAbc)
{
    // Rows are compared with names and order; the next test relies on that order when it picks
    // SHA-256 as row 2.
    const KeyValueList rows = HashTool::all("abc");
    const KeyValueList expected = {
        {"MD5", "900150983cd24fb0d6963f7d28e17f72"},
        {"SHA-1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SHA-256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SHA-512", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                    "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(HashTool::all("")[0].second, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(HashTool, DigestsAndHmacMatchPythonAndOpenssl)
{
    // Covers empty text, multi-byte UTF-8, both kinds of line ending and a text longer than one
    // hash block. Line endings must reach the hash unchanged.
    const QStringList texts = {"", "abc", "Привет, мир", "🎉 emoji\n", "line\r\nbreaks\n", QString(5000, u'x')};
    JSONArray items;
    for (const QString& t : texts)
        items.push_back(t);
    const JSONArray digests = test::pythonAnswers("digests", items);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].left(20).toStdString());
        const KeyValueList rows = HashTool::all(texts[i]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(rows[k].second, digests[size_t(i)].at(k).toString()) << rows[k].first.toStdString();
        // With -r the digest comes first on the line, followed by a space and the input's name, so
        // the part before the first space is the hex text.
        const QByteArray sha256 = test::programOutput("openssl", {"dgst", "-sha256", "-r"}, texts[i].toUtf8());
        EXPECT_EQ(rows[2].second, QString::fromLatin1(sha256.split(' ').first()));
    }
    // The 200-byte key is longer than the 64-byte block of SHA-256, so HMAC has to hash it first;
    // the empty key is padded with zeros.
    const QStringList keys = {"", "secret", "ключ", QString(200, u'k')};
    JSONArray pairs;
    for (const QString& t : texts)
        for (const QString& k : keys)
            pairs.push_back(JSONValue::array({t, k}));
    const JSONArray macs = test::pythonAnswers("hmac", pairs);
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(HashTool::hmacSHA256(pairs[i].at(0).toString(), pairs[i].at(1).toString()), macs[i].toString());
    // The text is the first argument of hmacSHA256 and the key the second; swapping them gives a
    // different code.
    const QByteArray openssl = test::programOutput("openssl", {"dgst", "-sha256", "-hmac", "secret", "-r"}, "abc");
    EXPECT_EQ(HashTool::hmacSHA256("abc", "secret"), QString::fromLatin1(openssl.split(' ').first()));
}

TEST(UUIDTool, TenThousandAreVersionFourVariantTenAndDistinct)
{
    QStringList all;
    // Twenty batches of 500. The size is a multiple of 1000 before every other batch, so upper and
    // lower case alternate.
    while (all.size() < 10000)
        all += UUIDTool::batch(500, all.size() % 1000 == 0, true);
    const QSet<QString> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), all.size());
    JSONArray items;
    for (const QString& u : all)
        items.push_back(u);
    const JSONArray checks = test::pythonAnswers("uuid", items);
    for (size_t i = 0; i < checks.size(); ++i) {
        ASSERT_EQ(checks[i], JSONValue::array({4, true, true})) << all[qsizetype(i)].toStdString();
    }
}

TEST(UUIDTool, CaseDashesAndCount)
{
    // The 4 is the version digit. The digit 8, 9, a or b carries the variant, whose top two bits
    // are 10.
    const QRegularExpression lowerDashed("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    // The same digits without dashes: 12 + 1 + 3 + 1 + 15 = 32, with the version at index 12 and
    // the variant at index 16.
    const QRegularExpression upperBare("^[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}$");
    for (const QString& u : UUIDTool::batch(5, false, true))
        EXPECT_TRUE(lowerDashed.match(u).hasMatch()) << u.toStdString();
    for (const QString& u : UUIDTool::batch(5, true, false))
        EXPECT_TRUE(upperBare.match(u).hasMatch()) << u.toStdString();
    // The count is clamped to 1 to 500: 0 and -7 give one UUID, 501 gives 500.
    EXPECT_EQ(UUIDTool::batch(0, false, true).size(), 1);
    EXPECT_EQ(UUIDTool::batch(-7, false, true).size(), 1);
    EXPECT_EQ(UUIDTool::batch(501, false, true).size(), 500);
    EXPECT_NE(UUIDTool::batch(1, false, true), UUIDTool::batch(1, false, true));
}
