#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace mirelto::Graphemes {

// A user-perceived character and the code point that classifies it.
struct Grapheme {
    QString text;
    char32_t first = 0;
};

// The user-perceived characters of a text, in order.
std::vector<Grapheme> split(const QString& text);

// User-perceived characters (extended grapheme clusters) of a text, as the
// positions where each one ends.
std::vector<qsizetype> ends(const QString& text);

// How many user-perceived characters the text has.
qsizetype count(const QString& text);

// The first `limit` user-perceived characters and "…", or the text itself
// when it has no more than `limit`; a cluster is never split.
QString elided(const QString& text, qsizetype limit);

} // namespace mirelto::Graphemes
