/*
 * Checks the PostgreSQL message code and the SCRAM exchange on fixed bytes, with no server or
 * socket. The wire tests build frontend messages and compare them byte for byte, then feed backend
 * bodies, short and malformed ones included, to the parsers. The SCRAM tests walk one object
 * through its order of calls: clientFirst, clientFinal with the server's answer, then verifyFinal,
 * which relies on what clientFinal worked out.
 */
#include "db/PGSCRAM.h"
#include "db/PGWire.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace mirelto;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// An ErrorResponse body from (code, value) pairs.
QByteArray errorBody(std::initializer_list<std::pair<char, const char*>> fields)
{
    // Each field is a code byte, its text and a zero, and one more zero ends the list: {'M', "x"}
    // gives 4d 78 00 00.
    QByteArray body;
    for (const auto& [code, value] : fields)
        body.append(code).append(value).append('\0');
    return body.append('\0');
}

} // namespace

TEST(PGWire, TheReaderNeverFailsPastTheEnd)
{
    const QByteArray minusOne = hex("ffffffff");
    PGReader a(minusOne);
    EXPECT_EQ(a.int32(), -1);
    const QByteArray lowest = hex("8000");
    PGReader b(lowest);
    EXPECT_EQ(b.int16(), -32768);

    // Three bytes are too few for an int32, which then reads as 0 and uses up the rest, so the
    // reads after it find nothing.
    const QByteArray three = hex("010203");
    PGReader c(three);
    EXPECT_EQ(c.int32(), 0);
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.cstring(), QString());
    EXPECT_EQ(c.int16(), 0);
    EXPECT_TRUE(c.bytes(5).isEmpty());

    // The length is given because the text holds a zero byte, where a plain C string would end.
    const QByteArray text = QByteArray("ab\0cd\xff", 6);
    PGReader d(text);
    EXPECT_EQ(d.cstring(), QStringLiteral("ab"));
    EXPECT_EQ(d.bytes(0).size(), 0);
    // A zero or negative count must not move the reader, or the next cstring would not start at
    // "cd".
    EXPECT_EQ(d.bytes(-3).size(), 0);
    EXPECT_EQ(d.cstring(), QStringLiteral("cd\uFFFD")) << "no zero byte: the rest, repaired";
    EXPECT_TRUE(d.atEnd());

    const QByteArray rest = hex("0102");
    PGReader e(rest);
    EXPECT_EQ(e.bytes(5), hex("0102")) << "what is left";
}

TEST(PGWire, FrontendMessagesHaveTheirExactBytes)
{
    EXPECT_EQ(PGWire::sslRequest(), hex("0000000804d2162f"));
    // The length counts its own four bytes but not the type byte, so an empty message says 4 and
    // the two-byte "ab" below says 6.
    EXPECT_EQ(PGWire::terminate(), hex("5800000004"));
    EXPECT_EQ(PGWire::message(QLatin1Char('Q'), {}), hex("5100000004"));
    EXPECT_EQ(PGWire::message(QChar(u'é'), "ab"), hex("00000000066162")) << "a type outside ASCII is 0";
    EXPECT_EQ(PGWire::cstring(QStringLiteral("й")), QByteArray("\xd0\xb9\0", 3));

    const QByteArray both = PGWire::startup(QStringLiteral("alice"), QStringLiteral("shop"));
    // 72 is the size of the name and value pairs with their zeros. With 4 bytes of version and 4
    // of length that makes 80, the 0x50 checked below; a startup message has no type byte.
    const QByteArray body = QByteArray::fromHex("00030000") + QByteArray("user\0alice\0database\0shop\0application_name\0MirelTo\0"
                                                                         "client_encoding\0UTF8\0\0", 72);
    EXPECT_EQ(both.mid(4), body);
    EXPECT_EQ(both.left(4), hex("00000050"));
    EXPECT_TRUE(both.endsWith(QByteArray("UTF8\0\0", 6)));
    // Without a database the name is left out altogether, and the server then takes the user's
    // name for it.
    const QByteArray noDatabase = PGWire::startup(QStringLiteral("alice"), QString());
    EXPECT_FALSE(noDatabase.contains("database"));
    EXPECT_TRUE(noDatabase.contains(QByteArray("user\0alice\0application_name", 27)));

    // The password and user are hashed first, then that hash as hexadecimal text together with the
    // four salt bytes.
    EXPECT_EQ(PGWire::md5Password(QStringLiteral("user"), QStringLiteral("pencil"), hex("01020304")),
              QStringLiteral("md54376eb6913b38f9aaff38dc7cf19ca76"));
    // 0x1f is 31: 4 for the length, 14 for the mechanism and its zero, 4 for the size of the
    // response and 9 for the response. The type byte makes it 32.
    EXPECT_EQ(PGWire::saslInitial(QStringLiteral("SCRAM-SHA-256"), QStringLiteral("n,,n=,r=x")),
              QByteArray("p\0\0\0\x1f" "SCRAM-SHA-256\0\0\0\0\x09n,,n=,r=x", 32));
}

TEST(PGWire, ErrorTextsAndRowsReadAsTheServerMeantThem)
{
    // The text has a fixed order, whatever order the fields came in: severity, message, position,
    // code.
    EXPECT_EQ(PGWire::errorMessage(errorBody({{'S', "ERROR"}, {'M', "relation t does not exist"}, {'P', "15"}, {'C', "42P01"}})),
              QStringLiteral("ERROR: relation t does not exist\nPosition 15 [42P01]"));
    EXPECT_EQ(PGWire::errorMessage(hex("00")), QStringLiteral("Error"));
    // An empty message counts as a missing one and gets the same fallback word.
    EXPECT_EQ(PGWire::errorMessage(errorBody({{'M', ""}, {'C', "XX000"}})), QStringLiteral("Error [XX000]"));
    EXPECT_EQ(PGWire::errorMessage(errorBody({{'M', "first"}, {'D', "the detail"}, {'H', "a hint"}, {'M', "second"}, {'V', "ERROR"}})),
              QStringLiteral("second\nthe detail\na hint"))
        << "a repeated code keeps its last value; other fields are not shown";
    // The last value has no closing zero and runs to the end of the body.
    const auto fields = PGWire::errorFields(QByteArray("Mtext\0Cno end", 13));
    EXPECT_EQ(fields.value(QLatin1Char('C')), QStringLiteral("no end"));

    EXPECT_TRUE(PGWire::rowDescription(hex("0000")).empty());
    // ffff is a count of -1, which must give no columns rather than a huge loop.
    EXPECT_TRUE(PGWire::rowDescription(hex("ffff")).empty());
    // After its name a column has 18 bytes: table, column number, type, size, modifier and format.
    // The type here is 0x14, which is 20. The second column stops inside its name.
    const QByteArray described = hex("0002") + QByteArray("id\0", 3) + hex("00004001" "0001" "00000014" "0008" "ffffffff" "0000")
                               + QByteArray("na", 2);
    const std::vector<PGColumn> columns = PGWire::rowDescription(described);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0], (PGColumn {QStringLiteral("id"), 20}));
    EXPECT_EQ(columns[1], (PGColumn {QStringLiteral("na"), 0})) << "a short body gives names and zeros";

    // Four cells by their lengths: -1 for NULL, 0 for empty text, 2 bytes that are not UTF-8, and
    // 3 announced with only 2 present.
    const DBResultSet::Row row = PGWire::dataRow(hex("0004" "ffffffff" "00000000" "00000002ff00" "00000003") + "ab");
    ASSERT_EQ(row.size(), 4u);
    EXPECT_FALSE(row[0].has_value());
    // An optional without a value never equals a QString, so this also proves that empty text is
    // not taken for NULL.
    EXPECT_EQ(row[1], QString());
    EXPECT_EQ(row[2], QStringLiteral("\\xff00"));
    EXPECT_EQ(row[3], QStringLiteral("ab")) << "the bytes that are left";
    EXPECT_TRUE(PGWire::dataRow(hex("0000")).empty());
    EXPECT_EQ(PGWire::valueText("\xed\xa0\x80"), QStringLiteral("\\xeda080")) << "a surrogate is not UTF-8";
    EXPECT_EQ(PGWire::valueText("\xf0\x9f\x98\x80"), QStringLiteral("\U0001F600"));
}

TEST(PGSCRAM, RFC7677sExampleGivesItsProofAndSignature)
{
    PGSCRAM scram;
    scram.user = QStringLiteral("user");
    scram.password = QStringLiteral("pencil");
    scram.clientNonce = QStringLiteral("rOprNGfwEbeRWgbNEkqO");
    EXPECT_EQ(scram.clientFirst(), QStringLiteral("n,,n=user,r=rOprNGfwEbeRWgbNEkqO"));
    const auto final = scram.clientFinal(
        QStringLiteral("r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096"));
    ASSERT_TRUE(final.ok()) << final.error().message.toStdString();
    // "biws" is base64 for the "n,," header of the first message, and r repeats the whole nonce
    // from the server, not just the client's part.
    EXPECT_EQ(final.value(), QStringLiteral("c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,"
                                            "p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ="));
    EXPECT_TRUE(scram.verifyFinal(QStringLiteral("v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=")));
    // Only the first character of the signature differs from the accepted one.
    EXPECT_FALSE(scram.verifyFinal(QStringLiteral("v=7rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=")));
    EXPECT_FALSE(scram.verifyFinal(QStringLiteral("e=invalid-proof")));
    EXPECT_FALSE(scram.verifyFinal(QStringLiteral("v=not base64")));

    // User names escape "=" before ",".
    scram.user = QStringLiteral("a=b,c");
    // Escaping the comma first would spoil it, since the "=" of "=2C" would then become "=3D". The
    // bare form also lacks the "n,," header.
    EXPECT_EQ(scram.clientFirstBare(), QStringLiteral("n=a=3Db=2Cc,r=rOprNGfwEbeRWgbNEkqO"));
}

TEST(PGSCRAM, HiIsPBKDF2AndAttributesSplitAsThePeerWroteThem)
{
    EXPECT_EQ(PGSCRAM::hi("passwd", "salt", 1), hex("55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"));
    EXPECT_EQ(PGSCRAM::hi("Password", "NaCl", 80000),
              hex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"));
    // The callback asks for a stop on its fourth call, so hi has to keep asking while it counts.
    int asked = 0;
    EXPECT_FALSE(PGSCRAM::hi("p", "s", 1'000'000'000, [&asked] { return ++asked > 3; })) << "a stop ends a huge count";

    // Parts are cut at commas and then at their first "=", so "long" keeps "x=y". Parts without
    // "=" are dropped, and a repeated name keeps its last value.
    const auto attrs = PGSCRAM::attributes(QStringLiteral("r=abc,,s=QUJD==,noequals,=empty,long=x=y,r=again"));
    EXPECT_EQ(attrs.value(QStringLiteral("r")), QStringLiteral("again"));
    EXPECT_EQ(attrs.value(QStringLiteral("s")), QStringLiteral("QUJD==")) << "padding stays in the value";
    EXPECT_EQ(attrs.value(QString()), QStringLiteral("empty"));
    EXPECT_EQ(attrs.value(QStringLiteral("long")), QStringLiteral("x=y"));
    EXPECT_FALSE(attrs.contains(QStringLiteral("noequals")));

    const PGSCRAM made = PGSCRAM::make(QStringLiteral("pw"));
    // 24 base64 characters need no padding and hold no comma, which would cut the nonce in two
    // when the attributes are split. The user stays empty.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^n,,n=,r=[A-Za-z0-9+/]{24}$")).match(made.clientFirst()).hasMatch())
        << made.clientFirst().toStdString();
    EXPECT_NE(made.clientNonce, PGSCRAM::make(QStringLiteral("pw")).clientNonce);
}

TEST(PGSCRAM, AServerFirstMessageIsCheckedBeforeAnythingIsSalted)
{
    const QString unexpected = QStringLiteral("Unexpected SCRAM message from the server");
    struct Case {
        const char* serverFirst;
        bool accepted;
    };
    // The server's nonce must begin with ours in the same case, though it may add nothing to it.
    // The salt must be strict base64, so three characters or a space fail. The count must be a
    // whole number above zero that fits its type; a leading plus is let through.
    const Case cases[] = {
        {"r=NONCEsrv,s=QUJD,i=4096", true},
        {"r=NONCEsrv,s=QUJD,i=+4096", true},
        {"r=NONCE,s=QUJD,i=1", true},
        {"r=nonce,s=QUJD,i=4096", false},
        {"r=OTHERsrv,s=QUJD,i=4096", false},
        {"s=QUJD,i=4096", false},
        {"r=NONCEsrv,i=4096", false},
        {"r=NONCEsrv,s=QUJ,i=4096", false},
        {"r=NONCEsrv,s=QU JD,i=4096", false},
        {"r=NONCEsrv,s=QUJD,i=0", false},
        {"r=NONCEsrv,s=QUJD,i=-1", false},
        {"r=NONCEsrv,s=QUJD,i=12a", false},
        {"r=NONCEsrv,s=QUJD,i=", false},
        {"r=NONCEsrv,s=QUJD,i=99999999999999999999", false},
        {"r=NONCEsrv,s=QUJD", false},
    };
    for (const Case& c : cases) {
        PGSCRAM scram;
        scram.password = QStringLiteral("pw");
        scram.clientNonce = QStringLiteral("NONCE");
        const auto final = scram.clientFinal(QString::fromLatin1(c.serverFirst));
        EXPECT_EQ(final.ok(), c.accepted) << c.serverFirst;
        // error() is read only after a real failure; a wrongly accepted message was already
        // reported by the check before this.
        if (!c.accepted && !final.ok())
            EXPECT_EQ(final.error().message, unexpected) << c.serverFirst;
    }
}
