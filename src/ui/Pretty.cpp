#include "ui/Pretty.h"

#include "store/JSONValue.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <memory>

namespace mirelto {

namespace {

// Unicode date-format letters to Qt's: the four patterns in use only need
// hours, minutes, seconds, milliseconds and the AM/PM marker.
QString toQtPattern(const QString& pattern)
{
    QString out = pattern;
    out.replace(QStringLiteral("SSS"), QStringLiteral("zzz"));
    out.replace(QStringLiteral(" a"), QStringLiteral(" AP"));
    return out;
}

} // namespace

ClockFormatter::ClockFormatter(QString pattern) : pattern_(std::move(pattern)), qtPattern_(toQtPattern(pattern_)) { }

QString ClockFormatter::format(const QDateTime& time) const
{
    return QLocale::c().toString(time.toLocalTime().time(), qtPattern_);
}

QString ClockFormatter::formatMs(qint64 msSince1970) const
{
    return format(QDateTime::fromMSecsSinceEpoch(msSince1970));
}

namespace Pretty {

QString json(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || (trimmed.front() != QLatin1Char('{') && trimmed.front() != QLatin1Char('[')))
        return text;
    JSONParseOptions parse;
    parse.allowScalars = false;
    const auto parsed = JSONValue::parseUtf8(trimmed.toUtf8(), parse);
    if (!parsed)
        return text;
    JSONWriteOptions write;
    write.pretty = true;
    write.allowScalars = false;
    const auto result = parsed.value->write(write);
    if (!result.ok)
        return text;
    return QString::fromUtf8(result.bytes);
}

QString bytes(qint64 count)
{
    if (count <= 1023)
        return QString::number(count) + QStringLiteral(" B");
    const double k = double(count) / 1024.0;
    if (k < 1024)
        return QString::asprintf("%.1f KB", k);
    return QString::asprintf("%.1f MB", k / 1024.0);
}

const ClockFormatter& formatter(bool ms)
{
    static QHash<QString, std::shared_ptr<ClockFormatter>> formatters;
    const bool hour12 = Theme::settings().hour12();
    QString pattern = hour12 ? QStringLiteral("h:mm:ss") : QStringLiteral("HH:mm:ss");
    if (ms)
        pattern += QStringLiteral(".SSS");
    if (hour12)
        pattern += QStringLiteral(" a");
    auto& slot = formatters[pattern];
    if (!slot)
        slot = std::make_shared<ClockFormatter>(pattern);
    return *slot;
}

} // namespace Pretty

} // namespace mirelto
