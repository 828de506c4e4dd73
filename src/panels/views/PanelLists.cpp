#include "panels/views/PanelLists.h"

#include <QListView>
#include <QSplitter>

namespace mirelto::PanelLists {

void configure(QListView* list)
{
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(false);
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAttribute(Qt::WA_Hover);
    list->setMouseTracking(true);
    list->viewport()->setAutoFillBackground(false);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

QSplitter* split(QWidget* parent)
{
    auto* s = new QSplitter(Qt::Horizontal, parent);
    s->setChildrenCollapsible(false);
    s->setHandleWidth(1);
    return s;
}

} // namespace mirelto::PanelLists
