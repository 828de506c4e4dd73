/*
 * Shows one state action as a payload tree above the list of its changes, or a note when it has
 * none. setAction() brings in the data and updates the tree, the caption, the list model and the
 * visible stack page together. The model hands out text through roles; the delegate measures it in
 * sizeHint() and draws it in paint(), so those two must agree on fonts, line limits and spacing.
 */
#include "panels/views/ActionDetail.h"

#include "localisation/L10n.h"
#include "panels/ActionChangesModel.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/PanelLists.h"
#include "panels/views/PanelText.h"
#include "ui/Theme.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/ThemedLabel.h"

#include <QHash>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace mirelto {

namespace {

constexpr int inset = 8;
constexpr int lineGap = 2;

// One change: the path in bold, then "− old" in red and "+ new" in green
// (or "− removed"), each at most six lines.
class ChangeDelegate : public QStyledItemDelegate {
public:
    // The view must already have its model, because the reset connection below is made to
    // view->model() once.
    explicit ChangeDelegate(QListView* view) : QStyledItemDelegate(view), view_(view)
    {
        // Heights are stored by row number, so after a reset they would belong to other changes.
        connect(view->model(), &QAbstractItemModel::modelReset, this, [this] { heights_.clear(); });
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Measured from the viewport, not the option: 300 pixels leave 284 for text. The floor of
        // 80 keeps wrapping workable in a very narrow view.
        const int width = std::max(80, view_->viewport()->width() - 2 * inset);
        auto it = heights_.find(index.row());
        // A height holds only for the width it was wrapped at, so a resized view measures the row
        // again and overwrites the entry.
        if (it != heights_.end() && it->first == width)
            return {width, it->second};
        const QFont bold = Theme::monoFont(12, QFont::Bold);
        const QFont plain = Theme::monoFont(12);
        int h = QFontMetrics(bold).height();
        const QVariant old = index.data(ActionChangesModel::OldRole);
        if (old.isValid())
            h += lineGap + PanelText::height(old.toString(), plain, width, ActionChangesModel::textLines);
        h += lineGap
            + PanelText::height(index.data(ActionChangesModel::NewRole).toString(), plain, width,
                                ActionChangesModel::textLines);
        // Comes to 10: the 4 above and 4 below that paint() trims from the row, plus 2 to spare.
        h += 2 * inset / 2 + 2;
        heights_.insert(index.row(), {width, h});
        return {width, h};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const QFont bold = Theme::monoFont(12, QFont::Bold);
        const QFont plain = Theme::monoFont(12);
        QRect r = option.rect.adjusted(inset, inset / 2, -inset, -inset / 2);
        // Draws one block at the top of r, then moves that top below it, so blocks stack in the
        // order of the calls.
        const auto line = [&](const QString& text, const QFont& font, const QColor& color, int lines, bool more) {
            const int h = PanelText::height(text, font, r.width(), lines);
            PanelText::draw(*p, QRect(r.left(), r.top(), r.width(), h), text, font, color, lines, more);
            r.setTop(r.top() + h + lineGap);
        };
        // The path is capped before it is measured, which bounds the work for a huge one.
        line(index.data(ActionChangesModel::PathRole).toString().left(2048), bold, Theme::text(), 1, false);
        // Without an old value the block is left out entirely; sizeHint() makes the same test, so
        // the height matches.
        const QVariant old = index.data(ActionChangesModel::OldRole);
        if (old.isValid())
            line(old.toString(), plain, Theme::red(), ActionChangesModel::textLines,
                 index.data(ActionChangesModel::OldCutRole).toBool());
        const bool removed = index.data(ActionChangesModel::RemovedRole).toBool();
        line(index.data(ActionChangesModel::NewRole).toString(), plain, removed ? Theme::secondaryText() : Theme::green(),
             ActionChangesModel::textLines, index.data(ActionChangesModel::NewCutRole).toBool());
        p->restore();
    }

private:
    QListView* view_;
    // Row to (text width, height). Mutable because sizeHint() is const yet fills it.
    mutable QHash<int, std::pair<int, int>> heights_;
};

} // namespace

ActionDetail::ActionDetail(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addWidget(new SectionLabel(L10n::tr("Action", "Экшен"), this));
    tree_ = new JSONTreeView(this);
    column->addWidget(tree_, 1);
    changesLabel_ = new SectionLabel(QString(), this);
    column->addWidget(changesLabel_);
    changesStack_ = new QStackedWidget(this);
    auto* none = new ThemedLabel(L10n::tr("State did not change", "Состояние не изменилось"), ThemedLabel::secondary(),
                                 [] { return Theme::systemFont(12); }, changesStack_);
    none->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    changesStack_->addWidget(none);
    changes_ = new ActionChangesModel(this);
    list_ = new QListView(changesStack_);
    list_->setModel(changes_);
    // Has to follow setModel(), as the delegate connects to the model in its constructor.
    list_->setItemDelegate(new ChangeDelegate(list_));
    PanelLists::configure(list_);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Thousands of changes are laid out a batch at a time, the first screen first.
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(50);
    changesStack_->addWidget(list_);
    column->addWidget(changesStack_, 2);
}

void ActionDetail::setAction(const StateAction& action)
{
    // Stored before the caption is set, since changesTitle() reads the truncated flag from this
    // copy.
    action_ = action;
    tree_->reset(action.type, action.action);
    changesLabel_->setCaption(changesTitle());
    changes_->setChanges(action.changes);
    // Page 0 is the note and page 1 the list, by the order in which the constructor added them;
    // showsNoChange() relies on the same numbers.
    changesStack_->setCurrentIndex(action.changes.empty() ? 0 : 1);
}

QString ActionDetail::changesTitle() const
{
    QString title = L10n::tr("Changes", "Изменения");
    if (action_.truncated)
        title += L10n::tr(" (first ones)", " (первые)");
    return title;
}

bool ActionDetail::showsNoChange() const
{
    return changesStack_->currentIndex() == 0;
}

} // namespace mirelto
