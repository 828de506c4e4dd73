/*
 * Loads pictures from the application's resources, a PNG first and an SVG drawn to size otherwise.
 * Results and failures are kept for the life of the process in two tables without a lock.
 */
#include "ui/BundledImages.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QSet>

namespace mirelto::BundledImages {

namespace {
QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> c;
    return c;
}
QSet<QString>& missing()
{
    static QSet<QString> m;
    return m;
}
int lookupCount = 0;
constexpr int svgSide = 512;

// Drawn artwork becomes a picture once, large enough for the window icon.
bool drawSvg(const QString& path, QImage& img)
{
    // Asked of a missing file, the renderer would warn.
    if (!QFile::exists(path))
        return false;
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return false;
    // The scaling keeps the proportions: artwork of 24 by 48 becomes 256 by 512.
    QSize size = renderer.defaultSize();
    size.scale(svgSide, svgSide, Qt::KeepAspectRatio);
    img = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing on it.
    img.fill(Qt::transparent);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return true;
}
} // namespace

std::optional<QImage> image(const QString& folder, const QString& name)
{
    const QString key = folder + QLatin1Char('/') + name;
    if (auto it = cache().constFind(key); it != cache().constEnd())
        return *it;
    if (missing().contains(key))
        return std::nullopt;
    ++lookupCount;
    // A slash in the name or ".." in the folder would point outside the folder's own pictures;
    // such a request is counted and remembered as missing without touching the resources.
    if (!name.contains(QLatin1Char('/')) && !folder.contains(QLatin1String(".."))) {
        QImage img;
        const QString base = QStringLiteral(":/ui/images/%1/%2").arg(folder, name);
        if (img.load(base + QStringLiteral(".png")) || drawSvg(base + QStringLiteral(".svg"), img)) {
            cache().insert(key, img);
            return img;
        }
    }
    missing().insert(key);
    return std::nullopt;
}

int lookups()
{
    return lookupCount;
}

} // namespace mirelto::BundledImages
