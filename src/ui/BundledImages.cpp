#include "ui/BundledImages.h"

#include <QHash>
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
} // namespace

std::optional<QImage> image(const QString& folder, const QString& name)
{
    const QString key = folder + QLatin1Char('/') + name;
    if (auto it = cache().constFind(key); it != cache().constEnd())
        return *it;
    if (missing().contains(key))
        return std::nullopt;
    ++lookupCount;
    QImage img;
    if (!name.contains(QLatin1Char('/')) && !folder.contains(QLatin1String(".."))
        && img.load(QStringLiteral(":/ui/images/%1/%2.png").arg(folder, name))) {
        cache().insert(key, img);
        return img;
    }
    missing().insert(key);
    return std::nullopt;
}

int lookups()
{
    return lookupCount;
}

} // namespace mirelto::BundledImages
