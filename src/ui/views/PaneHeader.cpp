/*
 * Lays out a row of fixed height with the caption at its leading edge.
 */
#include "ui/views/PaneHeader.h"

#include "ui/views/SectionLabel.h"

#include <QHBoxLayout>

namespace mirelto {

PaneHeader::PaneHeader(const QString& title, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 0, 12, 0);
    row_->setSpacing(6);
    title_ = new SectionLabel(title, this);
    row_->addWidget(title_);
    // The stretch comes last here, so widgets from `addTrailing` land behind it, at the far edge
    // in the order of the calls.
    row_->addStretch(1);
}

void PaneHeader::addTrailing(QWidget* widget)
{
    row_->addWidget(widget);
}

} // namespace mirelto
