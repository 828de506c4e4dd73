// In Arabic the interface runs right to left, while URLs, paths, code, JSON
// and numbers with their units keep reading left to right: each is drawn as
// it is in a left-to-right interface, and what is copied holds no bidi marks.

#include "app/views/DesktopSetup.h"
#include "localisation/L10n.h"
#include "network/views/MetricTile.h"
#include "panels/views/JSONTreeView.h"
#include "store/JSONValue.h"
#include "support/Screenshot.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/CopyButton.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>

using namespace mirelto;

namespace {

// The part of a picture that differs from its top-left pixel (the ground).
QRect ink(const QImage& image)
{
    const QRgb ground = image.pixel(0, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The widget as the screen shows it: painted through its window, in the
// direction the application lays text out, not by render().
QImage onScreen(QWidget& w)
{
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.repaint();
    QCoreApplication::processEvents();
    QImage image = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return image.copy(ink(image));
}

// The lines of text of a picture, each cut to its own width: a text is what
// stands out from the picture's commonest colour (its plate or ground).
std::vector<QImage> textLines(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb plate = 0;
    int most = 0;
    for (const auto& [c, n] : counts)
        if (n > most) {
            most = n;
            plate = c;
        }
    QImage mask(image.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(plate)) > 60)
                mask.setPixel(x, y, 255);
    std::vector<QImage> lines;
    int top = -1;
    for (int y = 0; y <= mask.height(); ++y) {
        bool any = false;
        for (int x = 0; y < mask.height() && x < mask.width() && !any; ++x)
            any = qGray(mask.pixel(x, y)) != 0;
        if (any && top < 0)
            top = y;
        if (!any && top >= 0) {
            const QImage band = mask.copy(0, top, mask.width(), y - top);
            lines.push_back(band.copy(ink(band)));
            top = -1;
        }
    }
    return lines;
}

// Whether two pictures show the same lines of text, allowing for
// antialiasing at another subpixel position.
bool same(const QImage& a, const QImage& b)
{
    const std::vector<QImage> la = textLines(a);
    const std::vector<QImage> lb = textLines(b);
    if (la.size() != lb.size() || la.empty())
        return false;
    for (size_t i = 0; i < la.size(); ++i) {
        if (std::abs(la[i].width() - lb[i].width()) > 1 || la[i].height() != lb[i].height())
            return false;
        const int w = std::min(la[i].width(), lb[i].width());
        int off = 0;
        for (int y = 0; y < la[i].height(); ++y)
            for (int x = 0; x < w; ++x)
                off += (qGray(la[i].pixel(x, y)) != 0) != (qGray(lb[i].pixel(x, y)) != 0);
        if (off * 10 > w * la[i].height())
            return false;
    }
    return true;
}

struct Shown {
    const char* name;
    // Makes a window showing the left-to-right text.
    std::function<QWidget*()> make;
};

} // namespace

TEST(RightToLeft, LeftToRightRunsReadAsInALeftToRightInterface)
{
    L10n::setLanguageForTesting(QStringLiteral("ar"));
    ASSERT_EQ(L10n::lang(), u"ar") << "another test of this process fixed the language first";
    DesktopSetup::apply();
    ASSERT_TRUE(QGuiApplication::isRightToLeft());

    const auto label = [](const char* text) {
        return [text]() -> QWidget* {
            auto* w = new ThemedLabel(QString::fromUtf8(text), ThemedLabel::primary(), [] { return Theme::systemFont(14); });
            w->resize(260, 40);
            return w;
        };
    };
    const std::vector<Shown> cases = {
        {"a path", label("/v1/checkout")},
        {"a duration", label("2.40 s")},
        {"a size", label("2.0 MB")},
        {"a port", label(":9797")},
        {"a metric tile",
         [] {
             auto* w = new MetricTile(QStringLiteral("2.0 MB"), QStringLiteral("/v1/checkout"));
             w->resize(160, 70);
             return w;
         }},
        {"a button", [] { return new StyledButton(QStringLiteral("/v1/checkout"), QString(), GlassButtonStyle{30}); }},
        {"a JSON key",
         [] {
             auto* w = new JSONTreeView(QStringLiteral("$"), *JSONValue::parseUtf8(R"({"cart":{"items":3}})").value);
             w->expandAll();
             w->resize(300, 90);
             return w;
         }},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        std::unique_ptr<QWidget> leftToRight(c.make());
        const QImage expected = onScreen(*leftToRight);
        leftToRight.reset();
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        std::unique_ptr<QWidget> rightToLeft(c.make());
        const QImage shown = onScreen(*rightToLeft);
        test::screenshot(*rightToLeft, QStringLiteral("rtl-%1").arg(QString::fromLatin1(c.name).replace(u' ', u'-')));
        // Aligned to the other side, perhaps, but each line reads the same.
        EXPECT_TRUE(same(shown, expected)) << "the text reads otherwise than left to right";
    }
}

// Inside an Arabic sentence the run keeps its order too: the port of
// "Listening on :9797" ends the line as ":9797", and a copy of the sentence
// is the sentence as written.
TEST(RightToLeft, ARunInsideArabicTextKeepsItsOrderAndCopiesWithoutMarks)
{
    L10n::setLanguageForTesting(QStringLiteral("ar"));
    ASSERT_EQ(L10n::lang(), u"ar") << "another test of this process fixed the language first";
    DesktopSetup::apply();
    const QString run = QStringLiteral(":9797");
    const QString sentence = QStringLiteral("يستمع على ") + run;
    const auto line = [](const QString& text) {
        ThemedLabel label(text, ThemedLabel::primary(), [] { return Theme::systemFont(14); });
        label.resize(300, 40);
        const std::vector<QImage> lines = textLines(onScreen(label));
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? QImage() : lines.front();
    };
    const QImage alone = line(run);
    const QImage within = line(sentence);
    ASSERT_GT(within.width(), alone.width());
    // Right to left, the run is the line's left end, and it reads ":9797",
    // not "9797:" as a right-to-left paragraph would put it: the line begins
    // with the colon's narrow column of ink, not with the width of a 9.
    const QImage reversed = line(QStringLiteral("9797:"));
    const auto firstGlyph = [](const QImage& image) {
        int width = 0;
        for (int x = 0; x < image.width(); ++x) {
            bool inked = false;
            for (int y = 0; y < image.height() && !inked; ++y)
                inked = qGray(image.pixel(x, y)) != 0;
            if (!inked && width > 0)
                break;
            width += inked;
        }
        return width;
    };
    ASSERT_GT(firstGlyph(reversed), firstGlyph(alone) + 1) << "a 9 is wider than a colon";
    EXPECT_LE(firstGlyph(within), firstGlyph(alone) + 1) << "the run reads \"9797:\"";

    ThemedLabel selectable(sentence, ThemedLabel::primary(), [] { return Theme::systemFont(14); });
    selectable.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    onScreen(selectable);
    EXPECT_EQ(selectable.text(), sentence);
    selectable.setFocus();
    QTest::keyClick(&selectable, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&selectable, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sentence) << "a copy holds bidi marks";
    CopyButton copy(sentence);
    copy.click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sentence);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QChar(BidiText::leftToRightIsolate)));
}
