#pragma once

#include <QString>
#include <QStringView>

namespace mirelto::McpText {

// The number of user-perceived characters (grapheme clusters) of a text.
qsizetype characters(QStringView text);

// The first `count` user-perceived characters of a text; `total`, when
// given, receives the text's whole count. A text whose UTF-16 length is at
// most `count` is returned as it is without being scanned when no total is
// asked for.
QString prefix(const QString& text, qsizetype count, qsizetype* total = nullptr);

} // namespace mirelto::McpText
