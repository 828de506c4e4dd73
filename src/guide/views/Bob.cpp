#include "guide/views/Bob.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace mirelto::Bob {

namespace {

// Up in the first half and back in the second, eased at both ends, so that
// one loop is a whole bob.
qreal upAndBack(qreal progress)
{
    const qreal u = progress < 0.5 ? 2 * progress : 2 - 2 * progress;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(u);
}

} // namespace

QVariantAnimation* animation(int halfPeriodMs, QObject* parent)
{
    auto* a = new QVariantAnimation(parent);
    QEasingCurve curve;
    curve.setCustomType(upAndBack);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(2 * halfPeriodMs);
    a->setLoopCount(-1);
    a->setEasingCurve(curve);
    return a;
}

} // namespace mirelto::Bob
