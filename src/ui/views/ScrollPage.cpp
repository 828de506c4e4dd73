/*
 * Fills an owner widget with a vertically scrolling area and returns the empty page inside it, for
 * the caller to fill. The owner must not have a layout yet.
 */
#include "ui/views/ScrollPage.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace mirelto::ScrollPage {

QWidget* install(QWidget* owner)
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so it needs no horizontal bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    // setWidget turns the filling on.
    page->setAutoFillBackground(false);
    return page;
}

} // namespace mirelto::ScrollPage
