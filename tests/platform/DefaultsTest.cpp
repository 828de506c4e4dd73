/*
 * Checks the settings store: typed values kept by key, and the JSON file behind them. Most tests
 * write through one Defaults object and read through a new one on the same path, so what they see
 * has been on disk. The failure tests put something unusable at the path first and expect a
 * notice, while the object goes on working.
 */
#include "platform/Defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using mirelto::Defaults;

TEST(Defaults, TypedValuesReadBackOnlyAsTheirOwnType)
{
    Defaults d;
    d.setString("a.text", "hello");
    d.setNumber("a.number", 2.5);
    d.setBool("a.flag", true);
    // The length is given because the data starts with a NUL byte, which would otherwise end it at
    // once.
    d.setData("a.data", QByteArray("\x00\x01\xff", 3));

    EXPECT_EQ(d.string("a.text"), QString("hello"));
    EXPECT_EQ(d.number("a.number"), 2.5);
    EXPECT_EQ(d.boolean("a.flag"), true);
    EXPECT_EQ(d.data("a.data"), QByteArray("\x00\x01\xff", 3));

    // A value of another type is absent, never converted.
    EXPECT_FALSE(d.number("a.text"));
    EXPECT_FALSE(d.string("a.number"));
    EXPECT_FALSE(d.number("a.flag"));
    EXPECT_FALSE(d.boolean("a.number"));
    EXPECT_FALSE(d.string("missing"));

    d.remove("a.text");
    EXPECT_FALSE(d.contains("a.text"));
}

TEST(Defaults, FileRoundTripIsPrivateAndAtomic)
{
    QTemporaryDir dir;
    // The folder in this path does not exist yet; saving has to create it.
    const QString path = dir.filePath("MirelTo/defaults.json");
    {
        Defaults d(path);
        d.setString("appearance.language", "ru");
        d.setNumber("mcp.port", 9798);
        d.setBool("updates.autoCheck", false);
        // Quotes, a line break, a backslash and non-ASCII characters, in key and value, must
        // survive the escaping in the file.
        d.setString("odd \"key\"\n", "line\nbreak \\ \u00e9\u4e2d");
        d.setData("blob", QByteArray(300, '\x7f'));
    }
    struct stat st {};
    ASSERT_EQ(stat(path.toLocal8Bit().constData(), &st), 0);
    // The mask leaves the permission bits: the owner may read and write, group and others may do
    // nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(QDir(dir.filePath("MirelTo")).entryList(QDir::Files).size() == 1) << "no temporary left behind";

    Defaults again(path);
    EXPECT_EQ(again.string("appearance.language"), QString("ru"));
    EXPECT_EQ(again.number("mcp.port"), 9798.0);
    EXPECT_EQ(again.boolean("updates.autoCheck"), false);
    EXPECT_EQ(again.string("odd \"key\"\n"), QString("line\nbreak \\ \u00e9\u4e2d"));
    EXPECT_EQ(again.data("blob"), QByteArray(300, '\x7f'));
}

TEST(Defaults, SeesWhatAnotherProcessWroteAndKeepsItOnWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    Defaults app(path);
    app.setString("one", "1");

    Defaults bridge(path); // the --mcp bridge shares the file
    bridge.setString("two", "2");

    // This object was opened before the bridge wrote "two". Writing back only what it had loaded
    // would lose that key, so a write has to take in the file's current content.
    app.setString("three", "3");
    Defaults check(path);
    EXPECT_EQ(check.string("one"), QString("1"));
    EXPECT_EQ(check.string("two"), QString("2"));
    EXPECT_EQ(check.string("three"), QString("3"));
}

TEST(Defaults, UnreadableFileIsSetAsideNotOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ this is not json");
    }
    Defaults d(path);
    EXPECT_FALSE(d.notice().isEmpty());
    // The name given to the set-aside file has a varying end, hence the wildcard. Exactly one such
    // file must exist, with the old bytes unchanged.
    const QStringList aside = QDir(dir.path()).entryList({"defaults.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{ this is not json"));

    // With the bad file moved away, the path is free and saving works again.
    d.setBool("x", true);
    EXPECT_EQ(Defaults(path).boolean("x"), true);
}

TEST(Defaults, FailedWriteIsReported)
{
    QTemporaryDir dir;
    // A folder where the file should be makes every write fail.
    const QString path = dir.filePath("defaults.json");
    // This makes defaults.json itself a folder that is not empty, so a file cannot be renamed over
    // it.
    ASSERT_TRUE(QDir().mkpath(path + "/blocked"));
    Defaults d(path);
    d.setString("k", "v");
    EXPECT_FALSE(d.notice().isEmpty());
    EXPECT_EQ(d.string("k"), QString("v")) << "the value stays usable for this run";
}
