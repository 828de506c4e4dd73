#pragma once

#include "ui/views/PiecedPicture.h"

#include <QString>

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

    // Keeps the surface and the rim as pictures, drawn again only when the
    // size or the appearance changes, so that content that repaints often
    // (a live table) does not fill and stroke the whole frame each time.
    // Only for frames whose look depends on nothing else.
    void setCachedLook(bool on) { cachedLook_ = on; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class detail::SurfaceOverlay;
    void keepOverlayOnTop();
    // Draws the surface or the rim, from its picture when the look is cached.
    void paintLook(QPainter& painter, QWidget* on, bool rim);
    detail::SurfaceOverlay* overlay_ = nullptr;
    bool cachedLook_ = false;
    struct Picture {
        PiecedPicture pieces;
        QString key;
    };
    Picture surface_;
    Picture rim_;
};

} // namespace mirelto
