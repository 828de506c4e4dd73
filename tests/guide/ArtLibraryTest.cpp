// The stored drawings, their reader and the per-name cache.

#include "guide/ArtData.h"
#include "guide/ArtLibrary.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

#include <map>

using namespace mirelto;

namespace {

// Parses a fragment as the content of one svg root, so a test can list several sibling elements,
// which XML does not allow at the top level. The items are moved out because the parser ends with
// this call.
std::vector<ArtElement> read(const char* fragment)
{
    ArtParser parser;
    parser.read(QByteArray("<svg>") + fragment + "</svg>");
    return std::move(parser.items);
}

} // namespace

// Compares the read counter with its value at the start, because other tests in the same process
// may have read drawings already. The made-up name must not be looked up elsewhere first, or its
// first lookup here would not count as a read. An empty result is cached like any other, so the
// second lookup leaves the counter alone.
TEST(ArtLibrary, UnknownNameGivesAnEmptyListReadOnce)
{
    const int before = ArtLibrary::reads();
    EXPECT_TRUE(ArtLibrary::elements(QStringLiteral("no-such-drawing")).empty());
    EXPECT_EQ(ArtLibrary::reads(), before + 1);
    EXPECT_TRUE(ArtLibrary::elements(QStringLiteral("no-such-drawing")).empty());
    EXPECT_EQ(ArtLibrary::reads(), before + 1);
    // A known name is read once and then shared.
    const auto* first = &ArtLibrary::elements(QStringLiteral("plugin"));
    // Equal addresses show that both calls refer to one stored list and not to copies.
    EXPECT_EQ(&ArtLibrary::elements(QStringLiteral("plugin")), first);
}

TEST(ArtLibrary, SearchReadsAsItsNineElements)
{
    const auto& e = ArtLibrary::elements(QStringLiteral("search"));
    // Stops the test here on a wrong count, since the checks below index up to e[8].
    ASSERT_EQ(e.size(), 9u);
    const char* styles[] = {"bg", "ghost", "ghost", "ghost", "handle", "card", "accent-soft", "stroke-accent", "spark"};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(e[i].style, QString::fromLatin1(styles[i])) << i;
    EXPECT_EQ(e[0].path.boundingRect(), QRectF(34, 127, 132, 14));
    EXPECT_EQ(e[1].path.boundingRect(), QRectF(34, 36, 92, 20));
    EXPECT_EQ(e[5].path.boundingRect(), QRectF(100, 46, 56, 56));
    // The cross is two subpaths.
    EXPECT_EQ(e[7].path.elementCount(), 4);
    EXPECT_EQ(e[8].motion, QStringLiteral("twinkle"));
    // The origin is the centre of the spark's box: 156 + 8/2 = 160 and 32 + 8/2 = 36.
    EXPECT_EQ(e[8].origin, QPointF(160, 36));
    EXPECT_EQ(e[8].path.boundingRect(), QRectF(156, 32, 8, 8));
    // The other eight elements keep the defaults: no motion, origin at zero and full opacity.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(e[i].motion.isEmpty()) << i;
        EXPECT_EQ(e[i].origin, QPointF()) << i;
        EXPECT_EQ(e[i].opacity, 1) << i;
    }
}

TEST(ArtLibrary, AttributesGiveTheseFields)
{
    // One rect per rule; e[i] below is the i-th rect of this text, so a new case belongs at the
    // end or the indices shift.
    const auto e = read(R"(<rect class="twinkle spark"/>)"
                        R"(<rect class="float"/>)"
                        R"(<rect class="card shiny"/>)"
                        R"(<rect class="  card  pulse "/>)"
                        R"(<rect data-o="82 x 72"/>)"
                        R"(<rect data-o="82"/>)"
                        R"(<rect data-o="1 2 3"/>)"
                        R"(<rect opacity="abc"/>)"
                        R"(<rect opacity="0.45"/>)"
                        R"(<rect x="0" y="0" width=" 40" height="10"/>)"
                        R"(<rect x="0" y="0" width="40" height="10" rx="50"/>)");
    ASSERT_EQ(e.size(), 11u);
    // The motion word is taken out of the class wherever it stands, and the style is what remains.
    EXPECT_EQ(e[0].style, QStringLiteral("spark"));
    EXPECT_EQ(e[0].motion, QStringLiteral("twinkle"));
    // A class with nothing but a motion falls back to the style "line".
    EXPECT_EQ(e[1].style, QStringLiteral("line"));
    EXPECT_EQ(e[1].motion, QStringLiteral("float"));
    EXPECT_EQ(e[2].style, QStringLiteral("card"));
    EXPECT_TRUE(e[2].motion.isEmpty());
    EXPECT_EQ(e[3].style, QStringLiteral("card"));
    EXPECT_EQ(e[3].motion, QStringLiteral("pulse"));
    // An origin needs the form "number x number". A single number, or three without the x, leaves
    // it at zero.
    EXPECT_EQ(e[4].origin, QPointF(82, 72));
    EXPECT_EQ(e[5].origin, QPointF(0, 0));
    EXPECT_EQ(e[6].origin, QPointF(0, 0));
    // Unreadable opacity means fully opaque, not invisible.
    EXPECT_EQ(e[7].opacity, 1);
    EXPECT_EQ(e[8].opacity, 0.45);
    // The space in " 40" makes the number unreadable, so the width becomes 0.
    EXPECT_EQ(e[9].path.boundingRect().width(), 0);
    // The corner radius stops at half the shorter side: a stadium 40 × 10.
    const QPainterPath& pill = e[10].path;
    EXPECT_EQ(pill.boundingRect(), QRectF(0, 0, 40, 10));
    EXPECT_TRUE(pill.contains(QPointF(20, 0.5)));
    EXPECT_TRUE(pill.contains(QPointF(5, 5)));
    // With the radius cut from 50 to 5 the corner circle is centred at (5, 5). The point (1, 1) is
    // about 5.66 away from it and so lies outside.
    EXPECT_FALSE(pill.contains(QPointF(1, 1)));
}

TEST(ArtLibrary, ShapesTagsAndMalformedText)
{
    // Four elements come out of this: the circle, the ellipse, the path without data and the path
    // before the broken rect. Reading ends at that rect, so the circle written inside its tag is
    // lost too.
    const auto e = read(R"(<circle cx="10" cy="20" r="5"/>)"
                        R"(<ellipse cx="10" cy="20" rx="6" ry="3"/>)"
                        R"(<g/><text x="1"/><PATH d="M0 0L1 1"/>)"
                        R"(<path/>)"
                        R"(<path d="M0 0L5 5"/><rect width="oops" <circle r="9"/>)");
    // Unknown and upper-case tags add nothing; what came before the
    // malformed tag stays.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].path.boundingRect(), QRectF(5, 15, 10, 10));
    EXPECT_EQ(e[1].path.boundingRect(), QRectF(4, 17, 12, 6));
    // A path without a d attribute still counts as an element, only with nothing to draw.
    EXPECT_TRUE(e[2].path.isEmpty());
    EXPECT_EQ(e[3].path.elementCount(), 2);
}

// What each drawing must hold: its element count, style classes and motions.
TEST(ArtData, EachDrawingMatchesItsDescription)
{
    struct Row {
        const char* name;
        size_t elements;
        const char* styles;
        std::map<QString, int> motions;
    };
    // The rows stand in the order of ArtData::svg(), as the two are compared index by index.
    // Styles are compared as a set, so their order and repeats do not matter, while motions are
    // counted exactly. A changed drawing needs its row changed as well.
    const Row rows[] = {
        {"connect", 18, "bg card ring accent-soft stroke-accent accent green purple dash well line spark",
         {{"spin", 2}, {"pulse", 2}, {"float", 4}, {"twinkle", 2}}},
        {"network", 16, "bg card well red orange green blue line ghost dash accent accent-deep spark",
         {{"float", 2}, {"twinkle", 2}}},
        {"logs", 18, "bg card well red orange green stroke-accent accent line blue spark",
         {{"blink", 1}, {"float", 3}, {"float2", 3}, {"twinkle", 1}}},
        {"errors", 11, "bg card accent-soft check orange green purple blue red spark", {{"twinkle", 3}, {"pulse", 1}}},
        {"search", 9, "bg ghost handle card accent-soft stroke-accent spark", {{"twinkle", 1}}},
        {"database", 12, "bg card ring2 accent-soft accent green ring spark", {{"pulse", 1}, {"float", 3}, {"twinkle", 2}}},
        {"websocket", 13, "bg cable card line stroke-accent accent-soft stroke-green spark",
         {{"pulse", 1}, {"float", 2}, {"float2", 2}, {"twinkle", 1}}},
        {"select", 9, "bg card line card-on accent stroke-accent cursor", {{"pulse", 1}}},
        {"layout", 13, "bg card well line sel measure accent on-accent dash spark", {{"float", 2}, {"twinkle", 2}}},
        {"state", 15, "bg branch card-on accent card blue line green purple orange stroke-accent spark",
         {{"float", 2}, {"twinkle", 1}}},
        {"storage", 10, "bg card accent-soft ring2 accent line spark", {{"float", 2}, {"twinkle", 2}}},
        {"charts", 12, "bg card ring green red trend accent spark", {{"grow", 5}, {"pulse", 1}, {"twinkle", 2}}},
        {"push", 11, "bg card accent line red spark", {{"swing", 2}, {"pulse", 1}, {"twinkle", 2}}},
        {"rules", 14, "bg card purple line toggle-on knob orange toggle-off ghost stroke-accent spark",
         {{"pulse", 1}, {"twinkle", 1}}},
        {"navigation", 11, "bg card card-on accent line dash spark", {{"float", 2}, {"twinkle", 1}}},
        {"plugin", 7, "bg card accent-soft accent on-accent spark", {{"float", 2}, {"twinkle", 2}}},
    };
    ASSERT_EQ(ArtData::svg().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ArtData::svg()[i].first, QString::fromLatin1(row.name));
        const auto& list = ArtLibrary::elements(QString::fromLatin1(row.name));
        // A wrong count ends the whole test, so the drawings after this one go unchecked until it
        // is put right.
        ASSERT_EQ(list.size(), row.elements);

        // The floor shadow comes first: an ellipse centred at y 134, 7 high each way.
        EXPECT_EQ(list[0].style, QStringLiteral("bg"));
        EXPECT_EQ(list[0].path.boundingRect().center().y(), 134);
        EXPECT_EQ(list[0].path.boundingRect().height(), 14);

        QSet<QString> styles;
        std::map<QString, int> motions;
        // QPointF has no less-than operator, so the map is given one: by x, then by y.
        std::map<QPointF, int, bool (*)(const QPointF&, const QPointF&)> swingOrigins(
            [](const QPointF& a, const QPointF& b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); });
        for (const ArtElement& e : list) {
            styles.insert(e.style);
            const QRectF box = e.path.boundingRect();
            // Lines have boxes without width or height.
            EXPECT_TRUE(box.left() >= 0 && box.top() >= 0 && box.right() <= 200 && box.bottom() <= 150)
                << e.style.toStdString();
            if (e.motion.isEmpty())
                continue;
            ++motions[e.motion];
            // These motions only shift an element or switch it on and off, so they have no use for
            // an origin.
            if (e.motion == u"float" || e.motion == u"float2" || e.motion == u"blink") {
                EXPECT_EQ(e.origin, QPointF()) << e.motion.toStdString();
            } else if (e.motion == u"grow") {
                // Grow stretches the height alone; from the middle of the bottom edge the base
                // stays in place while the top moves.
                EXPECT_EQ(e.origin, QPointF(box.center().x(), box.bottom()));
            } else if (e.motion == u"swing") {
                // Pivots are collected rather than held against the element's box, and compared
                // once the whole drawing has been seen.
                ++swingOrigins[e.origin];
            } else {
                // Spin, pulse and twinkle turn or scale about a point in the element itself. One
                // unit of slack on each side also gives flat lines a box that can contain a point.
                EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(e.origin)) << e.motion.toStdString();
            }
        }
        const QStringList expected = QString::fromLatin1(row.styles).split(u' ');
        EXPECT_EQ(styles, QSet<QString>(expected.begin(), expected.end()));
        // Only motions that were met have an entry, so a motion missing from either side fails
        // just as a wrong count does.
        EXPECT_EQ(motions, row.motions);
        // A bell and its clapper swing about one pivot.
        if (row.motions.count(QStringLiteral("swing")))
            EXPECT_EQ(swingOrigins.size(), 1u);
    }
}
