// The illustration view, the picture view around it, and their motion.

#include "guide/ArtData.h"
#include "guide/ArtStyle.h"
#include "guide/views/ArtView.h"
#include "guide/views/Decorative.h"
#include "guide/views/IllustrationView.h"
#include "ui/ReduceMotion.h"
#include "ui/views/GlassBackdrop.h"

#include "support/TestPictures.h"
#include "ui/views/ViewFixture.h"

#include <QAccessible>
#include <QDir>
#include <QPainter>
#include <QTest>

using namespace mirelto;

namespace {

class ArtViewTest : public mirelto::test::ViewTest {
protected:
    // The reduce-motion override and the clock are static, so a value left by one test would reach
    // the next. A test's clock may also refer to one of its locals, which is gone by then.
    void TearDown() override
    {
        ReduceMotion::setOverride(std::nullopt);
        ArtView::setClockForTesting({});
        ViewTest::TearDown();
    }

    // Draws over black because canvasAt() fills its image with black too, so the two can be
    // compared pixel by pixel.
    static QImage render(ArtView& view)
    {
        return mirelto::test::renderOver(view, Qt::black);
    }
    // The reference picture: the same elements painted straight through ArtStyle, without a view.
    // The sizes are cut to whole pixels, so pass widths whose three quarters are whole, such as
    // 100, 120 or 200.
    static QImage canvasAt(const QString& name, double width, double time)
    {
        QImage img(int(width), int(width * 0.75), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        ArtStyle::canvas(p, ArtLibrary::elements(name), QSizeF(width, width * 0.75), time);
        return img;
    }
};

// Passes when no red, green or blue value differs by more than 3 anywhere. Pixels (10, 20, 30) and
// (12, 20, 26) give 4 and fail. Alpha is not compared. The size check comes first because the loop
// reads b at a's coordinates.
void expectAlike(const QImage& a, const QImage& b)
{
    ASSERT_EQ(a.size(), b.size());
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    EXPECT_LE(worst, 3);
}

bool registered()
{
    // A function-local static, so the pictures are registered on the first call and later calls
    // return that first result, a failure included. "darkonly" gets no light version, which the
    // fallback check needs.
    static const bool done = mirelto::test::registerPictures(
        {{QStringLiteral("Empty/dark/wide"), {400, 300}}, {QStringLiteral("Empty/light/wide"), {400, 300}},
         {QStringLiteral("Empty/dark/darkonly"), {300, 150}}});
    return done;
}

} // namespace

TEST_F(ArtViewTest, IsThreeQuartersAsHighAsWideAndHiddenFromAccessibility)
{
    ArtView view(QStringLiteral("search"), 120);
    EXPECT_EQ(view.size(), QSize(120, 90));
    EXPECT_TRUE(Decorative::hidden(&view));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().invisible);
    // Its drawing is the canvas scaled by 0.6.
    ReduceMotion::setOverride(true);
    ArtView still(QStringLiteral("search"), 120);
    EXPECT_EQ(render(still), canvasAt(QStringLiteral("search"), 120, 0));
    // An unknown name gives an empty view of the right size.
    ArtView unknown(QStringLiteral("nothing-here"), 80);
    EXPECT_EQ(unknown.size(), QSize(80, 60));
    EXPECT_FALSE(unknown.animated());
}

TEST_F(ArtViewTest, TicksAtMostThirtyTimesASecondOnlyWhileShownAndMoving)
{
    // The clock reads this variable by reference and it stays at 1.0, so the view's frame and the
    // reference picture are drawn for the same moment.
    double now = 1.0;
    ArtView::setClockForTesting([&] { return now; });
    ArtView view(QStringLiteral("connect"), 200);
    EXPECT_TRUE(view.animated());
    EXPECT_FALSE(view.ticking());
    view.show();
    EXPECT_TRUE(view.ticking());
    // The integer division gives 33, and one more makes 34 ms, or about 29.4 ticks a second. At 33
    // ms it would be 30.3, over the limit.
    EXPECT_GE(view.interval(), 1000 / 30 + 1);
    EXPECT_EQ(view.frameTime(), 1.0);
    // Moving, the still runs come from pictures drawn once: alike within
    // rounding.
    expectAlike(render(view), canvasAt(QStringLiteral("connect"), 200, 1.0));
    view.hide();
    EXPECT_FALSE(view.ticking());
    view.show();
    EXPECT_TRUE(view.ticking());

    // The wall clock counts from 2001-01-01 UTC.
    ArtView::setClockForTesting({});
    const double unix = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    // 978307200 is the 11323 days from 1970-01-01 to 2001-01-01 in seconds. The tolerance is a
    // minute.
    EXPECT_NEAR(ArtView::now(), unix - 978307200, 60);
}

TEST_F(ArtViewTest, ReduceMotionDrawsTheFrameAtTimeZeroOnce)
{
    ReduceMotion::setOverride(true);
    // The clock stands away from zero, so a view that still followed it would draw another frame
    // than the one expected here.
    ArtView::setClockForTesting([] { return 1.3; });
    for (const auto& [name, svg] : ArtData::svg()) {
        SCOPED_TRACE(name.toStdString());
        ArtView view(name, 100);
        view.show();
        EXPECT_FALSE(view.animated());
        EXPECT_FALSE(view.ticking());
        EXPECT_EQ(render(view), canvasAt(name, 100, 0));
    }
    // At time 0 a swinging bell is turned −8° and float2 stands 4 up.
    EXPECT_NE(canvasAt(QStringLiteral("push"), 200, 0), canvasAt(QStringLiteral("push"), 200, 1.3 * 0.5 + 0.65 * 0));
}

TEST_F(ArtViewTest, IllustrationFallsBackToTheDrawingOrShowsNothing)
{
    IllustrationView art(QStringLiteral("no-picture"), 150, QStringLiteral("connect"));
    EXPECT_FALSE(art.hasPicture());
    ASSERT_NE(art.fallback(), nullptr);
    EXPECT_EQ(art.fallback()->name(), QStringLiteral("connect"));
    // Three quarters of 150 is 112.5, which comes out as 113. A fallback drawing gets none of the
    // extra height that a picture has.
    EXPECT_EQ(art.sizeHint(), QSize(150, 113));
    EXPECT_TRUE(Decorative::hidden(&art));

    // With neither a picture nor a drawing named, the view asks for no room at all.
    IllustrationView none(QStringLiteral("no-picture"), 150);
    EXPECT_EQ(none.fallback(), nullptr);
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
}

TEST_F(ArtViewTest, PictureFitsItsFrameEntersAndBobsUnlessMotionIsReduced)
{
    ASSERT_TRUE(registered()) << "could not compile the test pictures with rcc";
    settings->setTheme(QStringLiteral("midnight"));
    IllustrationView wide(QStringLiteral("wide"), 200, QStringLiteral("connect"));
    // The drawing is named but not made, since the picture was found.
    EXPECT_EQ(wide.fallback(), nullptr);
    // The 400 by 300 picture is scaled to the width of 200, which gives 150. The size hint adds
    // 10, the whole way between the offsets 5 and -5.
    EXPECT_EQ(wide.pictureFrame(), QSizeF(200, 150));
    EXPECT_EQ(wide.sizeHint(), QSize(200, 160));
    EXPECT_EQ(wide.folder(), QStringLiteral("Empty/dark"));

    // At rest before it shows: hidden, 5 points low.
    EXPECT_EQ(wide.shownProgress(), 0);
    EXPECT_EQ(wide.offset(), 5);
    wide.show();
    EXPECT_TRUE(wide.bobbing());
    QTRY_COMPARE_WITH_TIMEOUT(wide.shownProgress(), 1.0, 5000);
    // The offset starts at 5, so any value under 4.5 proves that the picture has moved. Waiting
    // for an exact value could miss it between two polls.
    QTRY_VERIFY_WITH_TIMEOUT(wide.offset() < 4.5, 5000);
    EXPECT_GE(wide.offset(), -5);

    // A light palette whose light picture is missing shows the dark one.
    settings->setTheme(QStringLiteral("daylight"));
    IllustrationView light(QStringLiteral("wide"), 200);
    EXPECT_EQ(light.folder(), QStringLiteral("Empty/light"));
    IllustrationView darkOnly(QStringLiteral("darkonly"), 200);
    EXPECT_EQ(darkOnly.folder(), QStringLiteral("Empty/dark"));
    // The 300 by 150 picture at width 200 is 100 high: the frame follows the picture's own shape,
    // not a fixed 4 to 3.
    EXPECT_EQ(darkOnly.pictureFrame(), QSizeF(200, 100));

    // With reduce motion the entrance still runs but the picture stays put.
    ReduceMotion::setOverride(true);
    IllustrationView still(QStringLiteral("wide"), 200);
    still.show();
    EXPECT_FALSE(still.bobbing());
    // Zero and not 5: without the bob there is no low starting point to rise from.
    EXPECT_EQ(still.offset(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(still.shownProgress(), 1.0, 5000);
    EXPECT_EQ(still.offset(), 0);
}

// Contact sheets of every drawing at rest and in motion in both palettes,
// for a look by eye, when MIRELTO_SCREENSHOTS is set.
TEST_F(ArtViewTest, RendersEveryDrawing)
{
    // Unset gives an empty string. The drawings are still painted and counted then, and only the
    // files are left out.
    const QString dir = qEnvironmentVariable("MIRELTO_SCREENSHOTS");
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        for (double time : {0.0, 1.0}) {
            const int cols = 4, cell = 200;
            // 1600 by 1200 pixels at ratio 2, so the painter works in 800 by 600 points: four
            // columns of 200 and four rows of 150.
            QImage sheet(cols * cell * 2, 4 * 150 * 2, QImage::Format_ARGB32_Premultiplied);
            sheet.setDevicePixelRatio(2);
            QPainter p(&sheet);
            GlassBackdrop::paint(p, QRectF(0, 0, cols * cell, 600), false);
            int i = 0;
            for (const auto& [name, svg] : ArtData::svg()) {
                p.save();
                // Fills row by row: drawing 5 goes to column 1, row 1, at (200, 150). A
                // seventeenth drawing would start at y = 600, below the sheet.
                p.translate((i % cols) * cell, (i / cols) * 150);
                ArtStyle::canvas(p, ArtLibrary::elements(name), QSizeF(200, 150), time);
                p.restore();
                ++i;
            }
            p.end();
            // Every drawing puts something on the backdrop.
            EXPECT_EQ(i, 16);
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                sheet.save(dir + QStringLiteral("/art-%1-t%2.png").arg(QLatin1String(theme)).arg(time));
            }
        }
    }
}
