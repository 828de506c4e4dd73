/*
 * Turns a list of picture paths and sizes into plain-coloured PNG files, lists them in a .qrc
 * file, compiles that with Qt's rcc and registers the result.
 */
#include "support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>

namespace mirelto::test {

bool registerPictures(const QList<TestPicture>& pictures)
{
    // Registered resources read from the file for the life of the process.
    static QTemporaryDir dir;
    // Each call works in a folder of its own, 1, 2 and so on, so it does not overwrite a resource
    // file that is already registered.
    static int round = 0;
    const QString base = dir.filePath(QString::number(++round));
    QString qrc = QStringLiteral("<RCC><qresource prefix=\"/ui/images\">");
    for (const TestPicture& picture : pictures) {
        const QString path = base + u'/' + picture.path + QStringLiteral(".png");
        QDir().mkpath(QFileInfo(path).path());
        QImage img(picture.size, QImage::Format_ARGB32);
        img.fill(picture.path.contains(QLatin1String("light")) ? Qt::yellow : Qt::blue);
        img.save(path);
        qrc += QStringLiteral("<file alias=\"%1.png\">%2</file>").arg(picture.path, path);
    }
    qrc += QStringLiteral("</qresource></RCC>");
    // The folder exists only if the loop made it, so an empty list fails at open() and returns
    // false.
    QFile q(base + QStringLiteral("/pictures.qrc"));
    if (!q.open(QIODevice::WriteOnly))
        return false;
    q.write(qrc.toUtf8());
    q.close();
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    const QString out = base + QStringLiteral("/pictures.rcc");
    if (QProcess::execute(rcc, {QStringLiteral("--binary"), q.fileName(), QStringLiteral("-o"), out}) != 0)
        return false;
    return QResource::registerResource(out);
}

} // namespace mirelto::test
