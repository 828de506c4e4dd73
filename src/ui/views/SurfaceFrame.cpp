#include "ui/views/SurfaceFrame.h"

#include <QChildEvent>
#include <QPainter>
#include <QTimer>

namespace mirelto {

namespace detail {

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
        frame_->paintRim(p, QRectF(rect()));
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
    paintSurface(p, QRectF(rect()));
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
