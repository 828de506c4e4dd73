// A window whose paints are paced to its frames: updates asked for in quick
// succession are held back, never lost.

#include "ui/FrameClock.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

using namespace mirelto;

namespace {

// Paints its value and remembers which value it painted last.
class Counter : public QWidget {
public:
    using QWidget::QWidget;
    int value = 0;
    int painted = -1;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawText(rect(), Qt::AlignCenter, QString::number(value));
        painted = value;
        ++paints;
    }
};

} // namespace

TEST(FramePacedPaints, EveryUpdateIsPaintedWhateverIsHeldBack)
{
    QWidget window;
    window.resize(200, 100);
    FrameClock::pacePaints(&window);
    auto* counter = new Counter(&window);
    counter->setGeometry(10, 10, 80, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter->painted == 0; }, 5000));

    // A burst of changes, each asking for an update and giving the event
    // loop one round: whichever of them the window holds back, it paints
    // the last one.
    for (int i = 1; i <= 50; ++i) {
        counter->value = i;
        counter->update();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter->painted == 50; }, 5000))
        << "the window painted " << counter->painted << " last";
    const int paints = counter->paints;

    // A window at rest paints a change as soon as it is asked for.
    QTest::qWait(2 * FrameClock::intervalMs);
    counter->value = 51;
    counter->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter->painted == 51; }, 5000));
    EXPECT_GT(counter->paints, paints);
}
