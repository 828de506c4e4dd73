/*
 * Holds the decisions behind editing a response check, apart from any drawing code. A preset
 * becomes a new check, and a schema preset takes its text from the last response body when one
 * could be parsed. Validator choices are stored as plain text in the check's value, so reading and
 * writing them must stay mirror images. The remaining functions tell an editor which inputs a
 * check needs and whether schema text can be parsed.
 */
#include "api/ApiChecksLogic.h"

#include "api/ApiResponse.h"
#include "api/JSONSchemaCheck.h"
#include "localisation/L10n.h"
#include "json/JSONValue.h"

namespace mirelto::ApiChecksLogic {

namespace {

// Used for both reading and writing; changing it would make stored regex checks read as another
// validator.
const QLatin1String regexPrefix("regex:");

} // namespace

const std::vector<Preset>& presets()
{
    // Made per language: the titles are translated once the language is fixed.
    static const std::vector<Preset> table = [] {
        using K = ApiCheckKind;
        return std::vector<Preset> {
            {L10n::tr("Status = 200", "Статус = 200"), QStringLiteral("checkmark.circle"), K::status, {},
             CheckOp::equals, QStringLiteral("200")},
            {L10n::tr("Status is 2xx", "Статус 2xx"), QStringLiteral("checkmark.circle"), K::status, {},
             CheckOp::contains, QStringLiteral("2xx")},
            {L10n::tr("Time under 500 ms", "Время меньше 500 мс"), QStringLiteral("timer"), K::time, {},
             CheckOp::equals, QStringLiteral("500")},
            {L10n::tr("JSON field", "Поле JSON"), QStringLiteral("curlybraces"), K::json, QStringLiteral("data.id"),
             CheckOp::exists, {}},
            {L10n::tr("Header", "Заголовок"), QStringLiteral("list.bullet.rectangle"), K::header,
             QStringLiteral("Content-Type"), CheckOp::contains, QStringLiteral("json")},
            {L10n::tr("Body contains", "Тело содержит"), QStringLiteral("text.magnifyingglass"), K::body, {},
             CheckOp::contains, {}},
            {L10n::tr("Field format: email, UUID, date…", "Формат поля: email, UUID, дата…"),
             QStringLiteral("textformat"), K::validate, QStringLiteral("data.email"), CheckOp::equals,
             QStringLiteral("email"), true},
            {L10n::tr("JSON Schema", "JSON Schema"), QStringLiteral("doc.text.magnifyingglass"), K::schema, {},
             CheckOp::equals, {}},
        };
    }();
    return table;
}

ApiCheck presetCheck(const Preset& preset, const std::optional<JSONValue>& lastBody)
{
    ApiCheck check = ApiCheck::make();
    check.enabled = true;
    check.kind = preset.kind;
    check.path = preset.path;
    check.op = preset.op;
    // A schema check ignores the preset's own value: it starts from a schema inferred from the
    // last body, or from the sample one if there is no parsed body.
    check.value = preset.kind == ApiCheckKind::schema
        ? (lastBody ? inferredSchemaText(*lastBody) : defaultSchemaText())
        : preset.value;
    return check;
}

// No response and a body that is not JSON give the same empty result, which presetCheck accepts as
// it is.
std::optional<JSONValue> parsedBody(const ApiResponse* response)
{
    if (!response)
        return std::nullopt;
    return JSONValue::parse(response->text());
}

QString defaultSchemaText()
{
    return QStringLiteral("{\n"
                          "  \"type\": \"object\",\n"
                          "  \"required\": [\"id\"],\n"
                          "  \"properties\": {\n"
                          "    \"id\": { \"type\": \"integer\" }\n"
                          "  }\n"
                          "}");
}

QString schemaText(const JSONValue& schema)
{
    // A schema held as a JSON string is already text; writing it out would add quotes and escapes.
    if (schema.isString())
        return schema.toString();
    if (!schema.isArray() && !schema.isObject())
        return schema.preview();
    JSONWriteOptions options;
    options.pretty = true;
    options.spacedColon = false;
    const JSONWriteResult written = schema.write(options);
    // Falls back to the preview when writing fails or the bytes are not valid UTF-8, since
    // decoding those would silently replace characters.
    if (!written.ok || !written.validUtf8)
        return schema.preview();
    return QString::fromUtf8(written.bytes);
}

QString inferredSchemaText(const JSONValue& body) { return schemaText(JSONSchemaCheck::infer(body)); }

// Tells only that the text is JSON, not that it makes sense as a schema.
bool schemaReads(const QString& text) { return JSONValue::parse(text).has_value(); }

ValidatorChoice readValidator(const QString& value)
{
    // The prefix is tested first because the rest is a free pattern: "regex:^a+$" gives the regex
    // validator with "^a+$". Text that matches no validator reads as notEmpty, so the editor still
    // has a choice to show.
    if (value.startsWith(regexPrefix))
        return {ApiValidator::regex, value.mid(regexPrefix.size())};
    return {fromRaw<ApiValidator>(value).value_or(ApiValidator::notEmpty), {}};
}

QString writeValidator(ApiValidator validator, const QString& pattern)
{
    // The pattern is dropped for the other validators, whose raw name is the whole value.
    return validator == ApiValidator::regex ? writePattern(pattern) : rawValue(validator);
}

QString writePattern(const QString& pattern) { return regexPrefix + pattern; }

// For the first three kinds the stored operator plays no part in the choice; for the others,
// exists needs no value to compare with, so the value input is left out.
Tail tail(const ApiCheck& check)
{
    switch (check.kind) {
    case ApiCheckKind::validate:
        return Tail::validator;
    case ApiCheckKind::schema:
        return Tail::gap;
    case ApiCheckKind::time:
        return Tail::timeValue;
    default:
        return check.op == CheckOp::exists ? Tail::operatorOnly : Tail::operatorAndValue;
    }
}

QString pathHint(ApiCheckKind kind)
{
    if (!apiCheckKindNeedsPath(kind))
        return {};
    // A header check's path is a header name, so its hint differs from the JSON path shown for the
    // other kinds that need one.
    return kind == ApiCheckKind::header ? QStringLiteral("Content-Type") : QStringLiteral("data.items[0].id");
}

} // namespace mirelto::ApiChecksLogic
