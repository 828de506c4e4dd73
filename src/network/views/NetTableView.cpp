/*
 * Shows the request table and turns input into requests to the page. The model hands over rows
 * through LiveList, which flushes pending changes before the rows are laid out, and the delegate
 * paints them. The chosen id lives in the delegate, so Qt's own selection and current index stay
 * out of use: the mouse and key handlers emit signals and mostly skip the base class. The page
 * answers those signals by calling setSelectedId and reveal.
 */
#include "network/views/NetTableView.h"

#include "network/RequestTableModel.h"
#include "network/views/NetRowDelegate.h"
#include "panels/views/LiveList.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

namespace mirelto {

NetTableView::NetTableView(RequestTableModel& model, QWidget* parent) : MeasuredList(parent), model_(model)
{
    // Created before LiveList and the setItemDelegate call below; setSelectedId and the Menu key
    // also read it.
    delegate_ = new NetRowDelegate(model_, this);
    // The two functions turn a row into its serial and a serial back into its present row, so a
    // row can be found again after its number has shifted.
    live_ = new LiveList(this, &model_,
                         {[this](int row) { return QVariant(model_.serialAt(row)); },
                          [this](const QVariant& serial, int) { return model_.rowOfSerial(serial.toLongLong()); }},
                         this);
    // The model takes in a frame's changes at once, at the frame's tick or
    // before a paint that comes first; the rows are laid out at once.
    live_->setCatchUp([this] {
        // With nothing pending there is no flush, so a quiet frame costs only this check.
        if (model_.flushPending())
            model_.flush();
    });
    connect(&model_, &RequestTableModel::rowsUpdated, live_, &LiveList::settle);
    setItemDelegate(delegate_);
    // Qt then measures one row and uses that height for the rest, so the delegate must give every
    // row the same height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view leaves the gap above and below the rows; the gap at the sides is left by the
    // delegate and taken off in layoutWidth.
    setViewportMargins(0, NetRowDelegate::inset, 0, NetRowDelegate::inset);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Scrolling is per pixel, so the step is set to one row's height. It has to be set again when
    // the density changes.
    verticalScrollBar()->setSingleStep(NetRowDelegate::rowHeight());
    // New waterfall times change only how the bars are painted, so a repaint is enough and the
    // rows are not laid out again.
    connect(&model_, &RequestTableModel::waterfallChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&Theme::settings(), &AppearanceSettings::densityChanged, this, [this] {
        verticalScrollBar()->setSingleStep(NetRowDelegate::rowHeight());
        scheduleDelayedItemsLayout();
    });
}

double NetTableView::layoutWidth() const
{
    // A viewport 800 wide gives 788: 6 off each side. The viewport leaves out a visible scroll
    // bar, so the width changes when the bar comes or goes.
    return viewport()->width() - 2 * NetRowDelegate::inset;
}

void NetTableView::setSelectedId(const std::optional<QString>& id)
{
    if (delegate_->selectedId() == id)
        return;
    // The view knows nothing of this id, so it must be told to repaint; otherwise the old row
    // would keep its mark.
    delegate_->setSelectedId(id);
    viewport()->update();
}

void NetTableView::reveal(int row)
{
    // A row out of range is ignored, and one already in full view does not scroll.
    if (row >= 0 && row < model_.rowCount())
        scrollTo(model_.index(row), QAbstractItemView::EnsureVisible);
}

void NetTableView::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out because keypad arrows carry it, as do all arrow keys on macOS.
    // Arrows with Shift, Ctrl or Alt fall through to ignore() and go on to the parent.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (plain) {
            Q_EMIT moveRequested(event->key() == Qt::Key_Up ? -1 : 1);
            return;
        }
        break;
    case Qt::Key_PageUp:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_PageDown:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Home:
        scrollToTop();
        return;
    case Qt::Key_End:
        scrollToBottom();
        return;
    case Qt::Key_Menu: {
        const std::optional<QString>& id = delegate_->selectedId();
        // The selected request may be filtered out of the rows. Then there is no row to open a
        // menu on, and the key is used up without effect.
        const auto row = id ? model_.rowOf(*id) : std::nullopt;
        if (row) {
            const QRect r = visualRect(model_.index(*row));
            Q_EMIT menuRequested(*row, viewport()->mapToGlobal(r.center()));
        }
        return;
    }
    default:
        break;
    }
    // Nothing else of the list view's own keys: they would move its current
    // index, which is not the selection.
    event->ignore();
}

void NetTableView::mousePressEvent(QMouseEvent* event)
{
    // Any button takes the focus, even on empty space, so the arrow keys work after a click.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            Q_EMIT rowClicked(index.row());
    }
    // The base class is not called: it would move the current index. The release and move handlers
    // leave it out too, which keeps its drag handling from starting.
    event->accept();
}

void NetTableView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void NetTableView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void NetTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a quick pair as a double click; passing it on makes two fast
    // clicks on different rows both count.
    mousePressEvent(event);
}

void NetTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The Menu key is handled above, for the selected row.
        return;
    }
    // The menu is for the row under the pointer, which need not be the selected one; the selection
    // stays as it is.
    Q_EMIT menuRequested(index.row(), event->globalPos());
}

void NetTableView::resizeEvent(QResizeEvent* event)
{
    MeasuredList::resizeEvent(event);
    Q_EMIT layoutWidthChanged(layoutWidth());
}

bool NetTableView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // Over the URL cell only.
        const NetLayout layout{layoutWidth()};
        // The URL column starts after the side inset, the padding, three columns and the three
        // gaps that follow them. This sum must follow the column order the rows are drawn in.
        const double left = NetRowDelegate::inset + NetLayout::padding + NetLayout::time() + NetLayout::statusWidth
            + NetLayout::methodWidth + 3 * NetLayout::spacing;
        const bool overURL = help->pos().x() >= left && help->pos().x() <= left + layout.url();
        if (index.isValid() && overURL)
            QToolTip::showText(help->globalPos(), model_.texts(index.row()).tooltip, viewport());
        else
            QToolTip::hideText();
        // The event ends here, so the base class does not show a tooltip of its own.
        return true;
    }
    if (event->type() == QEvent::Resize)
        Q_EMIT layoutWidthChanged(layoutWidth());
    return MeasuredList::viewportEvent(event);
}

} // namespace mirelto
