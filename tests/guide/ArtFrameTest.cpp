// An animated illustration kept between frames: which motions count as
// visible, and that frames drawn piece by piece add up to the whole.

#include "guide/ArtData.h"
#include "guide/ArtFrame.h"
#include "platform/PaintInPool.h"
#include "ui/AppearanceSettings.h"

#include "../ui/UiTestSupport.h"
#include "ArtElements.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

using namespace mirelto;

namespace {

class ArtFrameTest : public mirelto::test::UiFixture {};

using mirelto::test::artElement;

struct Difference {
    // The largest difference of a channel, and the mean over all pixels.
    int worst = 0;
    double mean = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int c : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                          std::abs(qAlpha(p) - qAlpha(q))}) {
                d.worst = std::max(d.worst, c);
                sum += c;
            }
        }
    d.mean = sum / (4.0 * a.width() * a.height());
    return d;
}

} // namespace

TEST_F(ArtFrameTest, OnlyVisibleChangesMoveAnElement)
{
    // A float's dy is −4·sin²(π·t/3.6): from 0.9 s to 0.92 s it rises about
    // 0.07 units; from 0.9 s to 1.0 s about 0.34.
    const std::vector<ArtElement> floating = {artElement("accent", "float", "M20 40H40V60H20Z")};
    const std::vector<ArtElement> blinking = {artElement("accent", "blink", "M20 40H40V60H20Z")};
    const std::vector<ArtElement> fading = {artElement("spark", "twinkle", "M20 40H40V60H20Z", QPointF(30, 50))};
    struct Row {
        const char* what;
        const std::vector<ArtElement>& elements;
        double from, to, ratio;
        bool redrawn;
    } rows[] = {
        {"a fifteenth of a pixel", floating, 0.9, 0.92, 1, false},
        {"a third of a pixel", floating, 0.9, 1.0, 1, false},
        {"two thirds of a pixel on a 2x screen", floating, 0.9, 1.0, 2, true},
        {"under half a pixel on a 6x screen", floating, 0.9, 0.92, 6, false},
        {"shown to hidden", blinking, 0.5, 0.6, 1, true},
        {"hidden a while longer", blinking, 0.6, 0.7, 1, false},
        // Twinkle fades by about 0.011 of opacity from 0.7 s to 0.72 s and
        // by 0.022 to 0.74 s, while it shrinks by less than half a pixel.
        {"under 1/64 of opacity", fading, 0.7, 0.72, 1, false},
        {"1/64 of opacity or more", fading, 0.7, 0.74, 1, true},
        {"no time at all", fading, 0.7, 0.7, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ArtFrame frame(row.elements, 200);
        frame.reset(row.from);
        const QRegion area = frame.advance(row.to, row.ratio);
        EXPECT_EQ(!area.isEmpty(), row.redrawn);
    }
    // Redrawn: where it stood and where it stands now, and little more.
    ArtFrame rising(floating, 200);
    rising.reset(0.9);
    const QRect area = rising.advance(1.0, 2).boundingRect();
    EXPECT_TRUE(QRectF(area).contains(QRectF(20, 37.6, 20, 20.4)));
    EXPECT_TRUE(QRect(18, 35, 24, 26).contains(area));
    // What was too small once is measured from where it was drawn, so small
    // steps add up and it moves in the end.
    ArtFrame frame(floating, 200);
    frame.reset(0.9);
    int moves = 0;
    for (double t = 0.92; t <= 1.3; t += 0.02)
        moves += !frame.advance(t, 1).isEmpty();
    // 1.3 units in all: two steps of half a pixel.
    EXPECT_EQ(moves, 2);
}

TEST_F(ArtFrameTest, FramesDrawnPieceByPieceMatchTheWholeFrame)
{
    const ArtStyle::Colours colours = ArtStyle::Colours::current();
    for (const auto& [name, svg] : ArtData::svg()) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << " at " << ratio << "x");
            ArtFrame frame(ArtLibrary::elements(name), 120);
            frame.reset(10);
            QImage pieces;
            frame.compose(pieces, ratio, {}, colours);
            EXPECT_EQ(pieces.size(), QSize(120, 90) * ratio);
            EXPECT_EQ(pieces.devicePixelRatio(), ratio);
            // Half a second of frames, every one only where something moved.
            for (double t = 10.034; t < 10.5; t += 0.034)
                frame.compose(pieces, ratio, frame.advance(t, ratio), colours);
            QImage whole;
            frame.compose(whole, ratio, {}, colours);
            // Copied through a clip rather than straight: rounding only.
            EXPECT_LE(difference(pieces, whole).worst, 2);
        }
    }
}

TEST_F(ArtFrameTest, PreparedElementsDrawAsTheirStyle)
{
    // Every fill and stroke style, curved and straight, at 1x and 2x.
    const char* styles[] = {"bg",    "card",    "card-on",     "well",     "ring",   "ring2",  "ghost",
                            "dash",  "accent",  "accent-deep", "on-accent", "check", "handle", "cable",
                            "branch", "trend",  "measure",     "sel",      "cursor", "knob",   "line"};
    const char* shapes[] = {"M10 10H50V40H10Z", "M12 25C12 15 20 7 30 7C40 7 48 15 48 25C48 35 40 43 30 43C20 43 12 35 12 25Z",
                            "M8 40C8 10 52 10 52 40"};
    const ArtStyle::Colours colours = ArtStyle::Colours::current();
    const ArtMotion pulse = ArtMotion::at(QStringLiteral("pulse"), 0.55);
    for (const char* style : styles)
        for (const char* shape : shapes)
            for (double scale : {1.0, 2.0}) {
                SCOPED_TRACE(testing::Message() << style << " " << shape << " at " << scale);
                ArtElement e = artElement(style, "pulse", shape, QPointF(30, 25));
                auto draw = [&](bool prepared) {
                    QImage img(int(64 * scale), int(52 * scale), QImage::Format_ARGB32_Premultiplied);
                    img.fill(Qt::black);
                    QPainter p(&img);
                    p.setRenderHint(QPainter::Antialiasing);
                    if (prepared)
                        ArtStyle::drawMoved(p, e, ArtStyle::prepare(e, colours, scale), scale, pulse);
                    else
                        ArtStyle::drawMoved(p, e, scale, pulse, colours);
                    return img;
                };
                // Only the antialiased edges may differ, by less than half
                // a pixel's coverage: curves and thick strokes are
                // approximated a little differently.
                const Difference d = difference(draw(true), draw(false));
                EXPECT_LE(d.worst, 100);
                EXPECT_LE(d.mean, 1.5);
            }
}

TEST_F(ArtFrameTest, PaintingInThePoolFinishesBeforeItReturns)
{
    QThread* painter = nullptr;
    paintInPool([&] { painter = QThread::currentThread(); });
    EXPECT_NE(painter, QThread::currentThread());
    EXPECT_NE(painter, nullptr);

    // With every pool thread busy it paints here rather than wait.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore started, finish;
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            started.release();
            finish.acquire();
        });
    started.acquire(threads);
    paintInPool([&] { painter = QThread::currentThread(); });
    finish.release(threads);
    pool->waitForDone();
    EXPECT_EQ(painter, QThread::currentThread());
}
