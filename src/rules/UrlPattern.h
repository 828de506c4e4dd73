#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirelto {

// The URL pattern syntax of network rules: empty matches everything,
// "/expr/flags" is a regular expression (flags i, m, s, u), a pattern with "*"
// is a wildcard, anything else a literal substring. A pattern is compiled
// once, when it is built, so matching many URLs costs one search each.
class UrlPattern {
public:
    enum class Kind { any, regex, wildcard, substring };

    explicit UrlPattern(const QString& pattern = {});

    bool matches(const QString& url) const;

    const QString& pattern() const { return pattern_; }
    Kind kind() const { return kind_; }

    // One-off matching; recently used patterns are kept compiled per thread.
    static bool matches(const QString& pattern, const QString& url);

private:
    QString pattern_;
    Kind kind_ = Kind::any;
    QRegularExpression regex_;
    // False for a wildcard that failed to compile: it matches nothing.
    bool compiled_ = false;
    // A wildcard's pieces, found in order instead of by its expression
    // (unless a line feed in the pattern asks for the expression).
    std::optional<QStringList> pieces_;
};

} // namespace mirelto
