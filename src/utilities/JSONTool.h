#pragma once

#include "json/JSONValue.h"
#include "utilities/UtilityResult.h"

#include <QString>

#include <optional>
#include <vector>

namespace mirelto {

// One difference between two documents.
struct JSONDiffItem {
    enum class Kind { added, removed, changed };

    Kind kind = Kind::changed;
    QString path;
    // Compact texts; `before` is empty for added items, `after` for removed ones.
    QString before;
    QString after;

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& raw);
    // The kind's raw value followed by the path; unique within one diff.
    QString id() const { return rawValue(kind) + path; }

    bool operator==(const JSONDiffItem&) const = default;
};

namespace JSONDiff {

// Arrays paired by index, objects by key in code-point order, depth first.
std::vector<JSONDiffItem> diff(const JSONValue& a, const JSONValue& b, const QString& path = QStringLiteral("$"));

} // namespace JSONDiff

// What the diff area shows: a message (an error when `error` is set), or the
// items with their counts.
struct JSONComparison {
    QString message;
    bool error = false;
    std::vector<JSONDiffItem> items;
    qsizetype added = 0;
    qsizetype removed = 0;
    qsizetype changed = 0;
};

namespace JSONTool {

// Indented with two spaces, " : " between key and value, "/" written as "\/".
QString pretty(const JSONValue& value);

// The Format and Minify buttons: the new output, or "Not valid JSON".
UtilityResult format(const QString& text, const QString& lang);
UtilityResult format(const QString& text);
UtilityResult minify(const QString& text, const QString& lang);
UtilityResult minify(const QString& text);

// The diff area for the two texts as typed.
JSONComparison compare(const QString& left, const QString& right, const QString& lang);
JSONComparison compare(const QString& left, const QString& right);

} // namespace JSONTool

} // namespace mirelto
