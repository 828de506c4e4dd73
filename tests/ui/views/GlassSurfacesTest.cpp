/*
 * Checks how the translucent surfaces, shadows and backdrop are painted, mainly in two ways.
 * Single pixels are compared with the blend expected for the active palette, and pictures put
 * together from pieces are compared with the same thing drawn at once. The piece comparisons ask
 * for exact equality, apart from the large card's shadow, which may differ by one level. The theme
 * is set through the fixture's `settings` before each rendering that depends on it. Painters sit
 * in blocks of their own where an image is compared afterwards, so that they have finished by
 * then.
 */
#include "ViewFixture.h"

#include "support/QtWarnings.h"

#include "ui/views/Atmosphere.h"
#include "ui/views/Box.h"
#include "ui/views/Card.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/GlassBackdrop.h"
#include "ui/views/GlassCard.h"
#include "ui/views/GlassControl.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/BandedPaint.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/InsetBox.h"
#include "ui/views/PiecedPicture.h"
#include "ui/views/SelectionPlate.h"
#include "ui/views/ShapeShadowEffect.h"

#include <QImage>
#include <QLinearGradient>

#include <algorithm>
#include <cstdlib>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto::test {

namespace {

// One row of the fill table: the surface to build, the theme to build it under, and the colour and
// opacity its middle pixel must show.
struct SurfaceCase {
    const char* theme;
    // A factory rather than a widget, because the widget is built only after its theme is active.
    // The caller owns the result.
    std::function<QWidget*()> make;
    QColor color;  // the fill's colour
    double opacity;
    const char* name;
};

// Looks the palette up by name instead of asking the active theme, so the table can hold colours
// of several themes before any of them is set.
QColor fgOf(const char* theme)
{
    return Theme::rgb(ThemePalette::find(QString::fromLatin1(theme)).fg);
}

} // namespace

using SurfacesTest = ViewTest;

TEST_F(SurfacesTest, FillsUseTheOpacityOfTheActivePalette)
{
    const QColor white(255, 255, 255), black(0, 0, 0);
    // Each `GlassCard` row expects the mean of two opacities, since its fill changes across the
    // card and the sample lies in the middle: (0.07 + 0.025) / 2 = 0.0475 on midnight and (0.62 +
    // 0.38) / 2 = 0.5 on daylight.
    const std::vector<SurfaceCase> cases{
        {"midnight", [] { return new InsetBox(10); }, black, 0.25, "inset"},
        {"daylight", [] { return new InsetBox(10); }, white, 0.55, "inset"},
        {"midnight", [] { return new GlassControl(10, false); }, white, 0.07, "control off"},
        {"midnight", [] { return new GlassControl(10, true); }, white, 0.144, "control on"},
        {"daylight", [] { return new GlassControl(10, false); }, white, 0.70, "control off"},
        {"daylight", [] { return new GlassControl(10, true); }, black, 0.096, "control on"},
        {"midnight", [] { return new GlassCard(14, true); }, white, (0.07 + 0.025) / 2, "card"},
        {"daylight", [] { return new GlassCard(14, false); }, white, (0.62 + 0.38) / 2, "card"},
        {"midnight", [] { return new Box; }, fgOf("midnight"), 0.035, "box"},
        {"paper", [] { return new Box; }, white, 0.36, "box"},
        {"graphite", [] { return new Card; }, fgOf("graphite"), 0.025, "card"},
        {"daylight", [] { return new Card; }, white, 0.35, "card"},
        {"midnight", [] { return new SelectionPlate(true, false, 6); }, white, 0.09, "selected plate"},
        {"daylight", [] { return new SelectionPlate(true, false, 6); }, black, 0.06, "selected plate"},
        {"midnight", [] { return new SelectionPlate(false, true, 6); }, fgOf("midnight"), 0.04, "hover plate"},
        {"midnight", [] { return new CodeEditor; }, black, 0.25, "code editor"},
        {"daylight", [] { return new CodeEditor; }, white, 0.55, "code editor"},
    };
    for (const auto& c : cases) {
        settings->setTheme(QString::fromLatin1(c.theme));
        std::unique_ptr<QWidget> w(c.make());
        const QImage img = renderOver(*w, kGray, QSize(160, 100));
        // (80, 50) is the middle of the 160 by 100 picture, away from rims and rounded corners, so
        // only the fill lies over the grey there.
        EXPECT_TRUE(near(img.pixelColor(80, 50), over(kGray, c.color, c.opacity))) << c.name << " on " << c.theme;
    }
}

TEST_F(SurfacesTest, RimsLieInsideTheEdgeAndCornersFollowTheRadius)
{
    settings->setTheme(QStringLiteral("midnight"));
    // The expected colour also fixes the order, fill first and rim on top. A channel of 128
    // becomes 96 under 25 % black and then about 109 under 8 % white; the other way round it would
    // end near 104.
    InsetBox square(0);
    QImage img = renderOver(square, kGray, QSize(40, 30));
    // With radius 0 the corner pixel carries the fill and the rim.
    EXPECT_TRUE(near(img.pixelColor(0, 0), over(over(kGray, Qt::black, 0.25), Qt::white, 0.08)));

    // With a radius of 12 the corner pixel lies outside the shape and keeps the grey untouched.
    // The samples below use x = 20, the middle of the 40 point top edge, clear of both corners.
    InsetBox round(12);
    img = renderOver(round, kGray, QSize(40, 30));
    EXPECT_TRUE(near(img.pixelColor(0, 0), kGray));
    // The rim is one point wide, inside the shape.
    EXPECT_TRUE(near(img.pixelColor(20, 0), over(over(kGray, Qt::black, 0.25), Qt::white, 0.08)));
    EXPECT_TRUE(near(img.pixelColor(20, 1), over(kGray, Qt::black, 0.25)));
}

// Frames and surfaces are kept in pieces; drawn, the pieces show exactly what
// the whole picture shows, also where only a part of it is drawn again and
// on a screen of twice the pixels.
TEST_F(SurfacesTest, PicturesAndFillsDrawnInPartsLookTheSame)
{
    struct Case {
        const char* what;
        std::function<void(QPainter&, const QRectF&)> paint;
        // Whether the pieces must take less than a quarter of the picture's bytes. It is compared
        // for equality, so a case marked false fails if its pieces do get that small.
        bool smaller;
    };
    settings->setTheme(QStringLiteral("midnight"));
    const Case cases[] = {
        {"a rounded hairline",
         [](QPainter& p, const QRectF& r) { GlassPaint::hairline(p, r, 6, QColor(255, 255, 255, 40)); }, true},
        {"a square hairline", [](QPainter& p, const QRectF& r) { GlassPaint::hairline(p, r, 0, Qt::white); }, true},
        {"a card's rims", [](QPainter& p, const QRectF& r) { Glass::cardRims(p, r, 14); }, true},
        {"a card's surface", [](QPainter& p, const QRectF& r) { Glass::cardFill(p, r, 14); }, true},
        {"a flat rounded fill", [](QPainter& p, const QRectF& r) { GlassPaint::fill(p, r, 8, QColor(0, 0, 0, 70)); },
         true},
        {"a dot inside", [](QPainter& p, const QRectF&) { p.fillRect(QRect(100, 60, 1, 1), Qt::red); }, false},
        {"a diagonal gradient",
         [](QPainter& p, const QRectF& r) {
             QLinearGradient g(r.topLeft(), r.bottomRight());
             g.setColorAt(0, QColor(255, 0, 0, 200));
             g.setColorAt(1, QColor(0, 0, 255, 40));
             p.fillRect(r, g);
         },
         false},
        {"nothing", [](QPainter&, const QRectF&) {}, true},
    };
    const QSize size(340, 230);
    for (const qreal dpr : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dpr > 1 ? " at 2x" : ""));
            QImage picture(size * dpr, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(dpr);
            picture.fill(Qt::transparent);
            {
                // The painter ends with this block, so the picture is complete before it is cut
                // into pieces.
                QPainter p(&picture);
                p.setRenderHint(QPainter::Antialiasing);
                c.paint(p, QRectF(QPointF(0, 0), size));
            }
            const PiecedPicture pieces(picture);
            // Sizes here are in device pixels: 340 by 230 at 1x, 680 by 460 at 2x.
            EXPECT_EQ(pieces.size(), picture.size());
            // At 1x the picture takes 340 * 230 * 4 = 312800 bytes, so a case marked smaller must
            // stay below 78200.
            EXPECT_EQ(pieces.bytes() * 4 < picture.sizeInBytes(), c.smaller) << pieces.bytes();
            // The whole, a part that cuts through the inside, and a part that ends exactly at the
            // bottom right corner, since 300 + 40 = 340 and 200 + 30 = 230.
            for (const QRect clip : {QRect(QPoint(0, 0), size), QRect(50, 3, 200, 120), QRect(300, 200, 40, 30)}) {
                QImage whole(size * dpr, QImage::Format_ARGB32_Premultiplied);
                whole.setDevicePixelRatio(dpr);
                // An opaque ground makes blending mistakes visible: a translucent piece drawn
                // twice, or a gap between two pieces, changes the colour here.
                whole.fill(QColor(40, 80, 120));
                QImage parts = whole;
                {
                    QPainter p(&whole);
                    p.setClipRect(clip);
                    p.drawImage(QPoint(0, 0), picture);
                }
                {
                    QPainter p(&parts);
                    p.setClipRect(clip);
                    pieces.draw(p);
                }
                EXPECT_EQ(parts, whole) << clip.x() << "," << clip.y();
            }
        }
    }
    // A translucent fill in bands blends each row once, as one fill does.
    QImage one(50, 300, QImage::Format_ARGB32_Premultiplied);
    one.fill(QColor(40, 80, 120));
    QImage banded = one;
    {
        QPainter p(&one);
        p.fillRect(QRect(3, 5, 40, 290), QColor(255, 255, 255, 60));
    }
    {
        QPainter p(&banded);
        // A row covered by two bands would be blended twice and show as a stripe. The red channel
        // goes from 40 to about 91 under one layer of white at alpha 60, and would reach about 129
        // under a second.
        BandedPaint::fill(p, QRect(3, 5, 40, 290), QColor(255, 255, 255, 60));
    }
    EXPECT_EQ(banded, one);
}

TEST_F(SurfacesTest, ContinuousCornersStayInsideTheRectangle)
{
    const QRectF r(0, 0, 100, 40);
    EXPECT_EQ(GlassPaint::continuousRect(r, 0).boundingRect(), r);
    const QPainterPath rounded = GlassPaint::continuousRect(r, 10);
    // `boundingRect()` measures the curve itself and not its control points, so equality means
    // that the outline touches all four sides and crosses none.
    EXPECT_EQ(rounded.boundingRect(), r);
    EXPECT_FALSE(rounded.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(rounded.contains(QPointF(50, 20)));
    EXPECT_TRUE(rounded.contains(QPointF(50, 0.5)));
    // A radius beyond half the height is held to it.
    EXPECT_EQ(GlassPaint::continuousRect(r, 500).boundingRect(), r);
}

TEST_F(SurfacesTest, CardShadowFollowsThePaletteAndTheFlag)
{
    settings->setTheme(QStringLiteral("midnight"));
    GlassCard shadowed(14, true), flat(14, false);
    // Both sides go through `QColor`, which rounds alpha when storing it. Comparing with the plain
    // number 0.35 could fail on that rounding alone.
    EXPECT_EQ(shadowed.shadowColor().alphaF(), GlassPaint::black(0.35).alphaF());
    EXPECT_EQ(flat.shadowColor().alpha(), 0);
    settings->setTheme(QStringLiteral("daylight"));
    // The same card was built under midnight, so its shadow colour must come from the palette
    // active now and not from one kept at construction.
    EXPECT_EQ(shadowed.shadowColor().alphaF(), GlassPaint::black(0.10).alphaF());

    // The shadow reaches below the card without changing its size.
    settings->setTheme(QStringLiteral("midnight"));
    QWidget host;
    host.resize(200, 160);
    auto* card = new GlassCard(14, true, &host);
    card->setGeometry(20, 20, 160, 80);
    QImage img(host.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(kGray);
    // `DrawChildren` alone leaves out the host's own background, which would otherwise paint over
    // the grey. The card ends at y = 100, so the sample at y = 110 lies 10 points below it, where
    // only the shadow can darken the grey.
    host.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_LT(img.pixelColor(100, 110).red(), 120);
    EXPECT_EQ(card->size(), QSize(160, 80));
    GlassCard plain(14, false);
    plain.resize(160, 80);
    EXPECT_EQ(plain.size(), card->size());
}

// A large card's shadow is pieced together from a small one: around the
// card it is the shadow of the whole card blurred at once, of any size.
TEST_F(SurfacesTest, ALargeCardCastsTheShadowOfItsWholeShape)
{
    settings->setTheme(QStringLiteral("midnight"));
    for (const QSize size : {QSize(600, 400), QSize(300, 900), QSize(140, 140)}) {
        QWidget host;
        // The extra 200 points leave 100 on each side of the card, room for the blur and for the
        // shadow's shift of 14 downwards.
        host.resize(size + QSize(200, 200));
        auto* card = new GlassCard(18, true, &host);
        card->setGeometry(QRect(QPoint(100, 100), size));
        QImage shown(host.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(kGray);
        host.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

        QImage whole(host.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(kGray);
        {
            // The reference is the shadow of the full shape, made in one go with the card's own
            // corner radius of 18. It must keep to the values the card uses, or the comparison
            // below means nothing.
            const QImage shadow = ShapeShadowEffect::shapeShadow(size, 1.0, 18, card->shadowColor(), 24,
                                                                 QPointF(0, 14), true);
            const int m = ShapeShadowEffect::margin(24);
            QPainter p(&whole);
            // The strength of the shadow is applied here, through the painter's opacity.
            p.setOpacity(card->shadowColor().alphaF());
            // The shadow picture is larger than the card by `m` on each side, so it starts that
            // much further up and left, and then 14 lower for the shift. With a margin of 30 it
            // would start at (70, 84).
            p.drawImage(QPoint(100 - m, 100 + 14 - m), shadow);
        }
        // Outside the card, where only the shadow falls.
        int worst = 0;
        for (int y = 0; y < host.height(); y += 3) {
            for (int x = 0; x < host.width(); x += 3) {
                // `whole` holds the shadow without the card, so the card's area is skipped, along
                // with one more pixel all round for its smoothed edge. Every third pixel in each
                // direction is enough to find a seam and keeps the loop short.
                if (card->geometry().adjusted(-1, -1, 1, 1).contains(x, y))
                    continue;
                const QColor a = shown.pixelColor(x, y), b = whole.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        }
        EXPECT_LE(worst, 1) << size.width() << "x" << size.height();
        // For the 600 by 400 card this is (400, 514), below the middle of the bottom edge. It
        // guards against both pictures agreeing merely because neither holds a shadow.
        EXPECT_LT(shown.pixelColor(100 + size.width() / 2, 100 + size.height() + 14).red(), kGray.red())
            << "the shadow falls below the card";
    }
}

// A shadowed card inside a shadowed card, painted the way a window paints
// (through its backing store, not a grab): the inner shadow stands aside, so
// no painter fails and the inner content and the outer shadow are drawn.
TEST_F(SurfacesTest, NestedShadowedCardsPaintInAWindow)
{
    settings->setTheme(QStringLiteral("midnight"));
    QWidget window;
    window.resize(320, 240);
    auto* outer = new GlassCard(18, true, &window);
    outer->setGeometry(10, 10, 300, 200);
    auto* inner = new GlassCard(14, true, outer);
    inner->setGeometry(40, 40, 200, 100);
    auto* content = new QWidget(inner);
    content->setGeometry(50, 30, 40, 40);
    // Without this flag a plain child widget does not fill itself with its palette's window
    // colour, and there would be no red to look for.
    content->setAutoFillBackground(true);
    QPalette red = content->palette();
    red.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
    content->setPalette(red);

    // Has to exist before the window is shown, so that warnings from the very first paint are
    // collected too.
    QtWarnings warnings;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join(u'\n').toStdString();
    // The centre of a 40 by 40 rectangle is (19, 19) in whole numbers. Adding the offsets of
    // content, inner and outer card gives x = 19 + 50 + 40 + 10 = 119 and y = 19 + 30 + 40 + 10 =
    // 99 in the window.
    const QPoint middle = content->mapTo(&window, content->rect().center());
    EXPECT_EQ(shown.pixelColor(middle), QColor(0xFF, 0x00, 0x00)) << "the inner card's content is drawn";
    // The outer card ends at y = 210. The shadow must fade with distance, so 12 points below the
    // card it has to be darker than 28 points below.
    EXPECT_LT(shown.pixelColor(160, 222).lightness(), shown.pixelColor(160, 238).lightness())
        << "the outer card casts its shadow";
}

TEST_F(SurfacesTest, GridLinesStartAtTheOriginOnWholePixels)
{
    // Collects the x of each subpath that begins at y = 0, which is where a vertical grid line
    // starts. Starts at any other height are passed over.
    auto verticals = [](const QPainterPath& p) {
        std::vector<double> xs;
        for (int i = 0; i < p.elementCount(); ++i) {
            const auto e = p.elementAt(i);
            if (e.isMoveTo() && e.y == 0)
                xs.push_back(e.x);
        }
        return xs;
    };
    EXPECT_EQ(verticals(GridPattern::path(QRectF(0, 0, 0, 10), 44)), (std::vector<double>{0.5}));
    // Lines sit at multiples of the step plus 0.5, which centres a one pixel line on its column. A
    // width of 88 holds two steps of 44 and so three lines, the last one on the right edge.
    EXPECT_EQ(verticals(GridPattern::path(QRectF(0, 0, 88, 10), 44)), (std::vector<double>{0.5, 44.5, 88.5}));
    // The rectangle's own origin of 5 is not added: the lines still start at 0.5, and only its
    // size decides how many there are.
    EXPECT_EQ(verticals(GridPattern::path(QRectF(5, 5, 50, 10), 44)), (std::vector<double>{0.5, 44.5}));
    // A step of 0 would never advance to the far edge, so it gives an empty path.
    EXPECT_TRUE(GridPattern::path(QRectF(0, 0, 10, 10), 0).isEmpty());
}

TEST_F(SurfacesTest, BackdropIsOpaqueWithGlowsAndAnOptionalGrid)
{
    settings->setTheme(QStringLiteral("midnight"));
    GlassBackdrop plain(GlassMaterial::underWindowBackground, false);
    GlassBackdrop grid(GlassMaterial::underWindowBackground, true);
    // Magenta is a ground the backdrop itself does not show, so a red of 255 in the first, middle
    // or last pixel would mean that it is not opaque.
    const QImage a = renderOver(plain, QColor(255, 0, 255), QSize(900, 600));
    const QImage b = renderOver(grid, QColor(255, 0, 255), QSize(900, 600));
    for (QPoint pt : {QPoint(0, 0), QPoint(450, 300), QPoint(899, 599)})
        EXPECT_NE(a.pixelColor(pt).red(), 255) << "the background must not show through";
    // The accent glow lights the top left; far from it the well shows.
    const QColor well = Theme::solidWell();
    const QColor glowPx = a.pixelColor(72, 12);
    EXPECT_GT(glowPx.green(), well.green() + 30);
    EXPECT_GT(glowPx.blue(), well.blue() + 30);
    // Grid lines show near the middle (x = 440.5 is the 11th line), not between them.
    EXPECT_NE(a.pixelColor(440, 240), b.pixelColor(440, 240));
    // This point lies between lines in both directions: the nearest columns are 440 and 484, the
    // nearest rows 220 and 264. Any difference here would mean that the grid option changes more
    // than the lines.
    EXPECT_EQ(a.pixelColor(460, 250), b.pixelColor(460, 250));
    keepRender(b, QStringLiteral("backdrop-midnight"));
    settings->setTheme(QStringLiteral("daylight"));
    keepRender(renderOver(grid, Qt::black, QSize(900, 600)), QStringLiteral("backdrop-daylight"));
}

TEST_F(SurfacesTest, ABackdropDrawnAgainAfterAnotherThemeOrSizeLooksAsAtFirst)
{
    // One widget serves all the cases, so whatever it keeps from one drawing is put to the test by
    // the next.
    GlassBackdrop grid(GlassMaterial::underWindowBackground, true);
    struct Case {
        const char* theme;
        QSize size;
    };
    // Each look drawn twice with others between: the second time must not
    // show another theme's or size's grid.
    const Case cases[] = {{"midnight", {900, 600}}, {"daylight", {900, 600}}, {"midnight", {600, 400}},
                          {"midnight", {900, 600}}, {"daylight", {900, 600}}, {"midnight", {600, 400}}};
    std::vector<QImage> first;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        settings->setTheme(QString::fromLatin1(cases[i].theme));
        const QImage image = renderOver(grid, QColor(255, 0, 255), cases[i].size);
        // The first three images are the references and the last three repeat them in the same
        // order: image 3 is compared with image 0, 4 with 1 and 5 with 2.
        if (i < 3)
            first.push_back(image);
        else
            EXPECT_EQ(image, first[i - 3]);
    }
    // If both themes looked alike, a grid left over from the other theme would go unnoticed above.
    EXPECT_NE(first[0], first[1]);

    // A repaint of a part shows what the whole shows there.
    settings->setTheme(QStringLiteral("midnight"));
    grid.resize(900, 600);
    QImage part(grid.size(), QImage::Format_ARGB32_Premultiplied);
    part.fill(QColor(255, 0, 255));
    const QRect shown(430, 230, 40, 30);
    // The offset repeats the region's top left corner, because `render` places the region at the
    // offset given. The part therefore lands at the same spot as in the whole picture. Its columns
    // 430 to 469 include the grid line at 440.
    grid.render(&part, shown.topLeft(), QRegion(shown));
    const QImage whole = renderOver(grid, QColor(255, 0, 255), QSize(900, 600));
    EXPECT_EQ(part.copy(QRect(shown.topLeft(), shown.size())), whole.copy(shown));
}

// The backdrop keeps its glows in tiles, of one colour where it can, and its
// grid in strips: drawn, in whole or in part, in either theme and at either
// pixel ratio, they show what one picture of the whole shows, for a fraction
// of its memory.
TEST_F(SurfacesTest, ABackdropKeptInPiecesLooksAsOnePictureOfIt)
{
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        for (const qreal dpr : {1.0, 2.0}) {
            for (const QSize size : {QSize(1280, 940), QSize(430, 250)}) {
                SCOPED_TRACE(std::string(theme) + " " + std::to_string(size.width()) + (dpr > 1 ? " at 2x" : ""));
                // Paints the whole backdrop in one go as the reference. The image is not filled
                // beforehand, so the result relies on the backdrop covering each pixel with an
                // opaque colour.
                auto picture = [&](bool grid) {
                    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(dpr);
                    QPainter p(&image);
                    GlassBackdrop::paint(p, QRectF(QPointF(0, 0), size), grid);
                    return image;
                };
                const QImage whole = picture(true);
                const QRectF rect(QPointF(0, 0), size);
                // The ground without its grid and the grid alone are handed over as two layers,
                // with the grid's opacity separate. Put together, they must equal what
                // `GlassBackdrop::paint` draws with the grid switched on.
                const PiecedPicture pieces = PiecedPicture::layered(
                    size * dpr, dpr, [rect](QPainter& p) { GlassBackdrop::paint(p, rect, false); },
                    [rect](QPainter& p) { Atmosphere::paintGrid(p, rect.size()); }, Atmosphere::gridOpacity);
                EXPECT_EQ(pieces.size(), whole.size());
                if (size.width() > 1000) {
                    // Multiplied out to stay in whole numbers, this asks for less than two thirds
                    // of the memory. At 1x the picture takes 1280 * 940 * 4 = 4812800 bytes, so
                    // the pieces must stay below about 3.2 million. The small size is checked for
                    // looks only.
                    EXPECT_LT(pieces.bytes() * 3, whole.sizeInBytes() * 2) << pieces.bytes();
                }
                // The second area starts at an uneven place, x = 426 for the wide size and 143 for
                // the narrow one, so a partial drawing has to cope with any start.
                for (const QRect area : {QRect(QPoint(0, 0), size), QRect(size.width() / 3, 41, 120, 97)}) {
                    QImage expected(size * dpr, QImage::Format_ARGB32_Premultiplied);
                    expected.setDevicePixelRatio(dpr);
                    expected.fill(QColor(255, 0, 255));
                    QImage drawn = expected;
                    {
                        QPainter p(&expected);
                        p.setClipRect(area);
                        p.drawImage(QPoint(0, 0), whole);
                    }
                    {
                        QPainter p(&drawn);
                        p.setClipRect(area);
                        pieces.draw(p, area);
                    }
                    EXPECT_EQ(drawn, expected) << area.x();
                }
                if (dpr == 1) {
                    GlassBackdrop widget(GlassMaterial::underWindowBackground, true);
                    // Ties the static painting to the widget: what it shows must equal the
                    // reference picture, pixel for pixel.
                    EXPECT_EQ(renderOver(widget, QColor(255, 0, 255), size), whole);
                }
            }
        }
    }
}

TEST_F(SurfacesTest, DividerIsOnePointHighInEveryLayout)
{
    settings->setTheme(QStringLiteral("midnight"));
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* divider = new GlassDivider;
    // Adding the divider to the layout makes the host its parent, which then deletes it.
    row->addWidget(divider);
    host.resize(300, 40);
    // Applies the layout at once, since the host is never shown. The width is only checked to
    // exceed 200 of the 300 points, because the layout's margins depend on the style.
    row->activate();
    EXPECT_EQ(divider->height(), 1);
    EXPECT_GT(divider->width(), 200);
    const QImage img = renderOver(*divider, kGray);
    EXPECT_TRUE(near(img.pixelColor(5, 0), over(kGray, Theme::fg(), 0.07)));
    settings->setTheme(QStringLiteral("daylight"));
    EXPECT_TRUE(near(renderOver(*divider, kGray).pixelColor(5, 0), over(kGray, Theme::fg(), 0.08)));
}

} // namespace mirelto::test
