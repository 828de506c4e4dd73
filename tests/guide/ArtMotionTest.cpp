// Motion of the illustrations' elements over time, and how each style draws.

#include "guide/ArtMotion.h"
#include "guide/ArtStyle.h"
#include "guide/SVGPath.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include "../ui/UiTestSupport.h"
#include "ArtElements.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

using namespace mirelto;

namespace {

constexpr double pi = std::numbers::pi;
double deg(double d)
{
    return d * pi / 180;
}

} // namespace

TEST(ArtMotion, ValuesAtGivenTimes)
{
    struct Row {
        const char* motion;
        double time;
        ArtMotion expected;
    };
    const Row rows[] = {
        // A quarter turn clockwise after one second.
        {"spin", 1, {0, pi / 2, 1, 1, 1}},
        {"spin", 5, {0, pi / 2, 1, 1, 1}},
        // At a quarter period the wave is one half.
        {"pulse", 0.55, {0, 0, 1.175, 1.175, 0.775}},
        {"pulse", 1.1, {0, 0, 1.35, 1.35, 0.55}},
        {"float", 1.8, {-4, 0, 1, 1, 1}},
        {"float", 0, {0, 0, 1, 1, 1}},
        // Half a period out of phase with float.
        {"float2", 0, {-4, 0, 1, 1, 1}},
        {"float2", 1.8, {0, 0, 1, 1, 1}},
        {"twinkle", 0, {0, 0, 1, 1, 0.9}},
        {"twinkle", 1.4, {0, 0, 0.55, 0.55, 0.4}},
        {"blink", 0.54, {0, 0, 1, 1, 1}},
        {"blink", 0.55, {0, 0, 1, 1, 0}},
        {"blink", 1.2, {0, 0, 1, 1, 1}},
        {"swing", 0, {0, deg(-8), 1, 1, 1}},
        {"swing", 1.3, {0, deg(8), 1, 1, 1}},
        {"grow", 1.6, {0, 0, 1, 0.82, 1}},
        {"wobble", 1.3, {}},
        {"", 1.3, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.motion << " at " << row.time);
        const ArtMotion m = ArtMotion::at(QString::fromLatin1(row.motion), row.time);
        EXPECT_NEAR(m.dy, row.expected.dy, 1e-9);
        EXPECT_NEAR(m.rotation, row.expected.rotation, 1e-9);
        EXPECT_NEAR(m.scaleX, row.expected.scaleX, 1e-9);
        EXPECT_NEAR(m.scaleY, row.expected.scaleY, 1e-9);
        EXPECT_NEAR(m.alpha, row.expected.alpha, 1e-9);
    }
}

namespace {

// Draws single elements four times enlarged over opaque black.
class ArtStyleTest : public mirelto::test::UiFixture {
protected:
    QImage drawn(const char* style, const char* pathData)
    {
        ArtElement e;
        e.style = QString::fromLatin1(style);
        e.path = SVGPath::parse(QString::fromLatin1(pathData));
        QImage img(160, 160, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(4, 4);
        ArtStyle::draw(e, p);
        return img;
    }
    // The pixel at drawing units (x, y).
    static QColor at(const QImage& img, double x, double y) { return img.pixelColor(int(x * 4), int(y * 4)); }
    static QColor over(const QColor& c, double opacity)
    {
        auto mix = [&](int v) { return int(std::lround(v * opacity * c.alphaF())); };
        return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
    }
    static void near(const QColor& actual, const QColor& expected, const char* what)
    {
        const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                                std::abs(actual.blue() - expected.blue())});
        EXPECT_LE(d, 3) << what << ": " << actual.name().toStdString() << " vs " << expected.name().toStdString();
    }
};

const char* square = "M10 10H30V30H10Z";
// A horizontal line at y 20 from x 10 to x 30.
const char* bar = "M10 20H30";

} // namespace

TEST_F(ArtStyleTest, FillsTakeTheirThemeColours)
{
    settings->setTheme(QStringLiteral("midnight"));
    struct Row {
        const char* style;
        QColor expected;
    };
    const QColor accent = Theme::accent();
    const Row rows[] = {
        {"bg", over(accent, 0.09)},
        {"card", Theme::solidElevated()},
        {"card-on", over(accent, 0.12)},
        {"well", Theme::solidWell()},
        {"accent", accent},
        {"accent-soft", over(accent, 0.20)},
        {"accent-deep", over(accent, 0.70)},
        {"on-accent", over(Theme::onAccent(), 0.85)},
        {"sel", over(accent, 0.16)},
        {"cursor", Theme::text()},
        {"toggle-on", accent},
        {"toggle-off", over(Theme::fg(), 0.20)},
        {"knob", Qt::white},
        {"spark", over(accent, 0.70)},
        {"green", Theme::green()},
        {"red", Theme::red()},
        {"orange", Theme::orange()},
        {"blue", Theme::blue()},
        {"purple", Theme::purple()},
        {"line", over(Theme::fg(), 0.16)},
        {"shiny", over(Theme::fg(), 0.16)},
        // Stroke-only styles leave the inside alone.
        {"ring", Qt::black},
        {"stroke-accent", Qt::black},
        {"handle", Qt::black},
    };
    for (const Row& row : rows)
        near(at(drawn(row.style, square), 20, 20), row.expected, row.style);

    // Colours are read at each draw: a new accent shows at once.
    settings->setAccent(QStringLiteral("#EF4444"));
    near(at(drawn("accent", square), 20, 20), QColor(0xEF, 0x44, 0x44), "accent after a change");
}

TEST_F(ArtStyleTest, StrokesHaveTheirWidthsCapsAndDashes)
{
    settings->setTheme(QStringLiteral("midnight"));
    const QColor accent = Theme::accent();
    const QColor fg = Theme::fg();
    struct Sample {
        double x, y;
        bool painted;
    };
    struct Row {
        const char* style;
        QColor color;
        std::vector<Sample> samples;
    };
    const Row rows[] = {
        // Width 9 with round caps: 4.5 either side and past each end.
        {"handle", over(fg, 0.35), {{20, 16, true}, {20, 24, true}, {20, 25, false}, {6.5, 20, true}, {33.5, 20, true}}},
        // Width 6, round caps.
        {"check", accent, {{20, 22.5, true}, {20, 23.5, false}, {8, 20, true}}},
        // Butt caps stop at the ends.
        {"ring2", over(fg, 0.16), {{20, 20, true}, {9.5, 20, false}, {30.5, 20, false}}},
        {"measure", Theme::orange(), {{20, 20, true}, {9.5, 20, false}}},
        {"trend", accent, {{9.25, 20, true}, {20, 20.75, true}, {20, 21.5, false}}},
        {"stroke-accent", accent, {{9.25, 20, true}, {20, 20.8, true}, {20, 21.4, false}}},
        {"stroke-green", Theme::green(), {{20, 20, true}}},
        {"cable", over(fg, 0.28), {{20, 21.75, true}, {20, 22.5, false}, {8.25, 20, true}}},
        // Dashes 4 on, 4 off in drawing units whatever the width.
        {"ghost", over(fg, 0.20), {{12, 20, true}, {16, 20, false}, {20, 20, true}, {24, 20, false}, {9.5, 20, false}}},
        // 3 on, 4 off, with round caps.
        {"dash", over(fg, 0.32), {{11.5, 20, true}, {15.5, 20, false}, {18.5, 20, true}, {9.6, 20, true}}},
        // 3 on, 2 off.
        {"sel", accent, {{11.5, 20, true}, {14, 20, false}, {16.5, 20, true}, {19, 20, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.style);
        const QImage img = drawn(row.style, bar);
        for (const Sample& s : row.samples) {
            const QColor got = at(img, s.x, s.y);
            if (s.painted)
                near(got, row.color, "painted");
            else
                EXPECT_EQ(got, QColor(Qt::black)) << "at " << s.x << ", " << s.y;
        }
    }
}

TEST_F(ArtStyleTest, CanvasScalesMovesAndFadesEachElementOnItsOwn)
{
    settings->setTheme(QStringLiteral("midnight"));
    using mirelto::test::artElement;
    // A float element 4 units up at 1.8 s, a spinning bar a quarter turn on
    // at 1 s, and a still square that must not inherit either transform.
    const std::vector<ArtElement> list = {
        artElement("accent", "float", "M20 40H40V60H20Z"),
        artElement("accent", "spin", "M100 70H140V80H100Z", QPointF(100, 75)),
        artElement("accent", "", "M160 120H180V140H160Z"),
    };
    auto draw = [&](double time) {
        QImage img(120, 90, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        ArtStyle::canvas(p, list, QSizeF(120, 90), time);
        return img;
    };
    const QColor accent = Theme::accent();
    // 120 wide: every unit is 0.6 pixels.
    const QImage still = draw(0);
    near(still.pixelColor(18, 30), accent, "float at rest");
    near(still.pixelColor(72, 45), accent, "spinning bar at rest");
    near(still.pixelColor(102, 78), accent, "still square");
    const QImage moved = draw(1.8 + 3.6 * 100);
    // Top edge 40 − 4 = 36 units, 21.6 px; at rest it started at 24 px.
    near(moved.pixelColor(18, 22), accent, "floated up");
    EXPECT_EQ(moved.pixelColor(18, 34), QColor(Qt::black));
    const QImage turned = draw(1);
    // Turned clockwise about (100, 75): the bar now points down.
    near(turned.pixelColor(60, 66), accent, "bar turned down");
    EXPECT_EQ(turned.pixelColor(78, 45), QColor(Qt::black));
    near(turned.pixelColor(102, 78), accent, "still square untouched");
}
