#pragma once

#include "api/ApiRecords.h"

#include <QString>

#include <optional>
#include <vector>

namespace mirelto {

// The rules of the API client's editors, apart from their widgets.
namespace ApiEditing {

// One line per non-blank pair: "//" for a disabled one, then "key: value";
// joined by line feeds. File rows give their path as the value.
QString bulkText(const std::vector<ApiPair>& pairs);

// A bulk text read back: one text pair per non-empty line, each with a fresh
// id. Lines end at any line break (CRLF, U+0085, U+2028, U+2029 too); blanks
// around keys and values are trimmed; a line starting "//" is disabled; the
// first ":" splits key and value.
std::vector<ApiPair> parseBulk(const QString& text);
// The same, but a line that equals a pair of `existing` (key, value and
// enabled flag; each pair matched once, in order) keeps that pair's id and
// file flag, so an edit of one line leaves the file rows of the others as
// they are.
std::vector<ApiPair> parseBulk(const QString& text, const std::vector<ApiPair>& existing);

// The row of a pairs editor with this id: the ghost, the pair, or a fresh
// blank pair when the pair is gone.
ApiPair readRow(const std::vector<ApiPair>& pairs, const ApiPair& ghost, const QString& id);
// Writes a row. The ghost turns into a pair of the list, keeping its id, at
// the first character or the file switch, and a fresh ghost takes its
// place. True when the list changed.
bool writeRow(std::vector<ApiPair>& pairs, ApiPair& ghost, const ApiPair& value);
// Removes every pair with the id. True when one was removed.
bool removeRow(std::vector<ApiPair>& pairs, const QString& id);

// Beautify of a JSON body: the re-indented text with sorted keys, none when
// the body stays as it is, and whether the body is not valid JSON. A body
// that does not parse but holds a {{name}} passes without a message.
struct Beautified {
    std::optional<QString> body;
    bool invalid = false;
};
Beautified beautify(const QString& body);

} // namespace ApiEditing
} // namespace mirelto
