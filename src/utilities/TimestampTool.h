#pragma once

#include "utilities/UtilityResult.h"

#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

namespace mirelto::TimestampTool {

// The moment a text names, in seconds since 1970 UTC: a number of seconds,
// milliseconds, microseconds or nanoseconds (told by its size), an ISO 8601
// date-time with a zone, or a written date in `zone`. None when nothing
// reads, and for moments that are not finite or whose seconds or
// milliseconds do not fit a signed 64-bit integer.
std::optional<double> parse(QStringView text, const QTimeZone& zone);
std::optional<double> parse(QStringView text);

// The six rows of a moment: seconds, milliseconds, ISO 8601, UTC, local time
// in `zone`, and the distance to `now` (seconds since 1970) in `lang`.
KeyValueList rows(double moment, const QTimeZone& zone, double now, const QString& lang);
KeyValueList rows(double moment);

// "GMT+03:00" for an offset of three hours, "GMT" for none.
QString gmtOffset(int offsetSeconds);

// The relative phrase ("in 2 hours", "3 days ago") of `moment` seen from
// `now`, in the largest calendar unit the distance reaches.
QString relative(double moment, double now, const QTimeZone& zone, const QString& lang);

} // namespace mirelto::TimestampTool
