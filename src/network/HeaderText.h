#pragma once

#include <QString>

#include <map>

namespace mirelto::HeaderText {

// "Name: value" lines into a header map: lines without a colon or with an
// empty name are skipped; a later line with the same name wins.
std::map<QString, QString> parse(const QString& text);

} // namespace mirelto::HeaderText
