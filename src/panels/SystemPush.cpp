#include "panels/SystemPush.h"

#include <QList>

namespace mirelto::SystemPush {

QString normalized(const QString& name)
{
    QString out;
    for (char32_t c : name.toLower().toUcs4())
        if (QChar::isLetterOrNumber(c))
            out += QString::fromUcs4(&c, 1);
    return out;
}

} // namespace mirelto::SystemPush
