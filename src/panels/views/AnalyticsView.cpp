/*
 * Builds the analytics page: a filter bar above a stack that shows either a hint or a splitter
 * with the event list and a detail pane. The filter text and the chosen provider go into the
 * model; a changed provider list and a changed selection come back and end in refresh(), the one
 * place that switches pages and writes the count. The detail pane keeps a copy of the event it
 * shows, and refresh() compares ids with that copy so that the parameter tree is reset only for a
 * different event.
 */
#include "panels/views/AnalyticsView.h"

#include "localisation/L10n.h"
#include "panels/AnalyticsModel.h"
#include "panels/JSONTreeModel.h"
#include "panels/PanelClipboard.h"
#include "panels/views/AnalyticsRowDelegate.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/KeptSelection.h"
#include "panels/views/LiveList.h"
#include "panels/views/MeasuredList.h"
#include "panels/views/PanelLists.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/ThemedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

AnalyticsDetail::AnalyticsDetail(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    name_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(14, QFont::DemiBold); },
                            this);
    name_->setWordWrap(true);
    // Names come in with the events, so markup in them, such as <b>x</b>, has to appear as typed
    // and not be rendered.
    name_->setTextFormat(Qt::PlainText);
    name_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(name_);
    auto* pills = new QHBoxLayout;
    pills->setSpacing(6);
    provider_ = new Pill(QString(), Theme::gray(), std::nullopt, this);
    kind_ = new Pill(QString(), Theme::gray(), std::nullopt, this);
    time_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this);
    pills->addWidget(provider_);
    pills->addWidget(kind_);
    pills->addWidget(time_);
    pills->addStretch(1);
    column->addLayout(pills);
    column->addSpacing(8);
    column->addWidget(new SectionLabel(L10n::tr("Params", "Параметры"), this));
    params_ = new QStackedWidget(this);
    auto* none = new ThemedLabel(L10n::tr("No params", "Нет параметров"), ThemedLabel::secondary(),
                                 [] { return Theme::systemFont(11); }, params_);
    none->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tree_ = new JSONTreeView(params_);
    // The order sets the page numbers: the label is page 0 and the tree page 1, which setEvent()
    // and showsNoParams() use as plain indexes.
    params_->addWidget(none);
    params_->addWidget(tree_);
    column->addWidget(params_, 1);
}

void AnalyticsDetail::setEvent(const AnalyticsEvent& event, int providerIndex)
{
    // The copy lets refresh() compare ids later without the model's entry having to stay in place.
    event_ = event;
    // Names of any length: the label shows a bounded part.
    name_->setText(event.name.left(4096));
    provider_->setText(event.provider.left(256));
    provider_->setColor(AnalyticsRowDelegate::providerColor(providerIndex));
    kind_->setText(event.kind.left(256));
    kind_->setColor(AnalyticsRowDelegate::kindColor(event.kind));
    time_->setText(Pretty::formatter(Theme::settings().showMs()).format(event.date));
    // Null parameters only switch the page. The tree still holds those of an earlier event, so ask
    // showsNoParams() before reading tree().
    if (event.params.isNull()) {
        params_->setCurrentIndex(0);
    } else {
        // Every event is a new tree: only the root starts open.
        tree_->reset(QStringLiteral("params"), event.params);
        params_->setCurrentIndex(1);
    }
}

// Recolours the pill and leaves the rest alone. It serves an event that stays selected while its
// provider moves to another place in the list, where setEvent() would close the branches opened in
// the tree.
void AnalyticsDetail::setProviderIndex(int providerIndex)
{
    provider_->setColor(AnalyticsRowDelegate::providerColor(providerIndex));
}

bool AnalyticsDetail::showsNoParams() const
{
    return params_->currentIndex() == 0;
}

AnalyticsView::AnalyticsView(AppStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    model_ = new AnalyticsModel(store, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filter_ = new FilterBar(L10n::tr("Filter events and params", "Фильтр событий и параметров"), this);
    providers_ = new QComboBox(filter_);
    providers_->setFixedWidth(170);
    GlassPaint::applyPalette(providers_);
    count_ = new ThemedLabel(QStringLiteral("0"), ThemedLabel::secondary(), [] { return Theme::systemFont(11); },
                             filter_);
    filter_->addTrailing(providers_);
    filter_->addTrailing(count_);
    column->addWidget(filter_);
    column->addWidget(new GlassDivider(this));

    stack_ = new QStackedWidget(this);
    // The hint is page 0 and the splitter, added below, page 1; refresh() and showsEmptyState()
    // count on this order.
    stack_->addWidget(new EmptyState(
        Symbols::name("chart.bar.xaxis"), L10n::tr("No analytics events yet", "Событий аналитики пока нет"),
        L10n::tr("Wrap your SDK: mirelto.wrapAnalytics('Amplitude', amplitude), or send events with "
                 "mirelto.analytics(provider, name, params).",
                 "Оберните SDK: mirelto.wrapAnalytics('Amplitude', amplitude), или отправляйте события через "
                 "mirelto.analytics(provider, name, params)."),
        QStringLiteral("analytics"), stack_));
    split_ = PanelLists::split(stack_);
    list_ = new MeasuredList(split_);
    LiveList::over(list_, model_, this);
    list_->setItemDelegate(new AnalyticsRowDelegate(list_));
    PanelLists::configure(list_);
    // The view then takes one size for all rows instead of asking for each, so the delegate's size
    // hint must not differ from row to row.
    list_->setUniformItemSizes(true);
    list_->setMinimumWidth(420);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    detailStack_ = new QStackedWidget(split_);
    detailStack_->setMinimumWidth(260);
    detailStack_->addWidget(new EmptyState(Symbols::name("chart.bar.xaxis"),
                                           L10n::tr("Select an event", "Выберите событие"), QString(), std::nullopt,
                                           detailStack_));
    detail_ = new AnalyticsDetail(detailStack_);
    detailStack_->addWidget(detail_);
    split_->addWidget(list_);
    split_->addWidget(detailStack_);
    // Only the list stretches: when the window grows, the extra width goes there and the detail
    // pane keeps its own.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    split_->setSizes({600, 340});
    stack_->addWidget(split_);
    column->addWidget(stack_, 1);

    connect(filter_, &FilterBar::queryChanged, model_, &AnalyticsModel::setQuery);
    // activated is sent for a choice by the user and not for an index set in code, so refilling
    // the box does not write back to the model. The item for all providers carries an empty
    // string.
    connect(providers_, &QComboBox::activated, this,
            [this](int i) { model_->setProvider(providers_->itemData(i).toString()); });
    connect(model_, &AnalyticsModel::providersChanged, this, &AnalyticsView::refillProviders);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The point is in viewport coordinates, as a scroll area reports it, so indexAt() takes it
        // as it is and the viewport maps it to the screen.
        if (QMenu* menu = menuFor(list_->indexAt(at), this)) {
            // popup() returns at once, so the menu has to delete itself when it closes; otherwise
            // each right click would leave one more child on the page.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(list_->viewport()->mapToGlobal(at));
        }
    });
    // The selection is followed by event id, and the callback turns that id back into the current
    // row.
    selection_ = new KeptSelection(list_, AnalyticsModel::IdRole,
                                   [this](const QUuid& id) { return model_->rowOfId(id); }, this);
    connect(selection_, &KeptSelection::changed, this, &AnalyticsView::refresh);
    // This has to come after selection_ and detail_ are made, because refillProviders() ends in
    // refresh(), which uses both.
    refillProviders();
    refresh();
}

void AnalyticsView::refillProviders()
{
    // The choice is read from the model, since clear() below drops the one in the box.
    const QString chosen = model_->provider();
    // Clearing and refilling move the current index several times; the blocker keeps these steps
    // from being announced.
    QSignalBlocker block(providers_);
    providers_->clear();
    providers_->addItem(L10n::tr("All providers", "Все провайдеры"), QString());
    for (const QString& name : model_->providers())
        providers_->addItem(name, name);
    // A chosen provider whose events are gone stays chosen.
    if (!chosen.isEmpty() && !model_->providers().contains(chosen))
        providers_->addItem(chosen, chosen);
    // Item 0 stands for all providers, so names start at 1. With A and B listed and a chosen C
    // whose events are gone, C was appended above and findData() gives 3; thanks to that step a
    // chosen name is found.
    providers_->setCurrentIndex(chosen.isEmpty() ? 0 : providers_->findData(chosen));
    // Colours follow the places in the provider list.
    list_->viewport()->update();
    refresh();
}

void AnalyticsView::refresh()
{
    // The page follows eventsInView() and the label follows rowCount(). If the first is not zero
    // and the second is, the list page stays up with a count of 0.
    stack_->setCurrentIndex(model_->eventsInView() == 0 ? 0 : 1);
    count_->setText(QString::number(model_->rowCount()));
    if (const std::optional<int> row = selection_->row()) {
        const AnalyticsEvent& e = model_->entry(*row);
        // The same event can come through here many times. Setting it again would reset the tree,
        // so only its colour is brought up to date.
        if (detail_->event().id != e.id)
            detail_->setEvent(e, model_->providerIndex(e.provider));
        else
            detail_->setProviderIndex(model_->providerIndex(e.provider));
        detailStack_->setCurrentIndex(1);
    } else {
        // The detail keeps its last event while hidden; selecting that event again finds the same
        // id and leaves its tree as it was.
        detailStack_->setCurrentIndex(0);
    }
}

bool AnalyticsView::showsEmptyState() const
{
    return stack_->currentIndex() == 0;
}

// The inner stack can stay on the detail page while the outer one shows the hint, so both are
// checked.
bool AnalyticsView::showsDetail() const
{
    return !showsEmptyState() && detailStack_->currentIndex() == 1;
}

void AnalyticsView::copyParams(const QModelIndex& index) const
{
    if (index.isValid())
        PanelClipboard::copy(JSONTreeModel::fullText(model_->entry(index.row()).params));
}

// Gives null where no row lies under the point, so callers must check. The menu belongs to the
// given parent.
QMenu* AnalyticsView::menuFor(const QModelIndex& index, QWidget* parent)
{
    if (!index.isValid())
        return nullptr;
    auto* menu = new QMenu(parent);
    // Rows can come or go while the menu is open. A persistent index follows its row and turns
    // invalid when the row is removed, in which case copyParams() does nothing.
    const QPersistentModelIndex row(index);
    menu->addAction(Symbols::icon(QStringLiteral("doc.on.doc"), Theme::text()),
                    L10n::tr("Copy params", "Скопировать параметры"), this, [this, row] { copyParams(row); });
    return menu;
}

} // namespace mirelto
