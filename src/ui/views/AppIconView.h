#pragma once

#include <QImage>
#include <QWidget>

namespace mirelto {

// The chosen application icon, cropped to its rounded square and shadowed;
// follows the app-icon setting.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(double size, bool shadow, QWidget* parent = nullptr);

    // The picture for an icon id, else the application's own icon (a null
    // image when the application has none).
    static QImage iconImage(const QString& id);
    // Draws `image` the way the view does into the square `rect`.
    static void paintIcon(QPainter& painter, const QRectF& rect, const QImage& image);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    bool shadow_;
};

} // namespace mirelto
