/*
 * Keeps a sidebar and a detail pane in one row and replaces them as the router or the appearance
 * changes. The router's detailChanged leads to buildDetail(), which makes a pane from
 * router_.detail() through content() and toolView(). An appearance change goes through a timer to
 * rebuild(), which replaces the sidebar and then calls buildDetail() as well. A replaced pane
 * takes the state of its widgets with it, while the store and the router live outside this view.
 */
#include "app/views/RootView.h"

#include "app/PageRouter.h"
#include "app/views/ConnectHelpView.h"
#include "app/views/GlobalActions.h"
#include "app/views/SidebarView.h"
#include "ui/views/ToolHeader.h"
#include "app/views/ToolPage.h"
#include "app/views/WebConnectHelpView.h"
#include "backend/views/BackendToolView.h"
#include "e2e/views/TestsView.h"
#include "guide/Links.h"
#include "guide/views/ToolGuideFrame.h"
#include "localisation/L10n.h"
#include "network/views/NetworkView.h"
#include "network/views/RulesView.h"
#include "network/views/WebSocketView.h"
#include "panels/views/AnalyticsView.h"
#include "panels/views/CacheView.h"
#include "panels/views/CommandsView.h"
#include "panels/views/PushView.h"
#include "panels/views/DatabaseView.h"
#include "panels/views/ErrorsView.h"
#include "panels/views/LayoutView.h"
#include "panels/views/LogsView.h"
#include "panels/views/NavigationInspectorView.h"
#include "panels/views/PluginView.h"
#include "panels/views/QueryView.h"
#include "panels/views/StateView.h"
#include "panels/views/StorageView.h"
#include "performance/views/OverviewView.h"
#include "performance/views/PerformanceView.h"
#include "performance/views/VitalsView.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/views/GlassBackdrop.h"
#include "ui/views/StyledButton.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The panel of a tool, made anew each time the tool is shown; none for a
// tool whose panel does not exist yet.
QWidget* toolView(Tool tool, AppStore& store)
{
    switch (tool) {
    case Tool::logs:
        return new LogsView(store);
    case Tool::errors:
        return new ErrorsView(store);
    case Tool::analytics:
        return new AnalyticsView(store);
    case Tool::state:
        return new StateView(store);
    case Tool::commands:
        return new CommandsView(store);
    case Tool::push:
        return new PushView(store);
    case Tool::rules:
        return new RulesView(store);
    case Tool::websocket:
        return new WebSocketView(store);
    case Tool::storage:
        return new StorageView(store);
    case Tool::navigation:
        return new NavigationInspectorView(store);
    case Tool::queries:
        return new QueryView(store);
    case Tool::database:
        return new DatabaseView(store);
    case Tool::cache:
        return new CacheView(store);
    case Tool::layout:
        return new LayoutView(store);
    case Tool::overview:
        return new OverviewView(store);
    case Tool::performance:
        return new PerformanceView(store);
    case Tool::vitals:
        return new VitalsView(store);
    case Tool::tests:
        // The pointer from store.tests() is dereferenced here, so it must not be null when this
        // page opens.
        return new TestsView(store, *store.tests());
    // Null makes content() fall through to its blank widget.
    default:
        return nullptr;
    }
}

// What the detail pane shows for a page.
QWidget* content(const PageDetail& detail, AppStore& store)
{
    if (detail.kind == PageDetail::Kind::connectHelp) {
        if (detail.webHelp)
            return new WebConnectHelpView(store);
        return new ConnectHelpView(store);
    }
    if (detail.kind == PageDetail::Kind::plugin)
        return new PluginView(store, detail.page.pluginId());
    // A page without a backend value falls through to the blank widget at the end instead of
    // returning null.
    if (detail.kind == PageDetail::Kind::backend) {
        if (const std::optional<BackendTool> tool = detail.page.backendValue())
            return new BackendToolView(*tool, store);
    }
    if (detail.kind == PageDetail::Kind::tool) {
        if (const std::optional<Tool> tool = detail.page.toolValue()) {
            // Every tool page but network, which has no page frame, carries its
            // banner and tips.
            if (QWidget* page = toolView(*tool, store))
                return toolGuide(*tool, page);
        }
    }
    // Network and the API client have pages of their own; nothing else
    // reaches here.
    return new QWidget;
}

} // namespace

RootView::RootView(AppStore& store, PageRouter& router, MenuCommands commands, QWidget* parent)
    : QWidget(parent), store_(store), router_(router), commands_(std::move(commands))
{
    // The backdrop is not part of the row layout: it lies behind its siblings and gets its size in
    // resizeEvent().
    backdrop_ = new GlassBackdrop(GlassMaterial::underWindowBackground, true, this);
    backdrop_->lower();
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);

    AppearanceSettings& appearance = AppearanceSettings::shared();
    // The baseline for the timer below, which rebuilds only when the revision differs from this
    // one.
    revision_ = appearance.revision();
    // A burst of appearance changes (a reset) rebuilds once.
    auto* rebuildLater = new QTimer(this);
    // With an interval of 0 the timer fires once control is back in the event loop. Starting it
    // again while it is pending only restarts it, so ten changes in one handler give one timeout.
    rebuildLater->setSingleShot(true);
    rebuildLater->setInterval(0);
    connect(rebuildLater, &QTimer::timeout, this, [this] {
        const QString now = AppearanceSettings::shared().revision();
        // Changes that cancel each other out end here, and the shown page keeps what the user did
        // on it.
        if (now == revision_)
            return;
        revision_ = now;
        rebuild();
    });
    // QTimer::start has several overloads; qOverload<>() picks the one without arguments.
    connect(&appearance, &AppearanceSettings::changed, rebuildLater, qOverload<>(&QTimer::start));
    connect(&router_, &PageRouter::detailChanged, this, &RootView::buildDetail);
    // Builds the first sidebar and pane; both pointers are still null, so nothing is removed. A
    // caller can connect to pageBuilt only after the constructor, so it has to take the first
    // frame from page().
    rebuild();
}

void RootView::rebuild()
{
    if (sidebar_) {
        row_->removeWidget(sidebar_);
        sidebar_->hide();
        sidebar_->deleteLater();
    }
    sidebar_ = new SidebarView(store_, router_, this);
    // Index 0 because on a later rebuild the old pane is still in the row, and appending would put
    // the sidebar after it.
    row_->insertWidget(0, sidebar_);
    // Qt does not show a child at once when it is created under a visible parent. Before the first
    // show nothing is needed, as showing the parent shows its children.
    if (isVisible())
        sidebar_->show();
    buildDetail();
    backdrop_->update();
}

// Shows the router's page in one of three ways: the same plugin is only renamed, the network page
// leaves page_ null, and other pages get a ToolPage that is announced with pageBuilt.
void RootView::buildDetail()
{
    const PageDetail& next = router_.detail();
    // A plugin's page is the plugin id's: a new title of the same plugin
    // renames the page and keeps what the user did on it.
    if (page_ && next.kind == PageDetail::Kind::plugin) {
        // The cast gives null for content of another type, so only a PluginView with the same id
        // is kept.
        if (auto* plugin = qobject_cast<PluginView*>(page_->content());
            plugin && plugin->pluginID() == next.page.pluginId()) {
            page_->header()->titleLabel()->setText(next.title);
            return;
        }
    }
    if (detail_) {
        row_->removeWidget(detail_);
        // Hidden at once: until it is deleted it would still paint.
        detail_->hide();
        // Deferred, so that code of the old pane still on the call stack can finish.
        detail_->deleteLater();
    }
    const PageDetail& detail = router_.detail();
    detail_ = new QWidget(this);
    auto* pad = new QVBoxLayout(detail_);
    pad->setContentsMargins(0, 0, 10, 10);
    if (detail.kind == PageDetail::Kind::network) {
        // The network page draws its own header.
        page_ = nullptr;
        pad->addWidget(new NetworkView(store_, new GlobalActions(store_, commands_), detail_));
        row_->addWidget(detail_, 1);
        if (isVisible())
            detail_->show();
        // Leaves before pageBuilt, since there is no frame to hand out.
        return;
    }
    // The toolbar row is created without a parent, so the page that receives it has to adopt it.
    // GlobalActions takes the commands by value, which leaves commands_ intact for the next page.
    page_ = new ToolPage(detail.title, detail.icon, new GlobalActions(store_, commands_), detail_);
    page_->setContent(content(detail, store_));
    if (detail.kind == PageDetail::Kind::connectHelp) {
        auto* docs = new StyledButton(L10n::tr("Docs", "Документация"), Symbols::name("book"), GlassButtonStyle{30},
                                      page_);
        connect(docs, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(Links::docs())); });
        page_->header()->actions()->addWidget(docs);
    }
    pad->addWidget(page_);
    row_->addWidget(detail_, 1);
    if (isVisible())
        detail_->show();
    // Comes last, when the frame has its content and its place in the layout, so a listener can
    // add actions to it right away.
    Q_EMIT pageBuilt(page_);
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    backdrop_->setGeometry(rect());
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events are not filtered out as in MainWindow::showEvent(), so this also runs
    // when the window returns from being minimised.
    router_.shown();
}

} // namespace mirelto
