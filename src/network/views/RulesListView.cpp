#include "network/views/RulesListView.h"

#include "network/RulesListModel.h"
#include "network/views/RuleRowDelegate.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemeFollow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>

namespace mirelto {

RulesListView::RulesListView(RulesListModel& model, QWidget* parent)
    : QListView(parent), model_(model), delegate_(new RuleRowDelegate(model, this))
{
    setModel(&model_);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    ThemeFollow::styleSheet(this, [] {
        return QStringLiteral("QListView { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    setSpacing(0);
}

std::vector<int> RulesListView::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int RulesListView::dropTarget(const QPoint& pos) const
{
    const int n = model_.rowCount();
    const QModelIndex at = indexAt(pos);
    if (!at.isValid())
        return pos.y() < 0 ? 0 : n;
    const QRect r = visualRect(at);
    return pos.y() < r.center().y() ? at.row() : at.row() + 1;
}

void RulesListView::mousePressEvent(QMouseEvent* event)
{
    pressAt_.reset();
    dropAt_.reset();
    const QModelIndex at = indexAt(event->position().toPoint());
    const NetRule* rule = model_.rule(at.row());
    if (event->button() == Qt::LeftButton && rule) {
        const RuleRowDelegate::Parts parts = RuleRowDelegate::parts(visualRect(at), *rule);
        const QPointF p = event->position();
        if (parts.toggle.adjusted(-3, -4, 3, 4).contains(p)) {
            model_.setEnabled(at.row(), !rule->enabled);
            return;
        }
        if (parts.edit.contains(p)) {
            Q_EMIT editRequested(at.row());
            return;
        }
        pressAt_ = event->position().toPoint();
        pressRow_ = at.row();
        // A press on a selected row keeps the selection for a drag of all of it.
        if (selectionModel()->isSelected(at) && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            setCurrentIndex(at);
            selectionModel()->select(at, QItemSelectionModel::Select);
            return;
        }
    }
    QListView::mousePressEvent(event);
}

void RulesListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = event->position().toPoint();
    if (!dropAt_ && (p - *pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    dropAt_ = dropTarget(p);
    viewport()->update();
}

void RulesListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (dropAt_) {
        std::vector<int> rows = selectedRows();
        if (std::find(rows.begin(), rows.end(), pressRow_) == rows.end())
            rows = {pressRow_};
        const int target = *dropAt_;
        dropAt_.reset();
        pressAt_.reset();
        viewport()->update();
        // A drop onto the rows' own place changes nothing and sends nothing.
        const bool inPlace = rows.size() == 1 && (target == rows.front() || target == rows.front() + 1);
        if (!inPlace)
            model_.move(rows, target);
        return;
    }
    const bool pressed = pressAt_.has_value();
    pressAt_.reset();
    if (pressed && event->button() == Qt::LeftButton && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid() && at.row() == pressRow_)
            selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
    }
    QListView::mouseReleaseEvent(event);
}

void RulesListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    const NetRule* rule = model_.rule(at.row());
    if (!rule || event->button() != Qt::LeftButton)
        return;
    const RuleRowDelegate::Parts parts = RuleRowDelegate::parts(visualRect(at), *rule);
    if (parts.toggle.adjusted(-3, -4, 3, 4).contains(event->position())) {
        // The second click of a quick double click on the switch is a click too.
        model_.setEnabled(at.row(), !rule->enabled);
        return;
    }
    if (parts.edit.contains(event->position()))
        return;
    Q_EMIT editRequested(at.row());
}

void RulesListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        const std::vector<int> rows = selectedRows();
        if (!rows.empty()) {
            model_.removeAt(rows);
            return;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT editRequested(currentIndex().row());
        return;
    }
    if (event->key() == Qt::Key_Menu && currentIndex().isValid()) {
        Q_EMIT menuRequested(currentIndex().row(), viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        return;
    }
    QListView::keyPressEvent(event);
}

void RulesListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard)
        return;
    const QModelIndex at = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (at.isValid())
        Q_EMIT menuRequested(at.row(), event->globalPos());
}

void RulesListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!dropAt_)
        return;
    const int n = model_.rowCount();
    double y = 0;
    if (n > 0) {
        if (*dropAt_ < n)
            y = visualRect(model_.index(*dropAt_)).top();
        else
            y = visualRect(model_.index(n - 1)).bottom() + 1;
    }
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::accent(), 2));
    p.drawLine(QPointF(12, y + 1), QPointF(viewport()->width() - 12, y + 1));
}

} // namespace mirelto
