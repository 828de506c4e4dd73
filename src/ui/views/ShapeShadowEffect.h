#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>

namespace mirelto {

// A drop shadow cast by the widget's rounded-rectangle outline rather than by
// its pixels, so a nearly transparent glass surface still casts a full shadow.
// The shadow reaches beyond the widget without taking part in its layout.
// The effect's parent is the widget it is set on. Inside a widget that has an
// effect itself, it stands aside: Qt cannot paint one widget effect inside
// another (the inner one would open a second painter on the same device), so
// the inner surface is drawn plainly, without its shadow.
class ShapeShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ShapeShadowEffect(QObject* parent = nullptr);

    // `knockout` leaves the shape's own area free of shadow, so a
    // translucent surface over it shows exactly its own fill.
    void setShape(double radius, const QColor& color, double blur, QPointF offset, bool knockout = false);
    double radius() const { return radius_; }
    QColor color() const { return color_; }

    QRectF boundingRectFor(const QRectF& rect) const override;

    // The shadow of an image's own pixels: its alpha blurred by `blur` and
    // filled with `color`, grown by `margin()` on every side.
    static QImage blurredAlpha(const QImage& source, double blur, const QColor& color);
    static int margin(double blur);
    // The shadow of a rounded rectangle of `size`, opaque in `color`'s hue
    // (its alpha is the caller's to apply), grown by `margin()` on every
    // side; `knockout` clears the area the shape covers once moved by `offset`.
    static QImage shapeShadow(QSize size, qreal dpr, double radius, const QColor& color, double blur, QPointF offset,
                              bool knockout);

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage shadowImage(QSize size, qreal dpr);
    // Whether a widget around the source has an effect of its own.
    bool insideEffect() const;

    double radius_ = 0;
    QColor color_;
    double blur_ = 0;
    QPointF offset_;
    bool knockout_ = false;
    QImage cache_;
    QSize cacheSize_;
    qreal cacheDpr_ = 0;
};

} // namespace mirelto
