#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates of the account and share views in the system locale, whatever the
// interface language, as the platform's formatters write them.
namespace mirelto::AccountDates {

// The abbreviated date and the short time: "Dec 19, 2026, 3:04 PM".
QString abbreviated(const QDateTime& moment, const QLocale& locale = QLocale::system());

// A relative date with named forms and wide units: "5 minutes ago",
// "yesterday", "in 2 weeks", in the largest unit that is at least one.
QString relative(const QDateTime& moment, const QDateTime& now = QDateTime::currentDateTimeUtc(),
                 const QLocale& locale = QLocale::system());

} // namespace mirelto::AccountDates
