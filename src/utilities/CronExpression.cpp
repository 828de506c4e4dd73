/*
 * Parses five-field cron expressions, describes them in words and computes their coming run times.
 * Each field becomes a 64-bit mask in which bit n means that value n matches, along with the typed
 * text and a flag for a plain star. Parsing is the gate: it checks ranges and folds Sunday to 0,
 * and both the description and the search rely on that. The mask decides when a run happens, while
 * the text and the flag help choose the wording, and the flag also decides how day and weekday
 * combine.
 */
#include "utilities/CronExpression.h"

#include "localisation/FeatureStrings.h"

#include <QLocale>

#include <optional>

namespace mirelto {

namespace {

// Swift's Int(text): an optional sign and ASCII digits, within 64 bits.
std::optional<qint64> integer(QStringView s)
{
    // A sign has to be followed by something other than a second sign, so "+" and "+-5" are
    // refused here.
    if (s.startsWith(u'+') || s.startsWith(u'-')) {
        if (s.size() < 2 || s[1] == u'+' || s[1] == u'-')
            return std::nullopt;
    }
    for (qsizetype i = (s.startsWith(u'+') || s.startsWith(u'-')) ? 1 : 0; i < s.size(); ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 v = (s.startsWith(u'+') ? s.sliced(1) : s).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Numbers are tried before names. The match is exact and the names are upper case, so the caller
// has to pass upper-case text. The offset turns a list index into a field value: "JAN" is index 0
// with offset 1, giving 1, and "SUN" with offset 0 gives 0.
std::optional<qint64> value(QStringView s, const QStringList& names, int offset)
{
    if (auto v = integer(s))
        return v;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (s == names[i])
            return i + offset;
    return std::nullopt;
}

// Reads one field as a comma-separated list whose items are a star, a value or a range, each with
// an optional step, and unites them in one mask. A single bad item fails the whole field. An empty
// item, as in "1,,2", fails too, because an empty string is neither a number nor a name.
std::optional<CronExpression::Field> field(QStringView typed, int lowest, int highest, const QStringList& names,
                                           int offset)
{
    const QString text = typed.toString().toUpper();
    CronExpression::Field f;
    for (QStringView item : QStringView(text).split(u',')) {
        const QList<QStringView> pieces = item.split(u'/');
        if (pieces.size() > 2)
            return std::nullopt;
        qint64 step = 1;
        if (pieces.size() == 2) {
            const auto s = integer(pieces[1]);
            // A step of zero would keep the loop below from ever ending, so only positive steps
            // pass.
            if (!s || *s <= 0)
                return std::nullopt;
            step = *s;
        }
        const QStringView range = pieces[0];
        qint64 start = 0, end = 0;
        if (range == u"*") {
            start = lowest;
            end = highest;
        } else if (const qsizetype dash = range.indexOf(u'-'); dash >= 0) {
            const auto a = value(range.first(dash), names, offset);
            const auto b = value(range.sliced(dash + 1), names, offset);
            if (!a || !b)
                return std::nullopt;
            start = *a;
            end = *b;
        } else {
            const auto v = value(range, names, offset);
            if (!v)
                return std::nullopt;
            start = *v;
            // A single value with a step runs to the end of the field: "5/15" in the minutes gives
            // 5, 20, 35 and 50, while "5" alone gives just 5.
            end = pieces.size() == 2 ? highest : *v;
        }
        // Together with the next test this ensures lowest <= start <= end <= highest. The largest
        // limit in use is 59, so the shift below stays within the 64 bits of the mask.
        if (range != u"*" && (start < lowest || end > highest))
            return std::nullopt;
        // Ranges do not wrap around: "22-2" in the hours is refused, and so is "FRI-SUN", because
        // SUN is 0.
        if (end < start)
            return std::nullopt;
        // For "10-30/15" bit 10 is set, 20 remain, so v becomes 25; then 5 remain, fewer than the
        // step, and the loop stops.
        for (qint64 v = start;; v += step) {
            f.mask |= std::uint64_t(1) << v;
            if (end - v < step)
                break; // also keeps a huge step from overflowing
        }
    }
    f.isStar = text == u"*";
    f.text = typed.toString();
    return f;
}

QString list(const QList<int>& values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QStringLiteral(", "));
}

// The standalone names of a locale, or the fallback when it has none.
QStringList names(const QString& lang, bool days)
{
    const QLocale locale(lang);
    QStringList out;
    if (days) {
        // Qt numbers Monday as 1 and Sunday as 7. Starting with 7 puts Sunday at index 0, the
        // order of cron weekdays and of dayNames().
        for (int d : {7, 1, 2, 3, 4, 5, 6})
            out << locale.standaloneDayName(d, QLocale::LongFormat);
    } else {
        for (int m = 1; m <= 12; ++m)
            out << locale.standaloneMonthName(m, QLocale::LongFormat);
    }
    // One missing name replaces the whole list, so local and fallback names are never mixed.
    if (out.contains(QString()))
        return days ? CronExpression::dayNames() : CronExpression::monthNames();
    return out;
}

} // namespace

QList<int> CronExpression::Field::values() const
{
    QList<int> out;
    // Going up through the bits yields the values sorted and without duplicates, however the field
    // was written: "5,1,5" gives 1 and 5.
    for (int v = 0; v < 64; ++v)
        if (mask >> v & 1)
            out << v;
    return out;
}

const QStringList& CronExpression::monthNames()
{
    static const QStringList n = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return n;
}

const QStringList& CronExpression::dayNames()
{
    static const QStringList n = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    return n;
}

// Expands a macro, splits the text at white space and reads the fields from left to right, so a
// failure names the first bad field. An unknown macro such as "@foo" is a single piece and is
// reported as a wrong field count of 1; empty input is reported as 0.
std::variant<CronExpression, CronExpression::Failure> CronExpression::parse(QStringView input)
{
    static const QList<std::pair<QString, QString>> macros = {
        {"@yearly", "0 0 1 1 *"},  {"@annually", "0 0 1 1 *"}, {"@monthly", "0 0 1 * *"}, {"@weekly", "0 0 * * 0"},
        {"@daily", "0 0 * * *"},   {"@midnight", "0 0 * * *"}, {"@hourly", "0 * * * *"},
    };
    QString text = input.trimmed().toString();
    const QString lower = text.toLower();
    for (const auto& [macro, expansion] : macros)
        if (lower == macro)
            text = expansion;

    // The pieces are views into text, so text must not change from here on.
    QList<QStringView> pieces;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        if (i > start)
            pieces.append(QStringView(text).sliced(start, i - start));
    }
    if (pieces.size() != 5)
        return Failure{Failure::Kind::fieldCount, int(pieces.size()), {}};
    CronExpression e;
    const QStringList none;
    // Stores the field only on success. The captured expression is returned only after all five
    // reads have succeeded.
    auto read = [&](int k, Field& out, int lowest, int highest, const QStringList& names, int offset) {
        auto f = field(pieces[k], lowest, highest, names, offset);
        if (!f)
            return false;
        out = std::move(*f);
        return true;
    };
    if (!read(0, e.minute_, 0, 59, none, 0))
        return Failure{Failure::Kind::badField, 0, pieces[0].toString()};
    if (!read(1, e.hour_, 0, 23, none, 0))
        return Failure{Failure::Kind::badField, 0, pieces[1].toString()};
    if (!read(2, e.day_, 1, 31, none, 0))
        return Failure{Failure::Kind::badField, 0, pieces[2].toString()};
    if (!read(3, e.month_, 1, 12, monthNames(), 1))
        return Failure{Failure::Kind::badField, 0, pieces[3].toString()};
    if (!read(4, e.weekday_, 0, 7, dayNames(), 0))
        return Failure{Failure::Kind::badField, 0, pieces[4].toString()};
    // Both 0 and 7 mean Sunday. Folding happens after the range has been expanded, so "5-7" is
    // accepted and becomes Friday, Saturday and 0. The code below then has to know Sunday only as
    // 0.
    if (e.weekday_.contains(7)) {
        e.weekday_.mask &= ~(std::uint64_t(1) << 7);
        e.weekday_.mask |= 1;
    }
    return e;
}

QString CronExpression::message(const Failure& failure, const QString& lang)
{
    if (failure.kind == Failure::Kind::fieldCount)
        return BL::t(lang, L10nText::of("Expected 5 fields, got {1}", failure.count),
                     L10nText::of("Ожидается 5 полей, получено {1}", failure.count));
    return BL::t(lang, L10nText::of("Cannot read the field {1}", failure.field),
                 L10nText::of("Не удалось разобрать поле {1}", failure.field));
}

QString CronExpression::message(const Failure& failure)
{
    return message(failure, L10n::lang());
}

QStringList CronExpression::weekdaySymbols(const QString& lang)
{
    return names(lang, true);
}

QStringList CronExpression::monthSymbols(const QString& lang)
{
    return names(lang, false);
}

// Builds the phrase from up to four parts: time, day of the month, weekday and month. The last
// three are left out when their field is a plain star.
QString CronExpression::description(const QString& lang) const
{
    const QList<int> minutes = minute_.values();
    const QList<int> hours = hour_.values();
    const auto everyN = [](const QString& text) -> std::optional<qint64> {
        if (!text.startsWith(QStringLiteral("*/")))
            return std::nullopt;
        return integer(QStringView(text).sliced(2));
    };
    QStringList parts;
    const auto minuteStep = everyN(minute_.text);
    const auto hourStep = everyN(hour_.text);
    // The tests run from the most specific wording to the general one, and the final branch lists
    // the values of both fields.
    if (minute_.isStar && hour_.isStar) {
        parts << BL::t(lang, "Every minute", "Каждую минуту");
    } else if (minuteStep && hour_.isStar) {
        parts << BL::t(lang, L10nText::of("Every {1} minutes", *minuteStep), L10nText::of("Каждые {1} мин.", *minuteStep));
    } else if (minutes.size() == 1 && hour_.isStar) {
        parts << BL::t(lang, L10nText::of("At minute {1} of every hour", minutes[0]),
                       L10nText::of("На {1}-й минуте каждого часа", minutes[0]));
    } else if (hourStep && minutes.size() == 1) {
        parts << BL::t(lang, L10nText::of("At minute {1} every {2} hours", minutes[0], *hourStep),
                       L10nText::of("На {1}-й минуте каждые {2} ч.", minutes[0], *hourStep));
    } else if (!hourStep && minutes.size() == 1 && !hours.isEmpty() && hours.size() <= 6) {
        QStringList times;
        for (int h : hours)
            times << QString::asprintf("%02d:%02d", h, minutes[0]);
        const QString joined = times.join(QStringLiteral(", "));
        parts << BL::t(lang, L10nText::of("At {1}", joined), L10nText::of("В {1}", joined));
    } else {
        const QString m = minute_.isStar ? BL::t(lang, "every minute", "каждую минуту")
                                         : BL::t(lang, L10nText::of("minutes {1}", list(minutes)),
                                                 L10nText::of("минуты {1}", list(minutes)));
        const QString h = hour_.isStar ? BL::t(lang, "every hour", "каждый час")
                                       : BL::t(lang, L10nText::of("hours {1}", list(hours)),
                                               L10nText::of("часы {1}", list(hours)));
        parts << m + QStringLiteral(", ") + h;
    }
    if (!day_.isStar) {
        const QString days = list(day_.values());
        parts << BL::t(lang, L10nText::of("on day {1} of the month", days), L10nText::of("в {1}-й день месяца", days));
    }
    if (!weekday_.isStar) {
        // Bits 1 to 5, Monday to Friday. Comparing the mask catches each spelling, such as "1-5",
        // "MON-FRI" or "1,2,3,4,5".
        if (weekday_.mask == 0b111110) {
            parts << BL::t(lang, "Monday through Friday", "с понедельника по пятницу");
        } else {
            const QStringList symbols = weekdaySymbols(lang);
            QStringList named;
            // Names are listed from Monday, with Sunday last, although Sunday is value 0.
            for (int v : {1, 2, 3, 4, 5, 6, 0})
                if (weekday_.contains(v))
                    named << symbols.value(v);
            // When the day of the month is restricted as well, either match is enough for a run,
            // so "0 9 13 * 5" reads as day 13 or Friday.
            const QString prefix = day_.isStar ? BL::t(lang, "on ", "по ") : BL::t(lang, "or on ", "или по ");
            parts << prefix + named.join(QStringLiteral(", "));
        }
    }
    if (!month_.isStar) {
        const QStringList symbols = monthSymbols(lang);
        QStringList named;
        for (int m : month_.values())
            named << symbols.value(m - 1);
        parts << BL::t(lang, "in ", "в ") + named.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(", "));
}

// Searches forward from the first full minute after the given time. Each pass tests month, day,
// hour and minute in that order and, at the first mismatch, jumps to the start of the next such
// unit and tests from the top again. The result is in ascending order and can hold fewer than
// count entries, or none for a date such as 30 February.
QList<QDateTime> CronExpression::next(const QDateTime& after, int count, const QTimeZone& zone) const
{
    QList<QDateTime> runs;
    if (!after.isValid() || count <= 0)
        return runs;
    // Whole seconds since 1970 throughout; the zone turns them into wall
    // clock fields. Gaps and repeated hours of daylight-saving changes are
    // handled by stepping in seconds from a boundary that exists.
    const auto local = [&](qint64 t) { return QDateTime::fromSecsSinceEpoch(t, zone); };
    const QDateTime start = after.toTimeZone(zone);
    const qint64 ms = start.toMSecsSinceEpoch();
    // Division truncates towards zero, so times before 1970 need a correction to round down: -1500
    // ms gives -1 with remainder -500, hence -2.
    const qint64 afterSecs = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    // The offset is added because minutes are counted on the wall clock, and a zone's offset need
    // not be a whole number of minutes.
    const qint64 intoMinute = (afterSecs + start.offsetFromUtc()) % 60;
    // The start is strictly later than the given time: both 10:00:00 and 10:00:30 lead to
    // 10:01:00.
    qint64 t = afterSecs - (intoMinute < 0 ? intoMinute + 60 : intoMinute) + 60;
    const QDateTime end = start.addYears(8);
    // If the end date is invalid, the limit lies before t, so the loop does not run and the list
    // stays empty.
    const qint64 limit = end.isValid() ? end.toSecsSinceEpoch() : afterSecs;
    // A bound on the work whatever the zone's rules: far above the steps
    // any expression takes over eight years.
    int steps = 200000;
    // startOfDay() gives the first moment that exists on a day, which is 01:00 where a clock
    // change skips midnight.
    const auto startOf = [&](QDate day) -> std::optional<qint64> {
        // A day a zone skipped entirely has no start; the next one does.
        for (int k = 0; k < 3 && day.isValid(); ++k, day = day.addDays(1)) {
            const QDateTime s = day.startOfDay(zone);
            if (s.isValid())
                return s.toSecsSinceEpoch();
        }
        return std::nullopt;
    };
    // Each run found also uses up a step, so a very large count can end with a shorter list.
    while (runs.size() < count && t < limit && --steps > 0) {
        const QDateTime dt = local(t);
        const QDate date = dt.date();
        const QTime time = dt.time();
        if (!date.isValid() || !time.isValid())
            break;
        if (!month_.contains(date.month())) {
            const auto next = startOf(QDate(date.year(), date.month(), 1).addMonths(1));
            // The search must move forward on every pass. If the next month has no usable start,
            // 28 days are added instead.
            t = next && *next > t ? *next : t + 2419200;
            continue;
        }
        // Qt's Sunday, 7, becomes 0, the value parse() folds Sunday to; the other days keep their
        // numbers.
        const int weekday = date.dayOfWeek() % 7;
        bool dayMatches;
        if (day_.isStar)
            dayMatches = weekday_.isStar || weekday_.contains(weekday);
        else if (weekday_.isStar)
            dayMatches = day_.contains(date.day());
        else
            dayMatches = day_.contains(date.day()) || weekday_.contains(weekday);
        if (!dayMatches) {
            const auto next = startOf(date.addDays(1));
            t = next && *next > t ? *next : t + 86400;
            continue;
        }
        const qint64 intoHour = time.minute() * 60 + time.second();
        if (!hour_.contains(time.hour())) {
            // Goes to the next full hour in elapsed seconds: at 10:20 intoHour is 1200, so t grows
            // by 2400 to 11:00. The wall clock is read again on the next pass, so an hour skipped
            // by a clock change is never matched, and a repeated hour is tested both times.
            t = t - intoHour + 3600;
            continue;
        }
        if (!minute_.contains(time.minute())) {
            t += 60;
            continue;
        }
        runs.append(dt);
        // Continues from the following minute, so the same moment is not found twice.
        t += 60;
    }
    return runs;
}

QList<QDateTime> CronExpression::next(const QDateTime& after, int count) const
{
    return next(after, count, QTimeZone::systemTimeZone());
}

QString CronExpression::description() const
{
    return description(L10n::lang());
}

} // namespace mirelto
