#include "ui/WholeNumber.h"

namespace mirelto::WholeNumber {

QString format(qint64 value, const QLocale& locale)
{
    return locale.toString(value);
}

std::optional<qint64> read(const QString& text, const QLocale& locale)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 v = locale.toLongLong(t, &ok);
    if (ok)
        return v;
    // Locales that group with a no-break space are typed with a plain one.
    const QString group = locale.groupSeparator();
    if (group.size() == 1 && group.at(0).isSpace()) {
        t.replace(QLatin1Char(' '), group);
        v = locale.toLongLong(t, &ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

} // namespace mirelto::WholeNumber
