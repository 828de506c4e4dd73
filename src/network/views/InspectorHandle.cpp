#include "network/views/InspectorHandle.h"

#include <QMouseEvent>

#include <algorithm>

namespace mirelto {

InspectorHandle::InspectorHandle(std::function<double()> width, std::function<void(double)> setWidth, QWidget* parent)
    : QWidget(parent), width_(std::move(width)), setWidth_(std::move(setWidth))
{
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Qt pushes the cursor while the pointer is over the strip and pops it
    // when the pointer leaves.
    setCursor(Qt::SizeHorCursor);
}

double InspectorHandle::dragged(double start, double dx)
{
    return std::clamp(start - dx, kMin, kMax);
}

void InspectorHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressX_ = event->globalPosition().x();
    event->accept();
}

void InspectorHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const double dx = event->globalPosition().x() - pressX_;
    // A drag begins after one point of movement.
    if (!dragStart_ && std::abs(dx) < 1)
        return;
    if (!dragStart_)
        dragStart_ = width_();
    setWidth_(dragged(*dragStart_, dx));
}

void InspectorHandle::mouseReleaseEvent(QMouseEvent*)
{
    dragStart_.reset();
}

} // namespace mirelto
