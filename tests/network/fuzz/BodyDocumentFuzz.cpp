// Fuzz target over making a body ready to show: reading it as JSON from its
// text or from the UTF-8 it came as, its display text, where the text view
// cuts it, and its finds.

#include "fuzz/FuzzTarget.h"

#include "panels/BodyDocument.h"

#include <QTextBoundaryFinder>

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

// Where the first `limit` user-perceived characters end, counted over the
// whole text at once.
qsizetype graphemeEndWhole(const QString& text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // A text with fewer characters than the limit ends at its size. With "e", a combining accent
    // and "x", a limit of 1 gives 2, as the accent belongs to the e.
    for (qsizetype count = 0; count < limit; ++count)
        if (finder.toNextBoundary() < 0)
            return text.size();
    return finder.position();
}

void sameDocument(const BodyDocument& a, const BodyDocument& b, const char* what)
{
    // The values are compared only once both documents are known to be JSON, so neither is
    // dereferenced without one.
    require(a.isJson() == b.isJson() && (!a.isJson() || *a.json() == *b.json()), what);
    require(a.displayText() == b.displayText() && a.shownText() == b.shownText(), what);
}

// The first byte steers the limits and the query, and the rest is the body, so an empty input has
// nothing to test.
int bodyDocument(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray utf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    // Invalid bytes become replacement characters here, so the readings from bytes and from text
    // must agree on damaged input too.
    const QString text = QString::fromUtf8(utf8);

    const BodyDocument fromText(text);
    require(fromText.complete(), "a document is made whole");
    sameDocument(BodyDocument(text, true, utf8), fromText, "the UTF-8 reads as its text does");
    // With room behind the bytes the reader reads them where they lie.
    QByteArray roomy;
    // Reserved before the append, which then fills that block and leaves at least 64 bytes of room
    // behind the body.
    roomy.reserve(utf8.size() + 64);
    roomy.append(utf8);
    sameDocument(BodyDocument(text, true, roomy), fromText, "the UTF-8 read in place reads as its text does");
    // Compared twice: what it shows straight away, and the whole document it becomes through
    // completed().
    const BodyDocument first = BodyDocument::firstPart(text);
    require(first.shownText() == fromText.shownText(), "the first part shows what the whole shows");
    sameDocument(first.completed(), fromText, "the first part completed is the whole");

    const BodyDocument plain(text, false);
    require(!plain.isJson() && plain.displayText() == text, "plain text is shown as it is");
    if (!fromText.isJson())
        require(fromText.displayText() == text, "a body that is not JSON is shown as it is");

    const qsizetype limit = 1 + data[0] % 64;
    require(BodyDocument::graphemeEnd(text, limit) == graphemeEndWhole(text, limit),
            "the cut is where the whole text's characters put it");

    // The query is cut from the text itself so that finds are likely. A first byte of 5 takes 1 +
    // 5 % 3 = 3 characters from position 1 + 5 % 7 = 6. A text too short for that gives an empty
    // query, which any line contains.
    const QString query = text.mid(1 + data[0] % 7, 1 + data[0] % 3);
    const qsizetype most = 1 + data[0] % 5;
    const QList<JSONValue::Hit> hits = BodyDocument::lineHits(text, query, most);
    require(hits.size() <= most, "line finds keep to their limit");
    // A hit's path is its line number as text. Starting from 0 and asking for more each time means
    // numbers begin at 1 and no line is reported twice.
    qint64 line = 0;
    for (const JSONValue::Hit& hit : hits) {
        require(hit.value.contains(query, Qt::CaseInsensitive) && !hit.value.contains(u'\n'), "a find is a line with the query");
        require(hit.path.toLongLong() > line, "finds go down the lines");
        line = hit.path.toLongLong();
    }
    require(fromText.find(query).size() <= BodyDocument::hitLimit, "finds keep to their limit");
    return 0;
}

// Each seed begins with the steering byte. The bodies include a byte order mark, invalid UTF-8, a
// lone surrogate, joined emoji, mixed line ends, deep nesting and numbers too large for a double.
QList<QByteArray> seeds()
{
    return {
        "\x05{\"b\":[1,2.5,\"x/y\"],\"a\":{\"k\":null},\"u\":\"caf\xc3\xa9 \xf0\x9f\x98\x80\"}",
        "\x11  [1,2,3]\r\n",
        "\x02\xef\xbb\xbf{\"bom\":true}",
        "\x03{\"bad\":\"\xff\"}",
        "\x04{\"lone\":\"\xed\xa0\x80\"}",
        "\x07[\"e\xcc\x81\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\",\"\\ud83d\"]",
        "\x21line one\r\nLINE two\nline three\n\nOne more line",
        "\x09\x0b{\"v\":1}\xc2\xa0",
        "\x0a{\"a\":1} trailing",
        "\x3f" + QByteArray(300, '[') + QByteArray(300, ']'),
        "\x13{\"n\":123456789012345678901234,\"f\":0.40070071669260704138,\"e\":1e400}",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"network.body", bodyDocument, seeds}};
}
