/*
 * Paints a surface behind its children and a rim in front of them. The frame's own paint event
 * draws the surface, and a transparent overlay child draws the rim through the same paintLook.
 * With a cached look, each of the two is rendered once into an image and redrawn from its pieces
 * until its key changes. The overlay has to match the frame's size and stay the topmost child, so
 * resizing, showing, layout requests and new children all put it back in place.
 */
#include "ui/views/SurfaceFrame.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <QChildEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace detail {

// A child widget is needed because children paint over whatever their parent draws. Mouse events
// pass through it to the content below.
class SurfaceOverlay : public QWidget {
public:
    explicit SurfaceOverlay(SurfaceFrame* frame) : QWidget(frame), frame_(frame)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        frame_->paintLook(p, this, true);
    }

private:
    SurfaceFrame* frame_;
};

} // namespace detail

SurfaceFrame::SurfaceFrame(QWidget* parent) : QWidget(parent)
{
    overlay_ = new detail::SurfaceOverlay(this);
}

SurfaceFrame::~SurfaceFrame() = default;

void SurfaceFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintLook(p, this, false);
}

void SurfaceFrame::paintLook(QPainter& painter, QWidget* on, bool rim)
{
    const QRectF area(on->rect());
    if (!cachedLook_) {
        if (rim)
            paintRim(painter, area);
        else
            paintSurface(painter, area);
        return;
    }
    const qreal dpr = on->devicePixelRatioF();
    // The key names what the picture depends on: size, pixel ratio and the revision of the theme
    // settings. A change in any of them renders it anew.
    const QString key = QString::number(on->width()) + u'x' + QString::number(on->height()) + u'@'
        + QString::number(dpr) + u'|' + Theme::settings().revision();
    Picture& picture = rim ? rim_ : surface_;
    if (picture.key != key) {
        // Drawn whole once, then kept in pieces: a frame's rim is clear but
        // for its edges, a card's surface alike across its middle.
        QImage whole(std::max(1, int(std::ceil(area.width() * dpr))), std::max(1, int(std::ceil(area.height() * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        // Set before painting, so the paint functions work in the same logical coordinates as on
        // the widget.
        whole.setDevicePixelRatio(dpr);
        whole.fill(Qt::transparent);
        QPainter draw(&whole);
        if (rim)
            paintRim(draw, area);
        else
            paintSurface(draw, area);
        // The painter must let go of the image before it is cut into pieces.
        draw.end();
        picture.pieces = PiecedPicture(whole);
        picture.key = key;
    }
    picture.pieces.draw(painter);
}

void SurfaceFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
    overlay_->raise();
}

void SurfaceFrame::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // The event arrives while the child may still be under construction, so raising waits for the
    // event loop. The overlay's own arrival needs no raising.
    if (event->added() && overlay_ && event->child() != overlay_)
        QTimer::singleShot(0, this, [this] { keepOverlayOnTop(); });
}

bool SurfaceFrame::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        keepOverlayOnTop();
    return QWidget::event(event);
}

void SurfaceFrame::keepOverlayOnTop()
{
    if (!overlay_)
        return;
    overlay_->setGeometry(rect());
    overlay_->raise();
}

} // namespace mirelto
