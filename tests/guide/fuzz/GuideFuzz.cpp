// Fuzz targets of the illustration readers: path data and whole fragments.

#include "fuzz/FuzzTarget.h"

#include "guide/ArtData.h"
#include "guide/ArtLibrary.h"
#include "guide/SVGPath.h"

#include <QString>

#include <cmath>

namespace mirelto::fuzz {

namespace {

// Takes any bytes: invalid UTF-8 turns into replacement characters, and the explicit size keeps
// zero bytes inside the text. The result never has more characters than the input has bytes.
QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

void checkPath(const QPainterPath& path, qsizetype inputLength)
{
    // Every command takes at least one token and gives at most one cubic
    // (three elements); closing may add one line.
    require(path.elementCount() <= 4 * inputLength + 2, "the path stays bounded by its text");
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        require(std::isfinite(e.x) && std::isfinite(e.y), "every point is finite");
    }
}

int pathData(const uint8_t* data, size_t size)
{
    const QString input = text(data, size);
    // A token uses up at least one character and separators give none: "M10-5.5.5" has 9
    // characters and 4 tokens.
    require(SVGPath::tokens(input).size() <= input.size(), "no more tokens than characters");
    checkPath(SVGPath::parse(input), input.size());
    return 0;
}

int fragment(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ArtParser parser;
    // The root element lets a fragment with several siblings parse as one document.
    parser.read("<svg>" + bytes + "</svg>");
    // Counted without the added root, so input with no "<" must give no elements.
    require(parser.items.size() <= size_t(bytes.count('<')), "at most one element per tag");
    for (const ArtElement& e : parser.items) {
        require(!e.style.isEmpty(), "every element has a style");
        require(e.motion.isEmpty() || ArtParser::isMotion(e.motion), "motions are the eight names");
        require(std::isfinite(e.opacity) && std::isfinite(e.origin.x()) && std::isfinite(e.origin.y()),
                "numbers are finite");
        // The size of the whole input serves as an upper limit for the text of one element.
        checkPath(e.path, qsizetype(size));
    }
    return 0;
}

QList<QByteArray> pathSeeds()
{
    return {"M 10 L 20 30", "m10 10 20 0 0 20z", "M0 0 C 10 0 20 10 20 20 S 30 40 40 40",
            "M0 0 Q 10 0 10 10 S 20 20 30 30", "M0 0 A 5 5 0 0 1 10 10 L 20 20", "M10-5.5.5", "1e-3,2e+3 h-1v.5",
            "M160 32Q160 36 164 36Q160 36 160 40Q160 36 156 36Q160 36 160 32Z"};
}

QList<QByteArray> fragmentSeeds()
{
    QList<QByteArray> seeds;
    // Taken from the art itself, so a new illustration becomes a seed without a change here.
    for (const auto& [name, svg] : ArtData::svg())
        seeds.append(svg.toUtf8());
    seeds.append(R"(<rect class="twinkle spark" data-o="82 x 72" opacity="abc" width=" 40"/>)");
    // The second tag is never closed before the next one opens, which breaks the document midway.
    seeds.append(R"(<path d="M0 0L5 5"/><rect width="oops" <circle r="9"/>)");
    return seeds;
}

} // namespace

// The names must differ, as the test hands one to the libFuzzer binary in MIRELTO_FUZZ_TARGET to
// say which target to run.
QList<Target> targets()
{
    return {
        {"guide.path", pathData, pathSeeds},
        {"guide.fragment", fragment, fragmentSeeds},
    };
}

} // namespace mirelto::fuzz
