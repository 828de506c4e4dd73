/*
 * Checks Base64Tool and URLCoding against other implementations: the coreutils programs base64 and
 * basenc, and Python's URL functions. The same samples go to both sides and the answers are
 * compared. Refusals, messages and the preview of binary data are compared with fixed texts
 * instead. In both classes output() gives the text to show with an error flag, while decode()
 * gives the bare value or none.
 */
#include "UtilityPeers.h"

#include "platform/HexBytes.h"
#include "platform/Crypto.h"
#include "utilities/Base64Tool.h"
#include "utilities/URLCoding.h"

#include <gtest/gtest.h>

using namespace mirelto;
using test::programOutput;
using test::pythonAnswers;

namespace {

const QString en = QStringLiteral("en");

// The lengths 0 to 6 cover each kind of padding twice or more. The bytes fb ff bf encode to
// "+/+/", which are the two characters that differ between the alphabets.
QList<QByteArray> sampleBytes()
{
    // The zero byte needs the constructor with a length, as a literal would end at it and give an
    // empty array.
    QList<QByteArray> out = {"", "f", "fo", "foo", "foob", "fooba", "foobar", "Hello, world!", "\xff\xfe\xfd",
                             "\xfb\xff\xbf", QByteArray(1, '\0'), "Привет, мир 🎉"};
    // 57 bytes encode to exactly 76 characters, one full line of base64's output, and 58 spill
    // over to a second. Random bytes differ from run to run, so the tests put the hex in the
    // trace.
    for (int n : {1, 2, 3, 57, 58, 200, 1000})
        out.append(Crypto::randomBytes(n));
    return out;
}

} // namespace

TEST(Base64Tool, EncodingMatchesCoreutilsInBothAlphabets)
{
    for (const QByteArray& bytes : sampleBytes()) {
        // The encoder takes text, not bytes. Bytes that are not UTF-8 become U+FFFD here, so the
        // peer program must get the bytes of that text and not the sample itself.
        const QString text = QString::fromUtf8(bytes);
        const QByteArray utf8 = text.toUtf8();
        SCOPED_TRACE(utf8.toHex().toStdString());
        const QString standard = QString::fromLatin1(programOutput("base64", {"-w0"}, utf8));
        QString urlSafe = QString::fromLatin1(programOutput("basenc", {"--base64url", "-w0"}, utf8));
        // basenc pads its output, while the tool writes the URL alphabet without padding.
        urlSafe.remove(u'=');
        EXPECT_EQ(Base64Tool::output(text, false, false, en), (UtilityResult{standard, false}));
        EXPECT_EQ(Base64Tool::output(text, false, true, en), (UtilityResult{urlSafe, false}));
    }
}

TEST(Base64Tool, LenientDecodingReadsWhatCoreutilsWrote)
{
    for (const QByteArray& bytes : sampleBytes()) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QByteArray standard = programOutput("base64", {"-w0"}, bytes);
        // base64 wraps at 76 columns by default.
        const QByteArray wrapped = "  " + programOutput("base64", {}, bytes) + "\r\n\t ";
        QByteArray urlSafe = programOutput("basenc", {"--base64url", "-w0"}, bytes);
        QByteArray unpadded = standard;
        // Padding can be left out: "f" is "Zg==" and must also be read from "Zg".
        unpadded.replace('=', "");
        for (const QByteArray& encoded : {standard, wrapped, urlSafe, unpadded}) {
            EXPECT_EQ(Base64Tool::decode(QString::fromLatin1(encoded), false), bytes) << encoded.constData();
            // The second argument must make no difference to any of the four spellings.
            EXPECT_EQ(Base64Tool::decode(QString::fromLatin1(encoded), true), bytes) << encoded.constData();
        }
    }
}

TEST(Base64Tool, RefusesWhatIsNotBase64)
{
    // Five characters leave one with only 6 bits, too few for a byte. The others have too much
    // padding, padding before the end, or characters outside both alphabets, such as full-width
    // letters.
    const char* const invalid[] = {"abcde", "QQ===", "Q===", "QQ=Q", "=QQQ", "QQ==QQ==", "a*bc", "QQ\xc3\xa9=",
                                   "ＱＱ=="};
    for (const char* text : invalid) {
        EXPECT_FALSE(Base64Tool::decode(QString::fromUtf8(text), false)) << text;
        EXPECT_EQ(Base64Tool::output(QString::fromUtf8(text), true, false, en),
                  (UtilityResult{"Not valid Base64", true}));
    }
    // Both alphabets in one text are read together.
    EXPECT_EQ(Base64Tool::decode(u"+/-_+w", false), QByteArray("\xfb\xff\xbf\xfb"));
    // Blank input is an empty result, not a failure.
    EXPECT_EQ(Base64Tool::decode(u" \n ", false), QByteArray());
    EXPECT_EQ(Base64Tool::output(QStringLiteral("   "), true, false, en), (UtilityResult{"", false}));
    EXPECT_EQ(Base64Tool::output(QString(), true, false, en), (UtilityResult{"", false}));
    EXPECT_EQ(Base64Tool::output(QStringLiteral("0L/RgNC40LLQtdGC"), true, false, QStringLiteral("ru")),
              (UtilityResult{"привет", false}));
    EXPECT_EQ(Base64Tool::output(QStringLiteral("abcde"), true, false, QStringLiteral("ru")),
              (UtilityResult{"Некорректный Base64", true}));
}

TEST(Base64Tool, BinaryShowsTheCountAndAtMost256BytesInHex)
{
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // 16 fixed bytes and 3000 random ones make the 3016 in the text. The first byte, 89, cannot
    // begin a UTF-8 character, so the data is binary whatever the random part holds.
    png += Crypto::randomBytes(3000);
    const UtilityResult shown = Base64Tool::output(QString::fromLatin1(png.toBase64()), true, false, en);
    EXPECT_FALSE(shown.error);
    const QString head = QStringLiteral("Binary data, 3016 bytes: ");
    ASSERT_TRUE(shown.text.startsWith(head)) << shown.text.left(80).toStdString();
    const QStringList pairs = shown.text.sliced(head.size()).split(u' ');
    // The count names the whole size, but only the first 256 bytes are listed.
    ASSERT_EQ(pairs.size(), 256);
    EXPECT_EQ(pairs.mid(0, 8).join(u' '), QStringLiteral("89 50 4e 47 0d 0a 1a 0a"));
    EXPECT_EQ(pairs, HexBytes::texts(png.first(256)));

    // Not text by the strict rules: overlong forms, surrogates, beyond U+10FFFF, cut sequences.
    for (const char* hex : {"c0af", "eda080", "f4908080", "e282", "ff", "80"}) {
        // These are far below the limit, so each byte is listed: e282 gives "Binary data, 2 bytes:
        // e2 82".
        const QByteArray bytes = QByteArray::fromHex(hex);
        EXPECT_EQ(Base64Tool::output(QString::fromLatin1(bytes.toBase64()), true, false, en).text,
                  QStringLiteral("Binary data, %1 bytes: ").arg(bytes.size()) + HexBytes::texts(bytes).join(u' '))
            << hex;
    }
    EXPECT_EQ(HexBytes::texts(QByteArray()), QStringList());
}

TEST(Base64Tool, FiftyMegabytesGiveAResultAndTheSmallPreview)
{
    // 36 MiB become 50,331,648 characters of Base64. The preview stays small: 256 pairs with
    // spaces between them take 767 characters.
    const QByteArray bytes = Crypto::randomBytes(36 * 1024 * 1024);
    const QString text = QString::fromLatin1(bytes.toBase64());
    const UtilityResult shown = Base64Tool::output(text, true, false, en);
    EXPECT_FALSE(shown.error);
    EXPECT_LT(shown.text.size(), 1000);
    QString broken = text;
    // One wrong character in the middle lies far behind the previewed bytes, so the whole input
    // has to be checked before anything is shown.
    broken[text.size() / 2] = u'*';
    EXPECT_TRUE(Base64Tool::output(broken, true, false, en).error);
}

TEST(URLCoding, EncodingMatchesPythonQuote)
{
    const QStringList texts = {"", "plain-._~AZaz09", "a b&c=d/e+f?g#h:i", "é ß 中文 🎉", "100%", "\t\n\r",
                               "https://h.test/p?q=1&r=a b"};
    JSONArray items;
    for (const QString& t : texts)
        items.push_back(t);
    // The texts go to Python in one call and the answers are matched by position, so both lists
    // must keep the same order.
    const JSONArray answers = pythonAnswers("url_encode", items);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(URLCoding::output(texts[qsizetype(i)], false, en), (UtilityResult{answers[i].toString(), false}))
            << texts[qsizetype(i)].toStdString();
    }
}

TEST(URLCoding, DecodingMatchesPythonUnquotePlusAndRefusesBrokenInput)
{
    // A plus is read as a space and hex digits may be in either case: "a+b%2Bc" gives "a b+c".
    const QStringList texts = {"a+b%2Bc", "%e2%82%AC%20x", "caf%C3%A9", "", "no-escapes", "%41%42+%2b", "中+文"};
    JSONArray items;
    for (const QString& t : texts)
        items.push_back(t);
    const JSONArray answers = pythonAnswers("url_decode", items);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(URLCoding::decode(texts[qsizetype(i)]), answers[i].toString()) << texts[qsizetype(i)].toStdString();

    // Python is not asked here, since it leaves a broken escape standing and replaces bytes that
    // are not UTF-8. The tool refuses both: "%zz" is no escape, while "%ff" is one whose byte is
    // no text.
    for (const char* broken : {"abc%", "%4", "%zz", "%g1", "%ff", "%C3", "%ED%A0%80", "%C0%AF", "a%2"}) {
        EXPECT_EQ(URLCoding::decode(QString::fromLatin1(broken)), std::nullopt) << broken;
        EXPECT_EQ(URLCoding::output(QString::fromLatin1(broken), true, QStringLiteral("ru")),
                  (UtilityResult{"Некорректное процентное кодирование", true}));
    }
}

TEST(URLCoding, QueryRowsFollowPythonUrlsplit)
{
    // Covers repeated names, escapes inside names, empty names and blanks around the address. In
    // "#a?b=1" the question mark belongs to the fragment, so it starts no query.
    const QStringList texts = {"https://h.test/p?a=1&a=2&b=&c#frag", "  https://h.test/?x=%2B+y&n%61me=v%C3%A9\n",
                               "/relative?only", "no query here", "https://h.test/#a?b=1", "?=v&&k==x",
                               "https://h.test/p?q=a b&r=ü", "mailto:x@h.test?subject=Hi%20there"};
    JSONArray items;
    for (const QString& t : texts)
        items.push_back(t);
    const JSONArray answers = pythonAnswers("query", items);
    for (size_t i = 0; i < items.size(); ++i) {
        KeyValueList expected;
        for (const JSONValue& row : answers[i].toArray())
            expected.append({row.at(0).toString(), row.at(1).toString()});
        EXPECT_EQ(URLCoding::queryItems(texts[qsizetype(i)]), expected) << texts[qsizetype(i)].toStdString();
    }
    const KeyValueList rows = URLCoding::queryItems(u"https://h.test/p?a=1&a=2&b=&c");
    ASSERT_EQ(rows.size(), 4);
    // A name without "=" still makes a row, with an empty value, and the repeated "a" keeps both
    // of its rows.
    EXPECT_EQ(rows[3], (std::pair<QString, QString>("c", "")));
}
