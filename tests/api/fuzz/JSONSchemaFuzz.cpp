// Fuzz target over checking a body against a JSON Schema and inferring a
// schema from a sample body.

#include "fuzz/FuzzTarget.h"

#include "api/JSONSchemaCheck.h"

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

std::optional<JSONValue> read(QByteArrayView bytes)
{
    JSONParseOptions scalars;
    scalars.allowScalars = true;
    return JSONValue::parseUtf8(bytes, scalars).value;
}

// Whether every array in the value holds elements of one schema: inference
// looks at the first element only.
bool uniform(const JSONValue& value)
{
    if (value.isObject()) {
        for (const auto& [key, member] : value.toObject())
            if (!uniform(member))
                return false;
    } else if (value.isArray() && value.size() > 0) {
        const JSONValue first = JSONSchemaCheck::infer(value.toArray().front());
        for (const JSONValue& element : value.toArray())
            if (!uniform(element) || !(JSONSchemaCheck::infer(element) == first))
                return false;
    }
    return true;
}

// The first line is the schema, the rest the value.
int jsonSchema(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lf = bytes.indexOf('\n');
    const std::optional<JSONValue> value = read(lf < 0 ? bytes : bytes.sliced(lf + 1));
    if (!value)
        return 0;

    if (uniform(*value)) {
        QStringList own;
        JSONSchemaCheck::walk(*value, JSONSchemaCheck::infer(*value), QStringLiteral("$"), own, 20);
        require(own.isEmpty(), "a value passes the schema inferred from it");
    }

    const std::optional<JSONValue> schema = lf < 0 ? std::nullopt : read(bytes.first(lf));
    if (!schema)
        return 0;
    QStringList all;
    JSONSchemaCheck::walk(*value, *schema, QStringLiteral("$"), all, 20);
    for (const QString& message : all)
        require(message.startsWith(u'$') && message.contains(QStringLiteral(": ")), "a problem names its path");
    // At a lower limit the walk finds the same first problems and goes on
    // until it has as many as the limit (the node it is in may add a few).
    const int limit = 1 + int(size % 5);
    QStringList first;
    JSONSchemaCheck::walk(*value, *schema, QStringLiteral("$"), first, limit);
    require(first.mid(0, limit) == all.mid(0, limit), "a lower limit keeps the first problems");
    return 0;
}

QList<QByteArray> seeds()
{
    return {
        R"({"type":"object","required":["id","name"],"properties":{"id":{"type":"integer","minimum":1},)"
        R"("name":{"type":"string","minLength":2,"maxLength":5,"pattern":"^[A-Z]"},"tags":{"type":"array",)"
        R"("items":{"enum":["a","b"]},"maxItems":1}},"additionalProperties":false})"
        "\n"
        R"({"id":0,"name":"x\u00e9\u0301","tags":["a","c",1],"extra":null})",
        R"({"type":["number","null"],"maximum":-1e300,"const":5})" "\n" "7.5",
        R"({"type":"string","format":"email"})" "\n" R"("a@b")",
        R"({"format":"uuid","type":"string"})" "\n" R"("123e4567-e89b-12d3-a456-426614174000")",
        R"({"items":{"format":"date-time"},"minItems":9007199254740993})" "\n"
        R"(["2024-02-30T10:00:00Z","2024-01-01",true])",
        R"({"properties":{"u":{"format":"uri"},"i":{"format":"ipv6"},"p":{"pattern":"(a+)+$"}}})" "\n"
        R"({"u":"https://x.test/a b","i":"::1","p":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab"})",
        R"({"pattern":"[","minLength":-1,"maxLength":1e400})" "\n" R"("")",
        "[1,{\"a\":[\"x@y.test\",\"https://h.test\",\"550e8400-e29b-41d4-a716-446655440000\"]}]",
        "\n{\"deep\":" + QByteArray(200, '[') + QByteArray(200, ']') + "}",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"api.jsonSchema", jsonSchema, seeds}};
}
