#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// A moment as the platform's date formatters write it: in the system's zone
// and locale, whatever the interface language.
namespace mirelto::SystemDates {

enum class Style { none, brief, abbreviated, longer, complete };

// For instance both abbreviated, in English: "Dec 19, 2026, 3:04:05 PM".
QString format(const QDateTime& moment, Style date, Style time, const QLocale& locale = QLocale::system());

} // namespace mirelto::SystemDates
