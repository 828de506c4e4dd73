/*
 * Puts a search field and trailing controls into a wrapping row and keeps the bar's height in step
 * with the number of lines that row needs.
 */
#include "ui/views/FilterBar.h"

#include "ui/views/FlowRow.h"
#include "ui/views/GlassSearchField.h"

#include <QResizeEvent>

namespace mirelto {

FilterBar::FilterBar(const QString& placeholder, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_ = new FlowRow(this);
    row_->setContentsMargins(12, 10, 12, 10);
    row_->setSpacing(8);
    field_ = new GlassSearchField(placeholder, QStringLiteral("line.3.horizontal.decrease"), this);
    // The least width decides when controls wrap. In a bar 300 wide the margins leave 276, so a
    // least width of 180, the gap of 8 and a control of 100 (288) take two lines.
    row_->addFill(field_, field_->leastWidth());
    connect(field_, &GlassSearchField::textChanged, this, &FilterBar::queryChanged);
    setFocusProxy(field_);
}

QString FilterBar::query() const
{
    return field_->text();
}

void FilterBar::setQuery(const QString& query)
{
    field_->setText(query);
}

void FilterBar::addTrailing(QWidget* widget)
{
    row_->addWidget(widget);
}

QSize FilterBar::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    if (width() > 0)
        hint.setHeight(row_->heightForWidth(width()));
    return hint;
}

void FilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Its height is fixed at its hint, which follows the width.
    if (event->size().width() != event->oldSize().width() && row_->heightForWidth(width()) != height())
        updateGeometry();
}

} // namespace mirelto
