// Path data and numbers of the illustrations' SVG subset.

#include "guide/SVGPath.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <clocale>
#include <string>

using namespace mirelto;

namespace {

QString num(double v)
{
    return QString::number(v, 'g', 4);
}

// The path's segments as text: "M x y", "L x y", "C x1 y1 x2 y2 x y".
QStringList segments(const QPainterPath& path)
{
    QStringList out;
    // A path's data starts with a moveto to the origin; alone it is no segment.
    if (path.elementCount() == 1 && path.elementAt(0).x == 0 && path.elementAt(0).y == 0)
        return out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            out << QStringLiteral("M %1 %2").arg(num(e.x), num(e.y));
        } else if (e.isLineTo()) {
            out << QStringLiteral("L %1 %2").arg(num(e.x), num(e.y));
        } else if (e.isCurveTo()) {
            const auto c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            out << QStringLiteral("C %1 %2 %3 %4 %5 %6")
                       .arg(num(e.x), num(e.y), num(c2.x), num(c2.y), num(end.x), num(end.y));
            i += 2;
        }
    }
    return out;
}

} // namespace

TEST(SVGPath, PathDataGivesTheseSegments)
{
    struct Row {
        const char* data;
        QStringList expected;
    };
    const Row rows[] = {
        // A letter where an operand belongs reads as 0 and is used up.
        {"M 10 L 20 30", {"M 10 0", "L 20 30"}},
        // Relative moveto continues as relative lines; z goes back to the start.
        {"m10 10 20 0 0 20z", {"M 10 10", "L 30 10", "L 30 30", "L 10 10"}},
        // S reflects the last cubic control point about the current point.
        {"M0 0 C 10 0 20 10 20 20 S 30 40 40 40", {"M 0 0", "C 10 0 20 10 20 20", "C 20 30 30 40 40 40"}},
        // After a quadratic curve S starts at the current point.
        {"M0 0 Q 10 0 10 10 S 20 20 30 30", {"M 0 0", "C 6.667 0 10 3.333 10 10", "C 10 10 20 20 30 30"}},
        // Unknown commands skip every number up to the next letter.
        {"M0 0 A 5 5 0 0 1 10 10 L 20 20", {"M 0 0", "L 20 20"}},
        {"M0 0 T 5 5 L 1 1", {"M 0 0", "L 1 1"}},
        {"M10 10 L", {"M 10 10"}},
        // Numbers before any letter run the initial moveto.
        {"5 5 10 10", {"M 5 5", "L 10 10"}},
        {"M0 0 Z 5 5 L 10 0", {"M 0 0", "L 10 0"}},
        // Relative lines, horizontal and vertical ones, absolute and relative.
        {"m5 5h10v10H0V0", {"M 5 5", "L 15 5", "L 15 15", "L 0 15", "L 0 0"}},
        {"M10 10l5 5 5-5", {"M 10 10", "L 15 15", "L 20 10"}},
        {"M10 10c0 10 10 10 10 0s10-10 10 0", {"M 10 10", "C 10 20 20 20 20 10", "C 20 0 30 0 30 10"}},
        {"M10 10q5 5 10 0", {"M 10 10", "C 13.33 13.33 16.67 13.33 20 10"}},
        // Missing operands at the end read as 0.
        {"M10 10 C 1 2 3", {"M 10 10", "C 1 2 3 0 0 0"}},
        // Packed numbers: a sign or a second point starts the next one.
        {"M10-5.5.5", {"M 10 -5.5", "L 0.5 0"}},
        // A step that overflows is dropped; drawing goes on from before it.
        {"m1e127 0 9e127 0 L 1 1", {"M 1e+127 0", "L 1 1"}},
        {"M1e200 0 L 1 1", {"M 0 0", "L 1 1"}},
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data);
        const QPainterPath path = SVGPath::parse(QString::fromLatin1(row.data));
        EXPECT_EQ(segments(path), row.expected);
        EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    }
}

TEST(SVGPath, TokensSplitAtLettersSpacesCommasSignsAndSecondPoints)
{
    const std::pair<const char*, QStringList> rows[] = {
        {"M10-5.5.5", {"M", "10", "-5.5", ".5"}},
        {"1e-3", {"1e-3"}},
        // Only a lower-case e is an exponent.
        {"2E1", {"2", "E", "1"}},
        {"1,2 ,3", {"1", "2", "3"}},
        // Other white space stays inside a token.
        {"1\t2", {"1\t2"}},
        {"--1", {"-", "-1"}},
    };
    for (const auto& [data, expected] : rows) {
        SCOPED_TRACE(data);
        EXPECT_EQ(SVGPath::tokens(QString::fromLatin1(data)), expected);
    }
}

TEST(SVGPath, NumbersAreWholeTextsInTheCLocale)
{
    const std::pair<const char*, std::optional<double>> rows[] = {
        {"40", 40},       {"-1.5e2", -150},      {"+3", 3},           {".5", 0.5},
        {" 40", {}},      {"40 ", {}},           {"", {}},            {"1x", {}},
        {"1,5", {}},      {"nan", {}},           {"1e999", {}},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SVGPath::number(QString::fromLatin1(text)), expected);
    }
    // A decimal comma locale must not change how points read.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        EXPECT_EQ(SVGPath::number(QStringLiteral("1.5")), 1.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}
