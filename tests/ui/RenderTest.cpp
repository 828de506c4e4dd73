#include "UiTestSupport.h"

#include "ui/CodeBlock.h"
#include "ui/RichText.h"
#include "ui/StyledText.h"

#include <QDir>
#include <QImage>
#include <QPainter>

using namespace mirelto;
using mirelto::test::UiFixture;

namespace {

bool near(QRgb a, QColor b, int tolerance = 12)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
        && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

int countNear(const QImage& img, const QRect& area, const QColor& colour, int tolerance = 30)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(img.pixel(x, y), colour, tolerance);
    return n;
}

} // namespace

// Draws a code block and a help paragraph on the midnight surface and keeps
// the picture (build/.../ui-render.png) for a look by eye.
TEST_F(UiFixture, CodeBlockAndRichTextRenderOffscreen)
{
    settings->setMonoFont("JetBrains Mono");
    QImage img(560, 220, QImage::Format_ARGB32_Premultiplied);
    img.fill(Theme::solidSurface());
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QStringList lines = {"npm install react-native-mirelto --save", "import { Mirelto } from 'react-native-mirelto'",
                               "Mirelto.configure({ host: '192.168.1.20', port: 9797 }).connect()"};
    const QRectF block(20, 20, 520, CodeBlock::height(lines, 12, 520 - 2 * CodeBlock::kPaddingX));
    CodeBlock::paint(p, block, lines, 12, block.width() - 2 * CodeBlock::kPaddingX);

    const auto paragraph = RichText::attributed(
        QString::fromUtf8("Press `⌘K` to search, run `npx mirelto` and keep **the app open** while it connects."), 13,
        Theme::secondaryText());
    const double top = block.bottom() + 24;
    const double used = StyledTextKit::draw(p, paragraph, QPointF(20, top), 520);
    p.end();
    img.save(QStringLiteral(MIRELTO_BINARY_DIR "/ui-render.png"));

    EXPECT_GT(used, 15.0);
    // The plate darkens the surface (black at 35 %) inside its rim.
    const QColor surface = Theme::solidSurface();
    const QColor plate(int(surface.red() * 0.65), int(surface.green() * 0.65), int(surface.blue() * 0.65));
    EXPECT_TRUE(near(img.pixel(int(block.right()) - 4, int(block.center().y())), plate, 3));
    EXPECT_TRUE(near(img.pixel(10, 10), surface, 0));
    // Highlighted tokens show their colours: purple shell word, string green,
    // number blue, bright cyan call.
    const QRect code = block.toAlignedRect();
    EXPECT_GT(countNear(img, code, Theme::purple()), 20);
    EXPECT_GT(countNear(img, code, Theme::jsonString()), 20);
    EXPECT_GT(countNear(img, code, Theme::jsonNumber()), 10);
    EXPECT_GT(countNear(img, code, Theme::rgb(0x6FF0FF)), 10);
    // The code span's tint and the bold prose in the text colour.
    const QRect text(20, int(top), 520, int(used));
    QColor tint = Theme::accent();
    const QColor tinted((tint.red() * 13 + surface.red() * 87) / 100, (tint.green() * 13 + surface.green() * 87) / 100,
                        (tint.blue() * 13 + surface.blue() * 87) / 100);
    EXPECT_GT(countNear(img, text, tinted, 4), 100);
    EXPECT_GT(countNear(img, text, Theme::text(), 20), 20);
}
