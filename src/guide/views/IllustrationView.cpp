#include "guide/views/IllustrationView.h"

#include "ui/AppearanceSettings.h"
#include "ui/BundledImages.h"
#include "ui/Theme.h"

#include <QPainter>

#include <cmath>

namespace mirelto {

IllustrationView::IllustrationView(const QString& name, double width, std::optional<QString> fallbackArt,
                                   QWidget* parent)
    : QWidget(parent), name_(name), width_(width), fallbackArt_(std::move(fallbackArt))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(name);
    setAccessibleDescription(QStringLiteral("illustration"));
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &IllustrationView::reload);
    reload();
}

QString IllustrationView::preferredFolder()
{
    const ThemePalette& p = Theme::settings().palette();
    if (!p.dark && AppearanceSettings::luminance(p.well) > 0.4)
        return QStringLiteral("Empty/light");
    return QStringLiteral("Empty/dark");
}

std::optional<QImage> IllustrationView::picture(const QString& name, QString* folder)
{
    const QString first = preferredFolder();
    if (first != QLatin1String("Empty/dark")) {
        if (auto img = BundledImages::image(first, name)) {
            if (folder)
                *folder = first;
            return img;
        }
    }
    if (auto img = BundledImages::image(QStringLiteral("Empty/dark"), name)) {
        if (folder)
            *folder = QStringLiteral("Empty/dark");
        return img;
    }
    if (folder)
        folder->clear();
    return std::nullopt;
}

void IllustrationView::reload()
{
    QString folder;
    const auto img = picture(name_, &folder);
    image_ = img ? *img : QImage();
    folder_ = folder;
    updateGeometry();
    update();
}

QSize IllustrationView::sizeHint() const
{
    if (image_.isNull())
        return {0, 0};
    const double h = image_.width() > 0 ? width_ * image_.height() / image_.width() : 0.8 * width_;
    return {int(std::lround(width_)), int(std::lround(h))};
}

void IllustrationView::paintEvent(QPaintEvent*)
{
    // Without a picture there is nothing to draw: the built-in vector art
    // that `fallbackArt` names belongs to the guides.
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize s = sizeHint();
    p.drawImage(QRectF(0, 0, s.width(), s.height()), image_);
}

} // namespace mirelto
