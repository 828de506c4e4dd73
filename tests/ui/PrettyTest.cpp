#include "UiTestSupport.h"

#include "ui/ByteSize.h"
#include "ui/Exporter.h"
#include "ui/Pretty.h"

#include <QFile>
#include <QTemporaryDir>

using namespace mirelto;
using mirelto::test::UiFixture;

TEST(Pretty, JsonIsReindentedWithSortedKeysOrLeftAlone)
{
    EXPECT_EQ(Pretty::json("\n\n  {\"b\":1,\"a\":[true,null,\"x\"]}  \n"),
              "{\n  \"a\" : [\n    true,\n    null,\n    \"x\"\n  ],\n  \"b\" : 1\n}");
    EXPECT_EQ(Pretty::json("[{\"z\":{\"y\":2,\"x\":1}}]"),
              "[\n  {\n    \"z\" : {\n      \"x\" : 1,\n      \"y\" : 2\n    }\n  }\n]");
    for (const char* unchanged : {"", "  \"text\"  ", "42", " true", "{", "{\"a\":1} extra", "[1,]", "{'a':1}",
                                  "  plain words \n", "[1] [2]"})
        EXPECT_EQ(Pretty::json(unchanged), QString(unchanged)) << unchanged;
}

TEST(Pretty, ByteCounts)
{
    struct Case {
        qint64 count;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{0, "0 B"},
                                           {1023, "1023 B"},
                                           {1024, "1.0 KB"},
                                           {1536, "1.5 KB"},
                                           {1048575, "1024.0 KB"},
                                           {1048576, "1.0 MB"},
                                           {5LL * 1024 * 1024 * 1024, "5120.0 MB"},
                                           {-5, "-5 B"}})
        EXPECT_EQ(Pretty::bytes(c.count), c.text) << c.count;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(Pretty::bytes(1536), "1.5 KB") << "the separator is a dot in every locale";
    QLocale::setDefault(QLocale::c());
}

TEST_F(UiFixture, ClockFormatsFollowTheSettings)
{
    const QDateTime t(QDate(2026, 3, 14), QTime(13, 5, 9, 42));
    const QDateTime midnight(QDate(2026, 3, 14), QTime(0, 0, 0));
    struct Case {
        bool hour12;
        bool ms;
        const char* pattern;
        const char* afternoon;
        const char* midnight;
    };
    for (const Case& c : std::vector<Case>{{false, true, "HH:mm:ss.SSS", "13:05:09.042", "00:00:00.000"},
                                           {false, false, "HH:mm:ss", "13:05:09", "00:00:00"},
                                           {true, false, "h:mm:ss a", "1:05:09 PM", "12:00:00 AM"},
                                           {true, true, "h:mm:ss.SSS a", "1:05:09.042 PM", "12:00:00.000 AM"}}) {
        settings->setHour12(c.hour12);
        const ClockFormatter& f = Pretty::formatter(c.ms);
        EXPECT_EQ(f.pattern(), c.pattern);
        EXPECT_EQ(f.format(t), c.afternoon);
        EXPECT_EQ(f.format(midnight), c.midnight);
        EXPECT_EQ(&Pretty::formatter(c.ms), &f) << "one formatter per pattern";
    }
    settings->setHour12(false);
    EXPECT_EQ(Pretty::formatter(false).formatMs(t.toMSecsSinceEpoch()), "13:05:09");
}

TEST(ByteSize, FileSizesInDecimalUnits)
{
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ByteSize::format(0), "0 bytes");
    EXPECT_EQ(ByteSize::format(1500000), "1.5 MB");
}

TEST(Exporter, WritesUtf8AtomicallyAndSaysWhyAWriteFailed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out/notes.txt");
    QString error;
    ASSERT_TRUE(Exporter::write(path, QString::fromUtf8("Grüße, 世界"), &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Gr\xc3\xbc\xc3\x9f" "e, \xe4\xb8\x96\xe7\x95\x8c"));
    f.close();

    // A folder in the way of the file: the write fails and says so.
    QDir(dir.path()).mkpath("out/taken.txt");
    error.clear();
    EXPECT_FALSE(Exporter::write(dir.filePath("out/taken.txt"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
