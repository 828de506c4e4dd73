#include "guide/Links.h"

#include "platform/Defaults.h"

namespace mirelto::Links {

namespace {

QString link(const char* key, const char* fallback)
{
    const QString stored = Defaults::standard().string(QString::fromLatin1(key)).value_or(QString());
    return stored.isEmpty() ? QString::fromLatin1(fallback) : stored;
}

} // namespace

QString docs()
{
    return link("links.docs", "https://mirelto.dev/docs");
}

QString github()
{
    return link("links.github", "https://github.com/mirelto/mirelto");
}

QString author()
{
    return link("links.author", "https://mirelto.dev/about");
}

QString license()
{
    return link("links.license", "https://github.com/mirelto/mirelto/blob/main/LICENSE");
}

} // namespace mirelto::Links
