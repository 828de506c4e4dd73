#pragma once

// Included by the fuzz harness too, which is built without the test support.

#include "json/JSONValue.h"

#include <QString>

#include <optional>

namespace mirelto::test {

// The tree road the one-pass re-indent must match byte for byte; none when
// the text is not an object or array of strict JSON.
inline std::optional<QString> treeJson(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || (trimmed.front() != u'{' && trimmed.front() != u'['))
        return std::nullopt;
    JSONParseOptions parse;
    parse.allowScalars = false;
    const auto parsed = JSONValue::parseUtf8(trimmed.toUtf8(), parse);
    if (!parsed)
        return std::nullopt;
    JSONWriteOptions write;
    write.pretty = true;
    write.allowScalars = false;
    const auto result = parsed.value->write(write);
    if (!result.ok)
        return std::nullopt;
    return QString::fromUtf8(result.bytes);
}

} // namespace mirelto::test
