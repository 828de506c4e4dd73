/*
 * Sets up the tree view over its own model and delegate, and keeps the view's expansion and the
 * model's open lines the same. A click that opens or closes a line goes from the view to the
 * model; a change made in the model comes back through `openChanged` to `syncOpen`. Copying, from
 * the menu or by Ctrl+C, goes through `copyValue` and `copyKey`, which ask the model for the
 * line's content. A change of width schedules a new layout, because the delegate's row heights
 * depend on it.
 */
#include "panels/views/JSONTreeView.h"

#include "localisation/L10n.h"
#include "ui/PanelClipboard.h"
#include "panels/views/JSONTreeDelegate.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>

namespace mirelto {

JSONTreeView::JSONTreeView(QWidget* parent) : JSONTreeView(QString(), JSONValue(), parent) { }

JSONTreeView::JSONTreeView(const QString& label, const JSONValue& value, QWidget* parent)
    : QTreeView(parent), model_(new JSONTreeModel(label, value, this)), delegate_(new JSONTreeDelegate(this))
{
    // Keys, values and paths are data: left to right in every language.
    setLayoutDirection(Qt::LeftToRight);
    setModel(model_);
    setItemDelegate(delegate_);
    setHeaderHidden(true);
    // Rows differ in height with the wrapping of their values; uniform heights would give them all
    // the height of one row.
    setUniformRowHeights(false);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setIndentation(16);
    setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    GlassPaint::applyPalette(this);

    // The view's expansion and the model's open lines are one state.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { model_->setOpen(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { model_->setOpen(i, false); });
    connect(model_, &JSONTreeModel::openChanged, this, &JSONTreeView::syncOpen);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex i = indexAt(at);
        // There is no menu below the last line or on the more line. `popup` returns at once, so
        // the menu deletes itself on closing.
        if (QMenu* menu = menuFor(i, this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(viewport()->mapToGlobal(at));
        }
    });
    // Done after the connections above, so the model hears that the root is open.
    expand(model_->rootIndex());
}

void JSONTreeView::reset(const QString& label, const JSONValue& value)
{
    model_->reset(label, value);
}

void JSONTreeView::setValue(const JSONValue& value)
{
    model_->setValue(value);
}

void JSONTreeView::setLabel(const QString& label)
{
    model_->setLabel(label);
}

// Acts only on a difference, which ends the round trip: when the user expands a line, the model is
// told, and if it answers with `openChanged` the line is already expanded here.
void JSONTreeView::syncOpen(const QModelIndex& index, bool open)
{
    if (open && !isExpanded(index))
        expand(index);
    else if (!open && isExpanded(index))
        collapse(index);
}

void JSONTreeView::copyValue(const QModelIndex& index) const
{
    // Checked here as well as in `menuFor`, since Ctrl+C arrives without going through the menu.
    if (!index.isValid() || model_->kind(index) == JSONTreeModel::LineKind::more)
        return;
    PanelClipboard::copy(JSONTreeModel::fullText(model_->lineValue(index)));
}

void JSONTreeView::copyKey(const QModelIndex& index) const
{
    if (!index.isValid() || model_->kind(index) == JSONTreeModel::LineKind::more)
        return;
    PanelClipboard::copy(model_->lineLabel(index));
}

QMenu* JSONTreeView::menuFor(const QModelIndex& index, QWidget* parent)
{
    if (!index.isValid() || model_->kind(index) == JSONTreeModel::LineKind::more)
        return nullptr;
    auto* menu = new QMenu(parent);
    // The model may change while the menu is open. A persistent index follows its line, or turns
    // invalid when the line goes, and then the copy does nothing.
    const QPersistentModelIndex line(index);
    menu->addAction(Symbols::icon(QStringLiteral("doc.on.doc"), Theme::text()),
                    L10n::tr("Copy value", "Скопировать значение"), this, [this, line] { copyValue(line); });
    menu->addAction(Symbols::icon(QStringLiteral("key"), Theme::text()), L10n::tr("Copy key", "Скопировать ключ"),
                    this, [this, line] { copyKey(line); });
    return menu;
}

void JSONTreeView::keyPressEvent(QKeyEvent* event)
{
    // Line texts are painted, not selectable: Ctrl+C copies the value of the
    // current line instead.
    if (event->matches(QKeySequence::Copy) && currentIndex().isValid()) {
        // On the more line this copies nothing, yet the key press is still used up.
        copyValue(currentIndex());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void JSONTreeView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    relayoutForWidth();
}

void JSONTreeView::relayoutForWidth()
{
    // Wrapped values change height with the width.
    if (viewport()->width() == laidWidth_)
        return;
    // Starts at -1, so the first resize always lays out; later ones that change only the height do
    // not. The layout is delayed to the event loop, so a run of resizes can share one pass.
    laidWidth_ = viewport()->width();
    scheduleDelayedItemsLayout();
}

} // namespace mirelto
