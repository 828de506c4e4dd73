/*
 * Builds the actions page: a filter above a splitter with the action list and dispatch editor on
 * one side and the selected action's detail on the other. The model supplies the rows, the kept
 * selection follows an action by its id, and its change signal leads to refresh(), which picks the
 * visible page of both stacks and fills the detail. Dispatching takes a separate path: edits are
 * copied into draft_, and dispatch() sends that draft to the model's current store and shows the
 * error that comes back, if there is one.
 */
#include "panels/views/ActionsView.h"

#include "localisation/L10n.h"
#include "panels/ActionsModel.h"
#include "panels/views/ActionDetail.h"
#include "panels/views/KeptSelection.h"
#include "panels/views/PanelLists.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/InfoTip.h"
#include "ui/views/SelectionPlate.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace mirelto {

namespace {

constexpr int inset = 8;

// One action: time, type on one line, and its change count at the end.
class ActionRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The height depends on the font alone, never on the row's content, which is what lets the
        // list below use uniform item sizes.
        return {280, QFontMetrics(Theme::monoFont(12)).height() + 10};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const QRect r = option.rect;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool hover = option.state.testFlag(QStyle::State_MouseOver);
        if (selected || hover)
            SelectionPlate::paint(*p, QRectF(r).adjusted(2, 0.5, -2, -0.5), selected, hover, 5);
        const QFont f = Theme::monoFont(12);
        const QFontMetrics fm(f);
        p->setFont(f);
        // Drawing text at a point places its baseline there, not its top. In a 26-pixel row at top
        // 100, a font 16 high with ascent 12 gets 100 + 5 + 12 = 117.
        const int baseline = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
        const QString time =
            Pretty::formatter(Theme::settings().showMs()).format(index.data(ActionsModel::DateRole).toDateTime());
        const QString count = index.data(ActionsModel::ChangesRole).toString();
        int x = r.left() + inset;
        p->setPen(Theme::secondaryText());
        p->drawText(QPointF(x, baseline), BidiText::shown(time, p->layoutDirection()));
        x += fm.horizontalAdvance(time) + inset;
        // The count is measured and drawn before the type, because the type may only use the room
        // left between the time and the count.
        const int countWidth = fm.horizontalAdvance(count);
        const int right = r.right() - inset;
        p->drawText(QPointF(right - countWidth, baseline), BidiText::shown(count, p->layoutDirection()));
        p->setPen(Theme::text());
        // Cutting to 1024 characters first bounds the cost of eliding a huge type. With x at 106,
        // right at 271 and a count 20 wide, the type gets 271 - 20 - 8 - 106 = 137 pixels; in a
        // row too narrow for all three the width stops at 0 instead of going negative.
        p->drawText(QPointF(x, baseline),
                    BidiText::shown(fm.elidedText(index.data().toString().left(1024), Qt::ElideRight,
                                                        std::max(0, right - countWidth - inset - x)), p->layoutDirection()));
        p->restore();
    }
};

} // namespace

QString ActionsView::defaultDraft()
{
    return QStringLiteral("{\n  \"type\": \"\"\n}");
}

ActionsView::ActionsView(AppStore& store, const QString& storeName, QWidget* parent)
    : QWidget(parent), store_(store), draft_(defaultDraft())
{
    // Created first, since the list, the filter connection and the selection's row lookup all use
    // it.
    model_ = new ActionsModel(store, storeName, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filter_ = new FilterBar(L10n::tr("Filter by action type", "Фильтр по типу экшена"), this);
    column->addWidget(filter_);
    column->addWidget(new GlassDivider(this));

    auto* split = PanelLists::split(this);
    auto* listPane = new QWidget(split);
    listPane->setMinimumWidth(280);
    auto* paneColumn = new QVBoxLayout(listPane);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    paneColumn->setSpacing(0);
    listStack_ = new QStackedWidget(listPane);
    // Added first, so the note is page 0 and the list page 1; refresh() and showsEmptyNote()
    // depend on that order.
    listStack_->addWidget(new EmptyNote(L10n::tr("No actions yet. They appear after trackRedux or trackZustand.",
                                                 "Экшенов пока нет. Они появляются после trackRedux или trackZustand."),
                                        Symbols::name("tray"), QStringLiteral("notfound"), listStack_));
    list_ = new QListView(listStack_);
    list_->setModel(model_);
    list_->setItemDelegate(new ActionRowDelegate(list_));
    PanelLists::configure(list_);
    // Lets the view take one row's size for all of them instead of asking for each, so a delegate
    // with varying heights would need this removed.
    list_->setUniformItemSizes(true);
    listStack_->addWidget(list_);
    paneColumn->addWidget(listStack_, 1);
    paneColumn->addWidget(new GlassDivider(listPane));

    auto* panel = new QWidget(listPane);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(8, 8, 8, 8);
    panelColumn->setSpacing(6);
    auto* caption = new QHBoxLayout;
    caption->setSpacing(6);
    caption->addWidget(new ThemedLabel(L10n::tr("Dispatch (Zustand: partial state for setState)",
                                                "Отправить экшен (для Zustand: часть состояния для setState)"),
                                       ThemedLabel::secondary(), [] { return Theme::systemFont(10); }, panel));
    caption->addWidget(new InfoTip(
        L10n::tr("Redux: send an action, for example `{\"type\": \"auth/logout\"}` or `{\"type\": \"cart/add\", "
                 "\"payload\": {\"id\": 1}}`. Zustand: send only the keys to change, for example `{\"count\": 5}`. "
                 "They are merged into the state with setState.",
                 "Redux: отправьте экшен, например `{\"type\": \"auth/logout\"}` или `{\"type\": \"cart/add\", "
                 "\"payload\": {\"id\": 1}}`. Zustand: отправьте только ключи, которые нужно поменять, например "
                 "`{\"count\": 5}`. Они сольются с состоянием через setState."),
        panel));
    caption->addStretch(1);
    panelColumn->addLayout(caption);
    editor_ = new CodeEditor(nullptr, panel);
    editor_->setFixedHeight(90);
    // The editor starts from the draft; from then on the textEdited connection below carries the
    // user's edits back into draft_.
    editor_->setText(draft_);
    panelColumn->addWidget(editor_);
    auto* bar = new QHBoxLayout;
    error_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(11); }, panel);
    // Keeps a message that happens to contain tags from being rendered as rich text.
    error_->setTextFormat(Qt::PlainText);
    dispatch_ = new StyledButton(L10n::tr("Dispatch", "Отправить"), QString(), GlassButtonStyle{28}, panel);
    bar->addWidget(error_);
    bar->addStretch(1);
    bar->addWidget(dispatch_);
    panelColumn->addLayout(bar);
    paneColumn->addWidget(panel);

    detailStack_ = new QStackedWidget(split);
    detailStack_->setMinimumWidth(360);
    // Page 0 is the prompt and page 1, added next, the detail; refresh() and showsDetail() use
    // these numbers.
    detailStack_->addWidget(new EmptyNote(L10n::tr("Select an action", "Выберите экшен"), Symbols::name("tray"),
                                          std::nullopt, detailStack_));
    detail_ = new ActionDetail(detailStack_);
    detailStack_->addWidget(detail_);
    split->addWidget(listPane);
    split->addWidget(detailStack_);
    // Extra width goes to the detail, while the list keeps its size when the window grows.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({360, 600});
    column->addWidget(split, 1);

    connect(filter_, &FilterBar::queryChanged, model_, &ActionsModel::setQuery);
    connect(editor_, &CodeEditor::textEdited, this, [this](const QString& text) { draft_ = text; });
    connect(dispatch_, &QAbstractButton::clicked, this, &ActionsView::dispatch);
    // Works with ids because new actions go to the top and shift the row numbers; the lambda turns
    // an id back into its present row. The list must have its model by now.
    selection_ = new KeptSelection(list_, ActionsModel::IdRole, [this](const QUuid& id) { return model_->rowOfId(id); },
                                   this);
    connect(selection_, &KeptSelection::changed, this, &ActionsView::refresh);
    // Sets both stacks for the initial state, before a selection change has been signalled.
    refresh();
}

QString ActionsView::storeName() const
{
    return model_->storeName();
}

void ActionsView::setStoreName(const QString& name)
{
    // Only the model is told; the draft, the filter text and the last error are left as they are.
    model_->setStoreName(name);
}

void ActionsView::dispatch()
{
    // The store name is read at the moment of sending, so the draft goes to the store now shown,
    // even if it was typed while another was.
    dispatchError_ = store_.dispatch(model_->storeName(), draft_);
    // Without an error the label is emptied, which also clears the message of an earlier attempt.
    error_->setText(dispatchError_.value_or(QString()));
}

bool ActionsView::showsEmptyNote() const
{
    return listStack_->currentIndex() == 0;
}

bool ActionsView::showsDetail() const
{
    return detailStack_->currentIndex() == 1;
}

void ActionsView::refresh()
{
    listStack_->setCurrentIndex(model_->rowCount() == 0 ? 0 : 1);
    // No row means nothing is selected at present, and the prompt replaces the detail.
    if (const std::optional<int> row = selection_->row()) {
        const StateAction& a = model_->entry(*row);
        // Filling the detail resets its tree and change list, so it is done only when another
        // action is selected. This relies on an action keeping its content for as long as it keeps
        // its id.
        if (detail_->action().id != a.id)
            detail_->setAction(a);
        detailStack_->setCurrentIndex(1);
    } else {
        detailStack_->setCurrentIndex(0);
    }
}

} // namespace mirelto
