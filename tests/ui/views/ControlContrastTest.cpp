// Every control stands out from the ground it sits on: the outline a user
// finds it by has at least 3:1 contrast against that ground, in the dark and
// in the light theme, measured on the rendered pixels.

#include "ViewFixture.h"

#include "ui/views/ApplicationTheme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/Row.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/WholeNumberField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace mirelto::test {

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright the eye finds it. Black gives 0 and white gives 1.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        // The curve has two pieces: a straight part for near-black values, up to 10 of 255 (10 /
        // 255 = 0.039), and a power above that.
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The ratio does not depend on the order of the arguments, since the lighter colour always goes on
// top. Equal colours give 1, and black against white gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a control's edge: on each side, the strongest pixel of the
// band just inside the edge against the ground outside; the weakest side
// counts.
double edgeContrast(const QImage& image, const QRect& box, QRgb ground)
{
    // Three pixels leave room for an outline that is softened at the edge or drawn slightly inside
    // it.
    const int band = 3;
    // Above the highest possible ratio of 21, so the first side measured replaces it.
    double weakest = 1e9;
    // Walks from an edge point inwards by (dx, dy) and keeps the best ratio. It starts at 1, the
    // ratio of no difference, so a side that lies wholly outside the image counts as invisible and
    // fails the test.
    const auto strongest = [&](int x0, int y0, int dx, int dy) {
        double best = 1;
        for (int i = 0; i < band; ++i) {
            const int x = x0 + i * dx;
            const int y = y0 + i * dy;
            if (image.rect().contains(x, y))
                best = std::max(best, contrast(image.pixel(x, y), ground));
        }
        return best;
    };
    // Each side is sampled on one line through the centre only. QRect's right() and bottom() are
    // the last pixels inside the box, so all four walks start within it.
    const QPoint c = box.center();
    weakest = std::min(weakest, strongest(box.left(), c.y(), 1, 0));
    weakest = std::min(weakest, strongest(box.right(), c.y(), -1, 0));
    weakest = std::min(weakest, strongest(c.x(), box.top(), 0, 1));
    weakest = std::min(weakest, strongest(c.x(), box.bottom(), 0, -1));
    return weakest;
}

// An entry with only a name and a maker keeps the default outline, the whole widget. Entries whose
// visible edge is a smaller part pass their own function.
struct Control {
    const char* name;
    std::function<QWidget*()> make;
    // What outlines the control inside the widget (a check box's box).
    std::function<QRect(QWidget*)> outline = [](QWidget* w) { return w->rect(); };
};

// Asks the widget's current style where it draws the indicator. Anything that is not a radio
// button, the switch included, is asked for its check box indicator. The result is in widget
// coordinates and is used as image pixels unchanged.
QRect indicator(QWidget* w)
{
    QStyleOptionButton option;
    option.initFrom(w);
    const QStyle::SubElement element =
        qobject_cast<QRadioButton*>(w) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    return w->style()->subElementRect(element, &option, w);
}

class ControlContrast : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ApplicationTheme::install();
    }
};

} // namespace

// Measures each control on two grounds in each of two themes, with a new widget for each
// measurement, so no state carries over from one theme to the next.
TEST_F(ControlContrast, EveryControlsOutlineHasThreeToOneAgainstItsGroundInBothThemes)
{
    const std::vector<Control> controls = {
        {"check box", [] { return new QCheckBox(QStringLiteral("Use TLS")); }, indicator},
        {"checked check box",
         [] {
             auto* c = new QCheckBox(QStringLiteral("Use TLS"));
             c->setChecked(true);
             return c;
         },
         indicator},
        {"switch", [] { return Row::switchControl(nullptr); }, indicator},
        {"radio button", [] { return new QRadioButton(QStringLiteral("One")); }, indicator},
        {"pop-up picker",
         [] {
             auto* c = new QComboBox;
             c->addItems({QStringLiteral("GET"), QStringLiteral("POST")});
             return c;
         }},
        {"text field", [] { return new GlassField(QStringLiteral("Host")); }},
        {"number field", [] { return new WholeNumberField(200); }},
        {"search field", [] { return new GlassSearchField(QStringLiteral("Filter"), QStringLiteral("magnifyingglass")); }},
        {"code editor",
         [] {
             auto* e = new CodeEditor;
             e->resize(200, 80);
             return e;
         }},
        {"glass button", [] { return new StyledButton(QStringLiteral("Test"), QString(), GlassButtonStyle{30}); }},
        {"accent glass button",
         [] { return new StyledButton(QStringLiteral("Save"), QString(), AccentGlassButtonStyle{30}); }},
        {"glass icon button",
         [] { return new StyledButton(QString(), QStringLiteral("trash"), GlassIconButtonStyle{30}); }},
        {"outline button", [] { return new StyledButton(QStringLiteral("Cancel"), QString(), OutlineButtonStyle{}); }},
        {"primary button", [] { return new StyledButton(QStringLiteral("Save"), QString(), PrimaryButtonStyle{}); }},
        {"segmented pills",
         [] {
             return new SegmentedPills({{0, QStringLiteral("Tree")}, {1, QStringLiteral("Text")}}, 0);
         }},
    };
    for (const char* theme : {"midnight", "daylight"}) {
        // The theme has to be set before the grounds are read in the loop below, because they are
        // colours of the current theme. The event round lets queued work run before widgets are
        // made.
        settings->setTheme(QString::fromLatin1(theme));
        QCoreApplication::processEvents();
        for (const QColor& ground : {Theme::solidSurface(), Theme::solidElevated()}) {
            // One picture of all of them on this ground, for a look by eye.
            QImage sheet(760, 50 * int(controls.size()) + 60, QImage::Format_ARGB32_Premultiplied);
            sheet.fill(ground);
            QPainter onSheet(&sheet);
            int y = 10;
            for (const Control& c : controls) {
                SCOPED_TRACE(std::string(theme) + ", " + c.name + " on " + ground.name().toStdString());
                // The widget has no parent, so the pointer owns it and deletes it at the end of
                // the round.
                std::unique_ptr<QWidget> w(c.make());
                const QImage image = renderOver(*w, ground);
                // Read from the same live widget after it was rendered, so the box matches the
                // size it has by then.
                const QRect box = c.outline(w.get());
                const double measured = edgeContrast(image, box, ground.rgb());
                // An expectation rather than an assertion: a weak control is reported, and the
                // rest are still measured and drawn on the sheet.
                EXPECT_GE(measured, 3.0) << "outline contrast " << measured;
                onSheet.setPen(Theme::text());
                onSheet.drawText(QRect(10, y, 200, 30), Qt::AlignVCenter, QString::fromLatin1(c.name));
                onSheet.drawImage(220, y, image);
                onSheet.drawText(QRect(520, y, 200, 30), Qt::AlignVCenter, QString::number(measured, 'f', 2) + QStringLiteral(":1"));
                // A row is at least 40 high; a taller picture takes its own height plus 10. An 80
                // pixel picture moves the next row down by 90.
                y += std::max(40, image.height() + 10);
            }
            // Painting must be finished before the image is handed on.
            onSheet.end();
            // The colour name starts with a hash sign, which mid(1) drops from the picture's name.
            keepRender(sheet, QStringLiteral("controls-%1-on-%2").arg(QString::fromLatin1(theme), ground.name().mid(1)));
        }
    }
}

} // namespace mirelto::test
