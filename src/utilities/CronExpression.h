#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>

#include <cstdint>
#include <variant>

namespace mirelto {

// A standard five-field cron expression (or one of the "@" macros).
class CronExpression {
public:
    struct Field {
        // Bit v set when the field allows the value v (0…59).
        std::uint64_t mask = 0;
        // Only the single character "*"; */1 or 0-59 are restricted fields.
        bool isStar = false;
        // As typed, case kept.
        QString text;

        bool contains(int v) const { return v >= 0 && v < 64 && (mask >> v & 1); }
        // The allowed values, ascending.
        QList<int> values() const;
    };

    struct Failure {
        enum class Kind { fieldCount, badField };
        Kind kind = Kind::fieldCount;
        // fieldCount: the number of fields found.
        int count = 0;
        // badField: the first unreadable field as typed.
        QString field;
        bool operator==(const Failure&) const = default;
    };

    static const QStringList& monthNames();
    static const QStringList& dayNames();

    static std::variant<CronExpression, Failure> parse(QStringView text);
    static QString message(const Failure& failure, const QString& lang);
    static QString message(const Failure& failure);

    // Standalone names in the language, Sunday first and January first;
    // dayNames and monthNames where the locale has none.
    static QStringList weekdaySymbols(const QString& lang);
    static QStringList monthSymbols(const QString& lang);

    // Up to `count` run times strictly after `after`, ascending, searched
    // over eight years in `zone`.
    QList<QDateTime> next(const QDateTime& after, int count, const QTimeZone& zone) const;
    QList<QDateTime> next(const QDateTime& after, int count) const;

    // The sentence that explains the expression, in `lang`.
    QString description(const QString& lang) const;
    QString description() const;

    const Field& minute() const { return minute_; }
    const Field& hour() const { return hour_; }
    const Field& day() const { return day_; }
    const Field& month() const { return month_; }
    const Field& weekday() const { return weekday_; }

private:
    CronExpression() = default;
    Field minute_, hour_, day_, month_, weekday_;
};

} // namespace mirelto
