/*
 * Turns a named fragment into a list of ArtElements and keeps the list for later calls. On a first
 * request the text is wrapped in a root element and streamed through ArtParser, which adds one
 * item for each shape it knows, in document order. The cache and the read counter are shared
 * without a lock, so calls must not overlap between threads.
 */
#include "guide/ArtLibrary.h"

#include "guide/ArtData.h"
#include "guide/SVGPath.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace mirelto {

namespace {

// A missing attribute and one that is not a number both give the fallback.
double numberOr(const QXmlStreamAttributes& attributes, QLatin1String name, double fallback)
{
    if (!attributes.hasAttribute(name))
        return fallback;
    return SVGPath::number(attributes.value(name).toString()).value_or(fallback);
}

QStringList pieces(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    return attributes.value(name).toString().split(u' ', Qt::SkipEmptyParts);
}

int readCount = 0;

} // namespace

// Whole words are compared, so "float2" is not taken for "float". A new motion word has to be
// listed here, or the parser takes it for a style or drops it and the shape stays still.
bool ArtParser::isMotion(QStringView name)
{
    static const QStringList motions = {QStringLiteral("spin"),    QStringLiteral("pulse"), QStringLiteral("float"),
                                        QStringLiteral("float2"),  QStringLiteral("twinkle"),
                                        QStringLiteral("blink"),   QStringLiteral("swing"), QStringLiteral("grow")};
    return std::any_of(motions.begin(), motions.end(), [&](const QString& m) { return m == name; });
}

void ArtParser::startElement(QStringView tag, const QXmlStreamAttributes& a)
{
    ArtElement e;
    if (tag == u"path") {
        e.path = SVGPath::parse(a.value(QLatin1String("d")).toString());
    } else if (tag == u"rect") {
        const double x = numberOr(a, QLatin1String("x"), 0), y = numberOr(a, QLatin1String("y"), 0);
        const double w = numberOr(a, QLatin1String("width"), 0), h = numberOr(a, QLatin1String("height"), 0);
        // The radius is held to half the shorter side: rx 20 on a 10 by 4 rectangle becomes 2. It
        // serves both directions, as ry is not read for a rect.
        const double r = std::max(0.0, std::min({numberOr(a, QLatin1String("rx"), 0), std::abs(w) / 2, std::abs(h) / 2}));
        e.path.addRoundedRect(QRectF(x, y, w, h), r, r);
    } else if (tag == u"circle") {
        const double r = numberOr(a, QLatin1String("r"), 0), cx = numberOr(a, QLatin1String("cx"), 0), cy = numberOr(a, QLatin1String("cy"), 0);
        e.path.addEllipse(QRectF(cx - r, cy - r, 2 * r, 2 * r));
    } else if (tag == u"ellipse") {
        const double cx = numberOr(a, QLatin1String("cx"), 0), rx = numberOr(a, QLatin1String("rx"), 0);
        const double cy = numberOr(a, QLatin1String("cy"), 0), ry = numberOr(a, QLatin1String("ry"), 0);
        e.path.addEllipse(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
    } else {
        // The wrapping svg element also ends up here and adds no item.
        return;
    }
    // Set after the shape is built, since assigning the parsed path replaces the fill rule as
    // well.
    e.path.setFillRule(Qt::WindingFill);

    bool haveStyle = false, haveMotion = false;
    for (const QString& piece : pieces(a, QLatin1String("class"))) {
        if (isMotion(piece)) {
            if (!haveMotion)
                e.motion = piece;
            haveMotion = true;
        } else if (!haveStyle) {
            e.style = piece;
            haveStyle = true;
        }
    }

    // Words that are not numbers are skipped, and the origin is set only if exactly two numbers
    // remain; otherwise it keeps its default.
    std::vector<double> origin;
    for (const QString& piece : pieces(a, QLatin1String("data-o"))) {
        if (auto v = SVGPath::number(piece))
            origin.push_back(*v);
    }
    if (origin.size() == 2)
        e.origin = QPointF(origin[0], origin[1]);

    e.opacity = numberOr(a, QLatin1String("opacity"), 1);
    items.push_back(std::move(e));
}

// Items are appended, so a second read adds to the first. Malformed XML ends the loop, and the
// shapes read before that point stay.
void ArtParser::read(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            startElement(reader.name(), reader.attributes());
    }
}

namespace ArtLibrary {

// References stay valid while the cache grows, because an unordered_map does not move its values
// on a rehash; ArtFrame relies on this for its element pointers. An unknown name is stored as an
// empty list and is not parsed again.
const std::vector<ArtElement>& elements(const QString& name)
{
    // Never emptied: views read these lists on every frame.
    static std::unordered_map<QString, std::vector<ArtElement>> cache;
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    ++readCount;
    ArtParser parser;
    // XML allows a single root element, and a fragment is a row of shapes without one.
    parser.read(QByteArray("<svg>") + ArtData::fragment(name).toUtf8() + QByteArray("</svg>"));
    return cache.emplace(name, std::move(parser.items)).first->second;
}

// Counts parses, not look-ups: asking for "logs" twice adds one.
int reads()
{
    return readCount;
}

} // namespace ArtLibrary

} // namespace mirelto
