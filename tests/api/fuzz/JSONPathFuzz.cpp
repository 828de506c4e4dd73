// Fuzz target over body checks by path: the path reader, the lookup that
// finds values without building the whole document, and the comparisons.

#include "fuzz/FuzzTarget.h"

#include "platform/PlainText.h"
#include "api/JSONPath.h"
#include "api/JSONPathLookup.h"

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

// The first line is the path, the second the expected text, the rest the body.
struct Input {
    QString path;
    QString expected;
    QByteArray body;
};

Input split(QByteArrayView bytes)
{
    Input in;
    const qsizetype first = bytes.indexOf('\n');
    if (first < 0) {
        in.path = QString::fromUtf8(bytes);
        return in;
    }
    in.path = QString::fromUtf8(bytes.first(first));
    const QByteArrayView rest = bytes.sliced(first + 1);
    const qsizetype second = rest.indexOf('\n');
    in.expected = QString::fromUtf8(second < 0 ? rest : rest.first(second));
    if (second >= 0)
        in.body = rest.sliced(second + 1).toByteArray();
    return in;
}

int jsonPath(const uint8_t* data, size_t size)
{
    const Input in = split(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QStringList segments = JSONPath::segments(in.path);
    for (const QString& segment : segments) {
        require(!segment.isEmpty() || in.path.contains(u'['), "only brackets make an empty segment");
        if (const std::optional<qint64> at = JSONPath::position(segment))
            require(JSONPath::position(QString::number(*at)) == at, "a position reads back from its digits");
    }

    const std::optional<JSONValue> document = JSONValue::parse(QString::fromUtf8(in.body));
    const JSONValue* found = document ? JSONPath::resolve(*document, segments) : nullptr;
    // The lookup answers as the whole parse would, where it answers at all.
    JSONPathLookup lookup(in.body);
    if (const std::optional<const JSONValue*> quick = lookup.find(in.path)) {
        require(document.has_value(), "the lookup answers only for JSON");
        require((*quick == nullptr) == (found == nullptr), "the lookup finds what the parse finds");
        if (found)
            require(**quick == *found, "the lookup finds the value the parse finds");
    }

    for (const CheckOp op : {CheckOp::equals, CheckOp::notEquals, CheckOp::contains, CheckOp::exists}) {
        const JSONPath::Result r = JSONPath::checkFound(found, op, in.expected);
        require(!r.actual.isEmpty(), "a check shows what it found");
        require(JSONPath::check(document ? &*document : nullptr, in.path, op, in.expected) == r,
                "checking the document checks what the path finds");
        if (op == CheckOp::exists)
            require(r.ok == (found != nullptr), "exists is whether the path finds a value");
    }
    if (found) {
        require(JSONPath::equal(*found, in.expected)
                    != JSONPath::checkFound(found, CheckOp::notEquals, in.expected).ok,
                "not equals is the opposite of equals");
        // A value equals its own text (a string's, when it has no blanks
        // around it); a value other than an array or object holds it too.
        const QString own = found->isString() ? found->toString() : QString::fromUtf8(found->toCompactJson());
        if (!found->isString() || (!own.isEmpty() && trimBlanks(own) == own)) {
            require(JSONPath::equal(*found, own), "a value equals its own text");
            if (!found->isArray() && !found->isObject())
                require(JSONPath::contains(*found, own), "a value holds its own text");
        }
    }
    return 0;
}

QList<QByteArray> seeds()
{
    return {
        "$.items[0].name\nAnn\n{\"items\":[{\"name\":\"Ann\",\"n\":1}],\"total\":2}",
        "items.1\n2.0000000001\n{\"items\":[1,2,3]}",
        "['a.b'][\"c\"]\n{\"d\":[true]}\n{\"a.b\":{\"c\":{\"d\":[true],\"e\":null}}}",
        "$[+1]\n true \n[false,true]",
        "a[0\nx\n{\"a\":[\"x\"]}",
        "$.a.-1\n\n{\"a\":[1]}",
        "x\nCAF\xc3\x89\n{\"x\":\"caf\xc3\xa9 au lait\"}",
        "n\n1e2\n{\"n\":100}",
        "n\n100\n{\"n\":123456789012345678901234567890}",
        "big\n9223372036854775808\n[9223372036854775807]",
        "deep\n[1]\n{\"deep\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}",
        "\n\n\xff{\"a\":1}",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"api.jsonPath", jsonPath, seeds}};
}
