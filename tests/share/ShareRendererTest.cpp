#include "share/ShareRenderer.h"

#include "support/AnsweringPanels.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

using namespace mirelto;

namespace {

unsigned mode(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

struct Renderer : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<test::AnsweringPanels> panels = std::make_shared<test::AnsweringPanels>();
    QImage image{QSize(40, 20), QImage::Format_RGB32};

    void SetUp() override
    {
        image.fill(QColor(7, 10, 16));
        FilePanels::setShared(panels);
    }
    void TearDown() override { FilePanels::setShared(nullptr); }
};

TEST_F(Renderer, CopyPutsThePngAndTheImageButNoText)
{
    ASSERT_TRUE(ShareRenderer::copy(image));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    EXPECT_FALSE(data->hasText());
    const QImage back = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixelColor(3, 3), QColor(7, 10, 16));
    EXPECT_FALSE(ShareRenderer::copy(QImage()));
}

TEST_F(Renderer, SaveOffersThePngNameAndWritesWhatWasChosen)
{
    panels->answer = dir.filePath(QStringLiteral("card.png"));
    const ShareRenderer::Outcome saved = ShareRenderer::save(image, QStringLiteral("mirelto-get-42-200.png"));
    EXPECT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(panels->asked.proposedName, u"mirelto-get-42-200.png");
    ASSERT_EQ(panels->asked.filters.size(), 1);
    EXPECT_TRUE(panels->asked.filters[0].contains(u"*.png"));
    EXPECT_EQ(QImage(panels->answer).size(), image.size());

    panels->answer.clear();
    const ShareRenderer::Outcome cancelled = ShareRenderer::save(image, QStringLiteral("x.png"));
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.error.isEmpty());

    // A path under a regular file cannot be written, even by root.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    panels->answer = dir.filePath(QStringLiteral("file/card.png"));
    const ShareRenderer::Outcome failed = ShareRenderer::save(image, QStringLiteral("x.png"));
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.cancelled);
    EXPECT_TRUE(failed.error.contains(panels->answer)) << failed.error.toStdString();
}

TEST_F(Renderer, ShareWritesAPrivateFileNamedOnTheClipboardAndRevealsItsFolder)
{
    const QString folder = dir.filePath(QString::fromLatin1(ShareRenderer::shareFolderName));
    const QString name = QStringLiteral("mirelto-get-42-\u2026.png");
    const ShareRenderer::Outcome out = ShareRenderer::share(image, name, folder);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(out.path, QDir(folder).filePath(name));
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(out.path), 0600u);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0], QUrl::fromLocalFile(out.path));
    EXPECT_EQ(panels->revealed, QStringList{folder});

    // Sharing again overwrites the file.
    QImage other = image;
    other.fill(Qt::white);
    ASSERT_TRUE(ShareRenderer::share(other, name, folder).ok);
    EXPECT_EQ(QImage(out.path).pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{name});

    // The default folder is the runtime folder's.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    EXPECT_EQ(ShareRenderer::shareFolder(), folder);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST_F(Renderer, ALinkedOrUnusableShareFolderGivesANoteAndWritesNothing)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString linked = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    ShareRenderer::Outcome out = ShareRenderer::share(image, QStringLiteral("a.png"), linked);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.error.contains(u"link")) << out.error.toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    // A file in the folder that is a link is not written through.
    const QString folder = dir.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(target, QDir(folder).filePath(QStringLiteral("a.png"))));
    out = ShareRenderer::share(image, QStringLiteral("a.png"), folder);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(QFileInfo::exists(target));

    // A regular file where the folder should be.
    const QString file = dir.filePath(QStringLiteral("plain"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    out = ShareRenderer::share(image, QStringLiteral("a.png"), file);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_TRUE(panels->revealed.isEmpty());
}

} // namespace
