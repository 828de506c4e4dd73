#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace mirelto {

struct RegexMatch {
    // Position in the result list, from 0.
    int id = 0;
    // In UTF-16 code units of the test text.
    qsizetype location = 0;
    qsizetype length = 0;
    QString text;
    // One per capture group from group 1; none when the group took no part.
    QList<std::optional<QString>> groups;
    bool operator==(const RegexMatch&) const = default;
};

struct RegexResult {
    // The engine's own message when the pattern does not compile.
    std::optional<QString> error;
    QList<RegexMatch> matches;
    // The run ended early because the engine's work limits were reached;
    // `matches` holds what was found until then.
    bool cutShort = false;
};

namespace RegexTool {

inline constexpr int maximumMatches = 1000;
// How long one run may take before it ends with what it found.
inline constexpr int defaultBudgetMs = 500;

// PCRE2 over UTF-16 with only the case-insensitive and multiline options;
// all non-overlapping matches, at most maximumMatches.
RegexResult matches(const QString& pattern, const QString& text, bool caseInsensitive, bool multiline,
                    int budgetMs = defaultBudgetMs);

} // namespace RegexTool

} // namespace mirelto
