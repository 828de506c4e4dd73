#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace mirelto {

// Formats clock times with one fixed pattern ("HH:mm:ss.SSS", "h:mm:ss a"…),
// English AM/PM markers and ASCII digits, in the system's time zone.
class ClockFormatter {
public:
    explicit ClockFormatter(QString pattern);

    // The pattern in Unicode date-format letters.
    const QString& pattern() const { return pattern_; }
    QString format(const QDateTime& time) const;
    QString formatMs(qint64 msSince1970) const;

private:
    QString pattern_;
    QString qtPattern_;
};

namespace Pretty {

// JSON text re-indented with sorted keys, or the argument unchanged when it
// is not an object or array of strict JSON; `strict` tells which.
QString json(const QString& text, bool* strict = nullptr);
// The same re-indent in one pass over the text without building a tree,
// byte for byte what the tree's pretty writer gives. None when it cannot
// vouch for that (not JSON, nesting past the tree's limit, a lone surrogate,
// a number out of range): json() then asks the tree.
std::optional<QString> reindented(const QString& trimmed);
// "512 B", "1.5 KB", "12.0 MB"; always with a dot.
QString bytes(qint64 count);
// The shared formatter for the current clock setting; one per pattern.
const ClockFormatter& formatter(bool ms);

} // namespace Pretty

} // namespace mirelto
