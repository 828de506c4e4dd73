#pragma once

#include <QRegularExpression>
#include <QString>

namespace mirelto {

// The address pattern of the account forms and the API client's e-mail rule:
// an ASCII local part, "@", two or more domain labels of letters, digits and
// inner hyphens. Anchored at both ends; compiled once.
const QRegularExpression& emailPattern();

// Whether the whole text, as it stands, is an address of the pattern.
bool matchesAddress(const QString& text);

// The text without the spaces and tabs at either end (line breaks stay).
QString trimSpacesAndTabs(const QString& text);

// The sign-in form's check: trimmed of spaces and tabs, at most 254
// user-perceived characters, and the whole text matching the pattern.
bool validEmail(const QString& text);

} // namespace mirelto
