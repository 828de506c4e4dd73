/*
 * Builds the errors page and keeps its two stacks in step with the model and the selection. Filter
 * text goes straight to the model; when rows come or go, the kept selection looks its error up
 * again and emits `changed`, which runs `refresh`. That one method chooses between the empty note
 * and the split, and between the hint and the detail. The model is not connected to `refresh`
 * directly, so the page learns of new or lost rows through the selection's signal.
 */
#include "panels/views/ErrorsView.h"

#include "localisation/L10n.h"
#include "panels/ErrorsModel.h"
#include "panels/views/ErrorDetail.h"
#include "panels/views/ErrorRowDelegate.h"
#include "panels/views/KeptSelection.h"
#include "panels/views/LiveList.h"
#include "panels/views/MeasuredList.h"
#include "panels/views/PanelLists.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"

#include <QListView>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

ErrorsView::ErrorsView(AppStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    model_ = new ErrorsModel(store, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filter_ = new FilterBar(L10n::tr("Filter errors", "Фильтр ошибок"), this);
    column->addWidget(filter_);
    column->addWidget(new GlassDivider(this));

    stack_ = new QStackedWidget(this);
    stack_->addWidget(new EmptyNote(L10n::tr("No uncaught errors", "Необработанных ошибок нет"),
                                    Symbols::name("tray"), QStringLiteral("crashes"), stack_));
    split_ = PanelLists::split(stack_);
    list_ = new MeasuredList(split_);
    LiveList::over(list_, model_, this);
    list_->setItemDelegate(new ErrorRowDelegate(list_));
    list_->setMinimumWidth(280);
    PanelLists::configure(list_);
    detailStack_ = new QStackedWidget(split_);
    detailStack_->setMinimumWidth(360);
    detailStack_->addWidget(
        new EmptyNote(L10n::tr("Select an error", "Выберите ошибку"), Symbols::name("tray"), std::nullopt, detailStack_));
    detail_ = new ErrorDetail(detailStack_);
    detailStack_->addWidget(detail_);
    split_->addWidget(list_);
    split_->addWidget(detailStack_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({360, 600});
    stack_->addWidget(split_);
    column->addWidget(stack_, 1);

    connect(filter_, &FilterBar::queryChanged, model_, &ErrorsModel::setQuery);
    // Built once the list has its model: the constructor of `KeptSelection` connects to the view's
    // model and selection model at once.
    selection_ = new KeptSelection(list_, ErrorsModel::IdRole, [this](const QUuid& id) { return model_->rowOfId(id); },
                                   this);
    connect(selection_, &KeptSelection::changed, this, &ErrorsView::refresh);
    // `changed` has not been emitted to this page yet, so the first state is set by hand.
    refresh();
}

bool ErrorsView::showsEmptyNote() const
{
    return stack_->currentIndex() == 0;
}

bool ErrorsView::showsDetail() const
{
    // The inner stack keeps its page while the outer one shows the empty note, so both are asked.
    return !showsEmptyNote() && detailStack_->currentIndex() == 1;
}

std::optional<QUuid> ErrorsView::selection() const
{
    return selection_->id();
}

void ErrorsView::select(const QUuid& id)
{
    selection_->select(id);
}

void ErrorsView::refresh()
{
    // Pages go by the order they were added: 0 is the note, 1 the split.
    stack_->setCurrentIndex(model_->rowCount() == 0 ? 0 : 1);
    if (const std::optional<int> row = selection_->row()) {
        // Compared by id alone: a resync that lands on the same error leaves the detail as it is,
        // without setting it again.
        if (detail_->entry().id != model_->entry(*row).id)
            detail_->setEntry(model_->entry(*row));
        detailStack_->setCurrentIndex(1);
    } else {
        detailStack_->setCurrentIndex(0);
    }
}

} // namespace mirelto
