#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace mirelto::WholeNumber {

// A signed 64-bit whole number as the locale writes it, digit grouping included.
QString format(qint64 value, const QLocale& locale = QLocale());
// The number a typed text reads as, with or without the locale's digit
// grouping and surrounding blanks; none for anything else, fractions and
// numbers beyond 64 bits included.
std::optional<qint64> read(const QString& text, const QLocale& locale = QLocale());

} // namespace mirelto::WholeNumber
