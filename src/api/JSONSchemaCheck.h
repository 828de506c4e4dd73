#pragma once

#include "json/JSONValue.h"

#include <QString>
#include <QStringList>

namespace mirelto {

// A small subset of JSON Schema: "type", "enum", "const", "minimum",
// "maximum", "minLength", "maxLength", "pattern", "format", "minItems",
// "maxItems", "items", "required", "properties" and "additionalProperties"
// false. Every other keyword, and a keyword of the wrong JSON type, is ignored.
// Pure and thread-safe.
namespace JSONSchemaCheck {

// Walks `value` against the schema node at `path`, adding "<path>: <problem>"
// texts to `messages`. Nothing more is walked once `messages` holds `limit`
// texts when a node is entered (so one node may add a few past it).
void walk(const JSONValue& value, const JSONValue& schema, const QString& path, QStringList& messages, int limit);

// A schema that the sample value passes: types, formats of strings, the
// first element's schema as "items", every member required.
JSONValue infer(const JSONValue& sample);

// "boolean", "integer" (a number without fraction), "number", "string",
// "array", "object" or "null".
QString typeName(const JSONValue& value);

} // namespace JSONSchemaCheck
} // namespace mirelto
