#pragma once

#include <QWidget>

namespace mirelto {

namespace detail {
class SurfaceOverlay;
}

// A container that draws a surface behind its children and a rim over them,
// the way a background and an overlay frame a view. Children are laid out by
// the layout the caller sets.
class SurfaceFrame : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceFrame(QWidget* parent = nullptr);
    ~SurfaceFrame() override;

protected:
    virtual void paintSurface(QPainter& painter, const QRectF& rect) = 0;
    virtual void paintRim(QPainter& painter, const QRectF& rect) = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class detail::SurfaceOverlay;
    void keepOverlayOnTop();
    detail::SurfaceOverlay* overlay_ = nullptr;
};

} // namespace mirelto
