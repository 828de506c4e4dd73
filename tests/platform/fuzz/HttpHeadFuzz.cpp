// Fuzz target over the HTTP engine's reading of response heads, fed line by
// line as libcurl hands them over.

#include "fuzz/FuzzTarget.h"

#include "platform/HTTPHead.h"

#include <QSet>

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

// A small limit lets the fuzzer reach the size check.
constexpr qsizetype limit = 2048;

// Checks what must hold of the fields after each line taken. The set uses lower-cased names, so
// "X-Dup" and "x-dup" have to share one entry, and has() must find it by the lower-case form.
void checkFields(const HTTPHead& head)
{
    QSet<QByteArray> names;
    for (const auto& [name, value] : head.fields()) {
        require(!name.isEmpty(), "a field has a name");
        require(!name.contains(':'), "a name ends at the first colon");
        const QByteArray key = name.toLower();
        require(!names.contains(key), "a repeated name is one field");
        names.insert(key);
        require(head.has(key), "every field is found by its name");
    }
    const HTTPHeaders text = head.text();
    require(text.size() == head.fields().size(), "every field has its text");
    for (size_t i = 0; i < text.size(); ++i) {
        // Each field's bytes must come back from its text by one of two encodings. For the value
        // "caf\xe9", toUtf8() gives c3 a9 at the end and differs, while toLatin1() gives e9 and
        // matches.
        for (const auto& [bytes, shown] : {std::pair(head.fields()[i].first, text[i].first),
                                           std::pair(head.fields()[i].second, text[i].second)})
            require(shown.toUtf8() == bytes || shown.toLatin1() == bytes, "no byte of a field is lost");
    }
}

int httpHead(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    HTTPHead head(limit);
    qsizetype at = 0;
    qsizetype bytes = 0;
    while (at < input.size()) {
        // libcurl hands over whole lines, each with its line break.
        const qsizetype lf = input.indexOf('\n', at);
        // Input without a last line break still yields a final, unterminated line. As end is past
        // at in both cases, the loop moves forward each time.
        const qsizetype end = lf < 0 ? input.size() : lf + 1;
        const QByteArrayView line = input.sliced(at, end - at);
        at = end;
        // The fields and the ended flag are copied before take(), because the checks below compare
        // the head on both sides of the call.
        const std::vector<std::pair<QByteArray, QByteArray>> before = head.fields();
        const bool ended = head.ended();
        const HTTPHead::Line kind = head.take(line);
        // The count restarts at a status line, so the bytes of an interim head such as "100
        // Continue" do not count towards the limit of the head after it.
        bytes = kind == HTTPHead::Line::status ? line.size() : bytes + line.size();
        switch (kind) {
        case HTTPHead::Line::status:
            require(head.fields().empty() && !head.ended(), "a status line starts a new head");
            // Three characters can spell anything from "-99" to "999", hence the negative lower
            // bound.
            require(head.status() >= -99 && head.status() <= 999, "a status has at most three characters");
            break;
        case HTTPHead::Line::tooLarge:
            require(bytes > limit && head.tooLarge(), "only a head past the limit is too large");
            return 0;
        case HTTPHead::Line::trailer:
            require(ended && head.fields() == before, "lines after the head change none of its fields");
            break;
        case HTTPHead::Line::end:
            require(!ended && head.ended() && head.fields() == before, "an empty line ends the head");
            break;
        case HTTPHead::Line::field:
            require(!ended && !head.ended(), "a field belongs to an open head");
            break;
        }
        // A status line is left out of this check, since its own length becomes the count whatever
        // that length is.
        if (kind != HTTPHead::Line::status)
            require(bytes <= limit, "a head within the limit is read");
        checkFields(head);
    }
    return 0;
}

// Starting inputs for the cases with rules of their own: repeated names, several heads in a row, a
// trailer, folded lines, a line without a colon, an empty name, mixed encodings and a one-digit
// status.
QList<QByteArray> seeds()
{
    return {
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Dup: a\r\nx-dup: b\r\nSet-Cookie: s=1\r\n\r\n",
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 302 Found\r\nLocation: /b\r\nX-Hop: 1\r\n\r\n"
        "HTTP/2 204\r\nX-Final:  spaced  \r\n\r\nTrailer: t\r\n",
        "HTTP/1.0 200\r\nX-Folded: one\r\n two\r\n\tthree\r\nNoColon\r\n: empty\r\n\r\n",
        "HTTP/1.1 200 OK\nX-Latin: caf\xe9\nX-Utf8: caf\xc3\xa9\nX-Both: \xef\xbf\xbd\xe9\n\n",
        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n" + QByteArray(64, 'X') + ": v\r\n\r\n",
        "HTTP/1.1 2\r\n  lead: x\r\n\r\n",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"platform.httpHead", httpHead, seeds}};
}
