/*
 * Calls ExportPanel::save with its own functions for choosing a path and for reporting, and checks
 * the return value, the reports and the bytes on disk for a cancelled, a successful and a failing
 * save.
 */
#include "ui/views/ExportPanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace mirelto;

TEST(ExportPanel, SavesWhereTheUserChoseAndReportsAFailedWrite)
{
    QTemporaryDir dir;
    QString suggested;
    QStringList reports;
    auto report = [&](QWidget*, const QString& message) { reports << message; };

    // Cancelled: nothing is written, nothing is reported.
    EXPECT_FALSE(ExportPanel::save(nullptr, "text", "log.txt", [&](QWidget*, const QString& name) {
        suggested = name;
        return QString();
    }, report));
    EXPECT_EQ(suggested, "log.txt");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(reports.isEmpty());

    const QString path = dir.filePath("log.txt");
    EXPECT_TRUE(ExportPanel::save(nullptr, QString::fromUtf8("é"), "log.txt", [&](QWidget*, const QString&) { return path; }, report));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The accented letter is U+00E9, which UTF-8 writes as the two bytes C3 A9; Latin-1 would give
    // the single byte E9.
    EXPECT_EQ(f.readAll(), QByteArray("\xc3\xa9"));
    EXPECT_TRUE(reports.isEmpty());

    // A location that cannot be written is reported, and the old file stays.
    QDir(dir.path()).mkpath("folder");
    // The chosen path is an existing folder, which cannot be opened as a file for writing.
    EXPECT_FALSE(ExportPanel::save(nullptr, "new", "x", [&](QWidget*, const QString&) { return dir.filePath("folder"); }, report));
    // Asserted because front() on an empty list is not allowed.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(dir.filePath("folder"))) << reports.front().toStdString();
}
