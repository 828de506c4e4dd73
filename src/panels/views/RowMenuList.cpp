/*
 * Maps a context-menu event to a row and pops up the menu that the callback returns for it.
 */
#include "panels/views/RowMenuList.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace mirelto {

RowMenuList::RowMenuList(MenuFor menuFor, QWidget* parent) : MeasuredList(parent), menuFor_(std::move(menuFor)) { }

void RowMenuList::contextMenuEvent(QContextMenuEvent* event)
{
    // indexAt() expects viewport coordinates, hence the mapping.
    const QModelIndex at = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!at.isValid())
        return;
    QMenu* menu = menuFor_(at.row(), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace mirelto
