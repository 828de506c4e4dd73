#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>

namespace mirelto {

// A drop shadow cast by the widget's rounded-rectangle outline rather than by
// its pixels, so a nearly transparent glass surface still casts a full shadow.
// The shadow reaches beyond the widget without taking part in its layout.
class ShapeShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ShapeShadowEffect(QObject* parent = nullptr);

    void setShape(double radius, const QColor& color, double blur, QPointF offset);
    double radius() const { return radius_; }
    QColor color() const { return color_; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QImage shadowImage(QSize size, qreal dpr);

    double radius_ = 0;
    QColor color_;
    double blur_ = 0;
    QPointF offset_;
    QImage cache_;
    QSize cacheSize_;
    qreal cacheDpr_ = 0;
};

} // namespace mirelto
