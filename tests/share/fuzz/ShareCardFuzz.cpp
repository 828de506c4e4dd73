// Fuzz target over the request card's masking, JSON excerpts and line
// colouring.

#include "fuzz/FuzzTarget.h"

#include "share/ShareExcerpt.h"
#include "share/ShareMask.h"
#include "share/ShareStyle.h"

using mirelto::fuzz::require;

namespace {

// Joins the runs and compares them with the line, so a character that colouring drops, repeats or
// reorders is caught. An empty line is expected to give one space.
void spells(const QString& line, bool json)
{
    QString joined;
    for (const auto& run : mirelto::ShareStyle::highlight(line, json))
        joined += run.text;
    require(joined == (line.isEmpty() ? QStringLiteral(" ") : line), "runs spell the line");
}

int shareCard(const uint8_t* data, size_t size)
{
    namespace M = mirelto::ShareMask;
    // Bytes that are not valid UTF-8 become replacement characters here, so any input yields a
    // string to work on.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString url = M::url(text);
    // Masking what is already masked must change nothing. If the mask text itself were matched and
    // rewritten, the second pass would differ.
    require(M::url(url) == url, "url masking is stable");
    const QString body = M::body(text);
    require(M::body(body) == body, "body masking is stable");
    // The first line names the header, the rest is its value.
    const qsizetype nl = text.indexOf(u'\n');
    // For "Cookie\na=1; b" the name is Cookie and the value "a=1; b". Without a line break the
    // whole input is an Authorization value.
    const QString name = nl < 0 ? QStringLiteral("Authorization") : text.left(nl);
    const QString value = nl < 0 ? text : text.mid(nl + 1);
    // The two cookie headers are tried on every input with the same value, whatever name the input
    // gave.
    for (const QString& header : {name, QStringLiteral("Cookie"), QStringLiteral("Set-Cookie")}) {
        const QString once = M::header(header, value);
        require(M::header(header, once) == once, "header masking is stable");
    }
    // What the text reader takes is JSON to the tree, with the tree's head.
    for (const bool mask : {true, false}) {
        // The check runs one way: if the text reader declines, nothing is compared. If it accepts,
        // the full parser has to accept too and give the same total line count and the same
        // seven-line head, masked or not.
        if (const auto fast = mirelto::ShareExcerpt::head(text.trimmed(), 7, mask)) {
            const auto tree = mirelto::JSONValue::parse(text);
            require(tree.has_value(), "the text reader takes only JSON");
            const M::Head slow = M::head(*tree, 7, mask);
            require(fast->totalLines == slow.totalLines && fast->value == slow.value, "the text's head is the tree's");
        }
    }
    // Colouring sees at most the first 4096 UTF-16 units, which bounds the work per input. The cut
    // can fall inside a string or a surrogate pair, and the runs still have to spell the line.
    spells(text.left(4096), true);
    spells(text.left(4096), false);
    return 0;
}

// The seeds include input that is deliberately malformed: an unclosed string, unbalanced brackets,
// a number with a leading zero, and bytes that are not UTF-8.
QList<QByteArray> seeds()
{
    return {
        "https://jane:pw@h.test/v/eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl?page=2&token=x&&Sig=1#access_token=a&b",
        R"({"user":{"password":{"a":"x","n":7}},"pin":1234,"list":[1,"s",true,null],"u":"a/b"})",
        R"({"refresh_token":"abc","nested":{"otp":[1,2,{"k":"v"}],"x":"\"q\\)",
        "user=jane&secret=s3&key=k",
        "Cookie\na=1; b; =c;; d = e",
        "Set-Cookie\nsid=1; Path=/\n;;\nx",
        "  \"k\" : \"\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\",\t-1.5E-3\xe2\x80\xa6",
        "[[[[[[[[[[{\"session\":\"s\"}]]",
        "\"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\" e\xcc\x81 \xed\xa0\x80 \xff",
        "{\"pin\": 0123}",
        R"({"b":[{"k":1,"k":[2,3]},{"x":"\u00e9"}],"a":{"z":1e5,"y":[true,null]},"a":-0.5})",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"share.card", shareCard, seeds}};
}
