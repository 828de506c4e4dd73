#pragma once

#include "api/ApiRecords.h"
#include "api/ApiValidator.h"

#include <QString>

#include <optional>
#include <vector>

namespace mirelto {

class JSONValue;
struct ApiResponse;

// The rules of the checks editor that need no widget: the preset menu, the
// schema texts, the validator's value codec and the fields a check shows.
namespace ApiChecksLogic {

struct Preset {
    QString title;
    QString icon;
    ApiCheckKind kind = ApiCheckKind::status;
    QString path;
    CheckOp op = CheckOp::equals;
    // The expected value; the schema preset's is made when it is chosen.
    QString value;
    // A divider stands before this entry.
    bool dividerBefore = false;
};
// The menu's entries in order.
const std::vector<Preset>& presets();
// A new enabled check of the preset with a fresh id; the schema preset gets
// the schema inferred from the last body, or the default text.
ApiCheck presetCheck(const Preset& preset, const std::optional<JSONValue>& lastBody);

// The last response's body when it is a JSON object or array.
std::optional<JSONValue> parsedBody(const ApiResponse* response);

// The schema offered when there is no JSON response to learn from.
QString defaultSchemaText();
// A schema as the editor shows it: pretty-printed with sorted keys.
QString schemaText(const JSONValue& schema);
// The schema that the body passes, as text.
QString inferredSchemaText(const JSONValue& body);
// Whether the schema text is a JSON object or array.
bool schemaReads(const QString& text);

// A validate check's value: "regex:" and a pattern, or a validator's raw
// value; anything else shows as Not empty and is kept until a pick.
struct ValidatorChoice {
    ApiValidator validator = ApiValidator::notEmpty;
    QString pattern;
};
ValidatorChoice readValidator(const QString& value);
// The value a pick stores; the pattern is kept for regex only.
QString writeValidator(ApiValidator validator, const QString& pattern);
// The value after the pattern field is edited.
QString writePattern(const QString& pattern);

// What stands after the kind picker (and the path field) of a check line.
enum class Tail { validator, gap, timeValue, operatorAndValue, operatorOnly };
Tail tail(const ApiCheck& check);
// The path field's hint; empty when the kind has no path.
QString pathHint(ApiCheckKind kind);

} // namespace ApiChecksLogic
} // namespace mirelto
