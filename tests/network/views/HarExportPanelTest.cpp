/*
 * Saves one captured request as a HAR file, with lambdas in place of the file chooser and of the
 * report to the user. The chooser returns the path to write, or an empty string for a cancel. Four
 * saves run in a row over one folder and one record of reports, and the later ones build on the
 * file and the count the earlier ones left.
 */
#include "localisation/L10n.h"
#include "network/HARExport.h"
#include "network/views/HARExportPanel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

struct Reported {
    QString message;
    bool failed = false;
    int count = 0;
};

NetEntry captured(const QString& body)
{
    NetEntry e;
    e.id = QStringLiteral("D:1");
    e.url = QStringLiteral("https://x.dev/a");
    e.started = QDateTime::fromMSecsSinceEpoch(1735689600000, Qt::UTC);
    e.responseBody = body;
    return e;
}

TEST(HARExportPanel, WritesWhereTheUserChoseAndSaysWhyWhenItCannot)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1735689600900, Qt::UTC);
    const std::vector<NetEntry> entries{captured(QStringLiteral("ok"))};
    Reported reported;
    auto report = [&](QWidget*, const QString& message, bool failed) {
        // The count carries on from the report before, so the checks below read a running total:
        // 0, 0, 1, then 2.
        reported = {message, failed, reported.count + 1};
    };

    QString suggested;
    const QString path = dir.filePath(QStringLiteral("out.har"));
    EXPECT_TRUE(HARExport::save(nullptr, entries, now,
                                [&](QWidget*, const QString& name) {
                                    suggested = name;
                                    return path;
                                },
                                report));
    // The name takes the whole seconds of the given time, cut and not rounded: 1735689600900 ms
    // gives 1735689600.
    EXPECT_EQ(suggested, QStringLiteral("mirelto-1735689600.har"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), HARExport::make(entries));
    EXPECT_EQ(reported.count, 0);

    // Cancelled: nothing written, nothing said.
    EXPECT_FALSE(HARExport::save(nullptr, entries, now, [](QWidget*, const QString&) { return QString(); }, report));
    EXPECT_EQ(reported.count, 0);

    // The first save left a regular file at this path, so nothing can be created beneath it.
    const QString blocked = path + QStringLiteral("/inside.har");
    EXPECT_FALSE(HARExport::save(nullptr, entries, now, [&](QWidget*, const QString&) { return blocked; }, report));
    EXPECT_EQ(reported.count, 1);
    EXPECT_TRUE(reported.failed);
    EXPECT_TRUE(reported.message.contains(blocked)) << reported.message.toStdString();

    // Written, but a text could not be carried over unchanged: the user hears of it.
    const std::vector<NetEntry> lossy{captured(QString(QChar(0xD83D)))};
    // A lone high surrogate has no UTF-8 form. The save still returns true, and only the report
    // tells of the loss.
    EXPECT_TRUE(HARExport::save(nullptr, lossy, now, [&](QWidget*, const QString&) { return path; }, report));
    EXPECT_EQ(reported.count, 2);
    EXPECT_FALSE(reported.failed);
    EXPECT_FALSE(reported.message.isEmpty());
}

} // namespace
