#include "guide/Links.h"

#include "platform/Defaults.h"

namespace mirelto::Links {

QString docs()
{
    const QString stored = Defaults::standard().string(QStringLiteral("links.docs")).value_or(QString());
    return stored.isEmpty() ? QStringLiteral("https://mirelto.dev/docs") : stored;
}

} // namespace mirelto::Links
