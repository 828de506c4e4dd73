#pragma once

#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace mirelto::HeaderText {

// "Name: value" lines into a header map: lines without a colon or with an
// empty name are skipped; a later line with the same name wins.
std::map<QString, QString> parse(const QString& text);

// One "Name: value" line per header, in code-point order of the names,
// separated by line feeds; no trailing line feed.
QString format(const std::map<QString, QString>& headers);

} // namespace mirelto::HeaderText

namespace mirelto {

// The first header, in the map's order, whose name lower-cased is exactly
// "content-type"; the value as stored.
std::optional<std::pair<QString, QString>> contentTypeHeader(const std::map<QString, QString>& headers);

} // namespace mirelto
