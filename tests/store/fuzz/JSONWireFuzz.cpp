// Fuzz target over JSON parsing, writing and the lenient field reading of
// app messages.

#include "fuzz/FuzzTarget.h"

#include "json/JSONValue.h"
#include "store/Wire.h"

using mirelto::JSONParseOptions;
using mirelto::JSONValue;
using mirelto::fuzz::require;
namespace Wire = mirelto::Wire;

namespace {

// The results are dropped because any type of field is acceptable input here; the point is that
// each reader copes with it. Keys go through the level mapping as arbitrary names.
void readFields(const JSONValue& message)
{
    for (const auto& [key, field] : message.toObject()) {
        (void)Wire::date(&field);
        (void)Wire::boolean(&field);
        (void)Wire::number(&field, 0);
        (void)Wire::integer(&field, 0);
        (void)Wire::text(&field);
        // Goes one level deeper, into lists of objects with a ts, the shape of the "nlog" seed.
        for (const JSONValue& entry : Wire::list(&field))
            (void)Wire::integer(entry, u"ts", 0);
        (void)Wire::strings(&field);
        (void)mirelto::NativeLevel::map(key);
    }
}

// Returns 0 for rejected and accepted input alike; broken rules are reported through require
// alone.
int json(const uint8_t* data, size_t size)
{
    // The view borrows the input without copying. The parse from a QString is not compared with
    // the others, since fromUtf8 replaces invalid bytes and so may see a different text.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)JSONValue::parse(QString::fromUtf8(bytes));
    // Scalars are allowed so that an input such as "fragment" gets through, and so that its
    // written form can be read back with the same options.
    JSONParseOptions scalars;
    scalars.allowScalars = true;
    const auto parsed = JSONValue::parseUtf8(bytes, scalars);
    // The fast tape reading and the on-demand reader agree on every input.
    JSONParseOptions onDemand = scalars;
    // Copied from the first options, so the two runs differ in this setting alone.
    onDemand.tape = false;
    const auto slow = JSONValue::parseUtf8(bytes, onDemand);
    require(parsed.value.has_value() == slow.value.has_value(), "both readers accept the same texts");
    require(parsed.error == slow.error, "both readers give the same error");
    if (parsed && slow) {
        require(*parsed.value == *slow.value, "both readers build the same tree");
        require(parsed.value->toCompactJson() == slow.value->toCompactJson(), "both trees write the same text");
    }
    // Rejection is a normal outcome but has to carry a reason. Past this point the value may be
    // dereferenced.
    if (!parsed) {
        require(!parsed.error.isEmpty(), "a failed parse says why");
        return 0;
    }
    const JSONValue& v = *parsed.value;

    // Whatever was read is written back as JSON that reads as the same tree.
    for (bool pretty : { false, true }) {
        const QByteArray text = pretty ? v.toPrettyJson(true) : v.toCompactJson();
        const auto again = JSONValue::parseUtf8(text, scalars);
        require(again.value.has_value(), "written JSON parses");
        require(*again.value == v, "written JSON reads back equal");
    }
    (void)v.preview();
    // Scalars are shown whole; only arrays and objects are cut for one-line cells.
    require(!(v.isArray() || v.isObject()) || v.compact().size() <= 400, "compact text of a container is cut");
    (void)v.compactText();
    (void)v.minified();
    require(v.search(QStringLiteral("a"), 5).size() <= 5, "search keeps to its limit");

    // Derives the path from up to eight input bytes, so a run can be repeated. Each byte gives a
    // step from 0 to 3: an input starting with {"a has the bytes 123, 34 and 97, and so the steps
    // 3, 2, 1.
    QStringList path;
    for (size_t i = 0; i < size && i < 8; ++i)
        path << QString::number(data[i] % 4);
    (void)v.updating(path, JSONValue(1));
    (void)v.updating(path, std::nullopt);

    readFields(v);
    return 0;
}

// Starting inputs for both outcomes: whole messages, numbers at the limits of precision, a
// repeated key, lone surrogate escapes and 301 nested arrays, but also a cut-off array and bytes
// that are not UTF-8, which lead into the failure branch.
QList<QByteArray> seeds()
{
    return {
        R"({"t":"net.start","id":"7","method":"post","url":"https://h.test/a?b=1","ts":1700000000000,
            "headers":{"Content-Type":"application/json"},"body":"{\"q\":\"query A { a }\"}"})",
        R"({"t":"state","state":{"a":[1,2.5,-0,1e300,9007199254740993,true,null,"\u00e9\ud83d\ude00"]}})",
        R"({"t":"nlog","entries":[{"ts":-1,"level":"fault","msg":"x"},3,{"ts":"1"}]})",
        R"([{"": {"": []}}, "\/\b\f\n\r\t\u0000\u001f"])",
        R"({"a":1,"a":2,"\uffff":3,"\ud800\udc00":4})",
        "  \"fragment\"  ",
        "123456789012345678901234567890",
        "[0.40070071669260704138,-12345678901234567890123e-30]",
        "[" + QByteArray(300, '[') + QByteArray(300, ']') + "]",
        "{\"k\":\"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\"}",
        "[1,",
        "\xff\xfe",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"store.json", json, seeds}};
}
