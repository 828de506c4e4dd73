/*
 * Assembles web addresses as strings: four base links are read from settings on each call, with
 * built-in fallbacks, and the documentation pages are appended to whatever docs() returns, so
 * overriding links.docs moves them too.
 */
#include "guide/Links.h"

#include "platform/Defaults.h"

namespace mirelto::Links {

namespace {

QString link(const char* key, const char* fallback)
{
    const QString stored = Defaults::standard().string(QString::fromLatin1(key)).value_or(QString());
    // A missing setting and one stored as empty text look the same here, so clearing the value
    // restores the fallback.
    return stored.isEmpty() ? QString::fromLatin1(fallback) : stored;
}

QString docsPage(const QString& path)
{
    return docs() + u'/' + path;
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

QString gettingStarted()
{
    return docsPage(QStringLiteral("getting-started"));
}

QString connectionGuide()
{
    return docsPage(QStringLiteral("connecting"));
}

QString aiAgents()
{
    return docsPage(QStringLiteral("ai-agents"));
}

QString integration(const QString& platform)
{
    return docsPage(QStringLiteral("integrations/") + platform);
}

} // namespace mirelto::Links
