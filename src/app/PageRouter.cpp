/*
 * Keeps the current page and, derived from it and the store, the detail that says what to show for
 * it. All page changes pass through setPage(), which runs the side effects, announces the page and
 * then works out the detail. Store changes leave the page alone and only schedule a new look at
 * the detail. Both signals are sent only when the value really differs, so listeners may rebuild
 * their views on each one.
 */
#include "app/PageRouter.h"

#include "api/ApiClient.h"
#include "guide/GuideCenter.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "service/Telemetry.h"

#include <QTimer>

namespace mirelto {

PageRouter::PageRouter(AppStore& store, GuideCenter& guide, Telemetry& telemetry, Defaults& defaults,
                       QObject* parent)
    : QObject(parent), store_(store), guide_(guide), telemetry_(telemetry), defaults_(defaults),
      page_(Page::initial(defaults))
{
    // Worked out here without a signal, so the first detail is ready before anyone can connect.
    // The side effects of a page change do not run for the initial page; shown() makes the store
    // follow its mode.
    detail_ = detailFor(page_, store_);
    detailFlush_.setSingleShot(true);
    // An interval of zero fires when control returns to the event loop, after the burst of changes
    // that started it.
    detailFlush_.setInterval(0);
    connect(&detailFlush_, &QTimer::timeout, this, &PageRouter::refreshDetail);
    connect(&store_, &AppStore::revealRequestChanged, this, [this] {
        // The signal may also mean that there is no request now, and then the page stays.
        if (store_.revealRequest())
            setPage(Page::toolIn(Tool::network, mode()));
    });
    // Every request opened in the API client after this point shows it.
    if (ApiClient* api = store_.api())
        connect(api, &ApiClient::openTickChanged, this, [this] { setPage(Page::backend(BackendTool::http)); });
    // What decides between the connection help and the page; a burst of
    // store changes is looked at once.
    connect(&store_, &AppStore::devicesChanged, this, &PageRouter::scheduleDetail);
    connect(&store_, &AppStore::scopeChanged, this, &PageRouter::scheduleDetail);
    connect(&store_, &AppStore::sessionChanged, this, &PageRouter::scheduleDetail);
    connect(&store_, &AppStore::pluginsChanged, this, &PageRouter::scheduleDetail);
    connect(&store_, &AppStore::selectedDeviceChanged, this, &PageRouter::scheduleDetail);
}

void PageRouter::setPage(const std::optional<Page>& page)
{
    if (page == page_)
        return;
    // The page is stored first because pageChangeSteps() and refreshDetail() read it. A listener
    // to pageChanged still sees the previous detail, since the refresh comes after the signal.
    page_ = page;
    pageChangeSteps();
    Q_EMIT pageChanged();
    refreshDetail();
}

void PageRouter::switchMode(AppMode mode)
{
    if (mode == this->mode())
        return;
    // Goes back to the page last remembered for that mode; pageChangeSteps() does the remembering.
    setPage(Page::last(mode, defaults_));
}

void PageRouter::openFromTour(Tool tool)
{
    // The API tool has no tool page of its own here: it is shown as the http page of the backend
    // kind.
    setPage(tool == Tool::api ? Page::backend(BackendTool::http) : Page::tool(tool));
}

void PageRouter::shown()
{
    store_.follow(mode());
    refreshDetail();
}

void PageRouter::pageChangeSteps()
{
    // Comes before the check for a page, so the guide closes also when the page is cleared; the
    // remaining steps need a page.
    guide_.setGuideOpen(false);
    if (!page_)
        return;
    const Page& page = *page_;
    store_.follow(page.mode());
    QString tab;
    switch (page.kind()) {
    case Page::Kind::tool:
        guide_.setCurrentTool(*page.toolValue());
        tab = Tools::rawValue(*page.toolValue());
        break;
    case Page::Kind::plugin:
        tab = QStringLiteral("plugin");
        break;
    case Page::Kind::backend:
        // Of the backend pages only http tells the guide its tool; on the others, as on plugin
        // pages, the guide keeps the tool it had.
        if (page.backendValue() == BackendTool::http)
            guide_.setCurrentTool(Tool::api);
        tab = QStringLiteral("backend.") + BackendTools::rawValue(*page.backendValue());
        break;
    case Page::Kind::web:
        guide_.setCurrentTool(*page.toolValue());
        tab = QStringLiteral("web.") + Tools::rawValue(*page.toolValue());
        break;
    }
    // The tab name carries its kind as a prefix, "backend." or "web.", so a tool opened in web
    // mode is counted apart from the same tool's plain page. Plugins share the one name "plugin",
    // without their id.
    telemetry_.track(QStringLiteral("tab.open"), JSONValue::object({{QStringLiteral("tab"), JSONValue(tab)}}));
    Page::remember(page, defaults_);
}

void PageRouter::scheduleDetail()
{
    // Starting an active timer would begin its wait again, so later changes of a burst join the
    // flush already due.
    if (!detailFlush_.isActive())
        detailFlush_.start();
}

void PageRouter::refreshDetail()
{
    // A direct refresh covers whatever was scheduled, so the pending flush is dropped.
    detailFlush_.stop();
    PageDetail next = detailFor(page_, store_);
    if (next == detail_)
        return;
    detail_ = std::move(next);
    Q_EMIT detailChanged();
}

QString PageRouter::title(const Page& page, const AppStore& store)
{
    switch (page.kind()) {
    case Page::Kind::tool:
    case Page::Kind::web:
        return Tools::title(*page.toolValue());
    case Page::Kind::plugin:
        for (const PluginInfo& plugin : store.visiblePlugins()) {
            if (plugin.id == page.pluginId())
                return plugin.title;
        }
        // A remembered plugin page may name a plugin that is not visible at present; its id then
        // serves as the title.
        return page.pluginId();
    case Page::Kind::backend:
        return BackendTools::title(*page.backendValue());
    }
    return {};
}

QString PageRouter::icon(const Page& page, const AppStore& store)
{
    switch (page.kind()) {
    case Page::Kind::tool:
    case Page::Kind::web:
        return Tools::icon(*page.toolValue());
    case Page::Kind::plugin:
        for (const PluginInfo& plugin : store.visiblePlugins()) {
            if (plugin.id == page.pluginId())
                return plugin.icon.isEmpty() ? Symbols::name("puzzlepiece.extension") : plugin.icon;
        }
        return Symbols::name("puzzlepiece.extension");
    case Page::Kind::backend:
        return BackendTools::icon(*page.backendValue());
    }
    return {};
}

PageDetail PageRouter::detailFor(const std::optional<Page>& current, const AppStore& store)
{
    PageDetail d;
    // With no page chosen the detail is that of the logs tool, while the page itself stays unset.
    d.page = current.value_or(Page::tool(Tool::logs));
    d.title = title(d.page, store);
    d.icon = icon(d.page, store);

    bool anyInScope = false;
    for (const Device& device : store.devices()) {
        if (store.inScope(device)) {
            anyInScope = true;
            break;
        }
    }
    const bool testsPage = d.page.kind() != Page::Kind::plugin && d.page.toolValue() == Tool::tests;
    // The help replaces the page only when all four conditions hold. With no device in scope and
    // no session, the logs page turns into help, but backend pages and the tests page still show;
    // one device in scope or a loaded session brings the logs page back. Title and icon are set
    // above, so the help keeps those of the page it stands in for.
    if (d.page.kind() != Page::Kind::backend && !anyInScope && !store.session() && !testsPage) {
        d.kind = PageDetail::Kind::connectHelp;
        d.webHelp = d.page.kind() == Page::Kind::web;
        return d;
    }
    switch (d.page.kind()) {
    case Page::Kind::plugin:
        d.kind = PageDetail::Kind::plugin;
        break;
    case Page::Kind::backend:
        d.kind = PageDetail::Kind::backend;
        break;
    case Page::Kind::tool:
    case Page::Kind::web:
        // Network has a detail kind of its own, in both app and web mode.
        d.kind = d.page.toolValue() == Tool::network ? PageDetail::Kind::network : PageDetail::Kind::tool;
        break;
    }
    return d;
}

} // namespace mirelto
