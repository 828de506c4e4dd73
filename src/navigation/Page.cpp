/*
 * Turns pages into text and back, and remembers them between runs. A page is stored as
 * "kind:value" under one key per mode, with the last mode under a key of its own. remember()
 * writes both; initial() reads the mode first and then asks last() for that mode's page. Stored
 * text that no longer names a valid page falls back to the mode's default.
 */
#include "navigation/Page.h"

#include "platform/Defaults.h"

#include <QHash>

namespace mirelto {

namespace {

QString pageKey(AppMode mode)
{
    return QStringLiteral("app.page.") + AppModes::rawValue(mode);
}

const QString modeKey = QStringLiteral("app.mode");

} // namespace

std::optional<Tool> Page::toolValue() const
{
    if (const Tool* t = std::get_if<Tool>(&payload_))
        return *t;
    return std::nullopt;
}

std::optional<BackendTool> Page::backendValue() const
{
    if (const BackendTool* t = std::get_if<BackendTool>(&payload_))
        return *t;
    return std::nullopt;
}

// Gives an empty string for the other kinds, which a plugin page with an empty id also gives;
// kind() tells them apart.
QString Page::pluginId() const
{
    if (const QString* id = std::get_if<QString>(&payload_))
        return *id;
    return {};
}

// Plugins have no mode of their own and count as frontend, so they share its remembered-page slot.
AppMode Page::mode() const
{
    switch (kind_) {
    case Kind::web:
        return AppMode::web;
    case Kind::backend:
        return AppMode::backend;
    case Kind::tool:
    case Kind::plugin:
        break;
    }
    return AppMode::frontend;
}

// The dereferences rely on the constructors pairing tool and web kinds with a Tool and the backend
// kind with a BackendTool. The prefix keeps "tool:logs" and "web:logs" apart.
QString Page::storageKey() const
{
    switch (kind_) {
    case Kind::tool:
        return QStringLiteral("tool:") + Tools::rawValue(*toolValue());
    case Kind::plugin:
        return QStringLiteral("plugin:") + pluginId();
    case Kind::backend:
        return QStringLiteral("backend:") + BackendTools::rawValue(*backendValue());
    case Kind::web:
        return QStringLiteral("web:") + Tools::rawValue(*toolValue());
    }
    return {};
}

std::optional<Page> Page::fromStorageKey(const QString& key)
{
    // Splits at the first colon, so a plugin id may hold colons itself: "plugin:a:b" gives the id
    // "a:b".
    const qsizetype colon = key.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QString kind = key.left(colon);
    const QString value = key.mid(colon + 1);
    if (kind == u"tool") {
        const auto t = Tools::fromRawValue(value);
        // A known tool is still refused when its mode does not offer it: "tool:vitals" and
        // "web:cache" both give nullopt.
        if (t && Tools::isFrontendTool(*t))
            return Page::tool(*t);
    } else if (kind == u"plugin") {
        // The id is taken as it stands; whether such a plugin exists is not checked here.
        return Page::plugin(value);
    } else if (kind == u"backend") {
        if (const auto t = BackendTools::fromRawValue(value))
            return Page::backend(*t);
    } else if (kind == u"web") {
        const auto t = Tools::fromRawValue(value);
        if (t && Tools::isWebTool(*t))
            return Page::web(*t);
    }
    return std::nullopt;
}

Page Page::last(AppMode mode, const Defaults& defaults)
{
    if (const auto stored = defaults.string(pageKey(mode))) {
        const auto page = fromStorageKey(*stored);
        // Guards against a page of another mode stored under this mode's key, which would open the
        // window in the wrong mode.
        if (page && page->mode() == mode)
            return *page;
    }
    switch (mode) {
    case AppMode::backend:
        return Page::backend(BackendTool::http);
    case AppMode::web:
        return Page::web(Tool::logs);
    case AppMode::frontend:
        break;
    }
    return Page::tool(Tool::logs);
}

Page Page::last(AppMode mode)
{
    return last(mode, Defaults::standard());
}

// A missing or unknown mode text counts as frontend.
Page Page::initial(const Defaults& defaults)
{
    const QString stored = defaults.string(modeKey).value_or(QString());
    AppMode mode = AppMode::frontend;
    if (stored == u"backend")
        mode = AppMode::backend;
    else if (stored == u"web")
        mode = AppMode::web;
    return last(mode, defaults);
}

Page Page::initial()
{
    return initial(Defaults::standard());
}

// The result's mode can differ from the one asked for: the API tool opens the backend HTTP page,
// and cache asked for in web mode gives a frontend page.
Page Page::toolIn(Tool tool, AppMode mode)
{
    if (mode == AppMode::web && Tools::isWebTool(tool))
        return Page::web(tool);
    if (tool == Tool::api)
        return Page::backend(BackendTool::http);
    return Page::tool(tool);
}

// Writes just this mode's page key, so the pages remembered for the other modes stay.
void Page::remember(const Page& page, Defaults& defaults)
{
    const AppMode mode = page.mode();
    defaults.setString(pageKey(mode), page.storageKey());
    defaults.setString(modeKey, AppModes::rawValue(mode));
}

void Page::remember(const Page& page)
{
    remember(page, Defaults::standard());
}

AppMode modeOf(const std::optional<Page>& page)
{
    return page ? page->mode() : AppMode::frontend;
}

// Agrees with operator==, as equal pages have the same kind and payload text. The kind is mixed in
// because a tool page and a web page can both reduce to "logs".
size_t qHash(const Page& page, size_t seed)
{
    const QString payload = page.kind() == Page::Kind::plugin ? page.pluginId()
                                                              : page.storageKey().section(u':', 1);
    return qHashMulti(seed, static_cast<int>(page.kind()), payload);
}

} // namespace mirelto
