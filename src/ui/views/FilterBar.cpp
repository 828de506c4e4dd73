#include "ui/views/FilterBar.h"

#include "ui/views/GlassSearchField.h"

#include <QHBoxLayout>

namespace mirelto {

FilterBar::FilterBar(const QString& placeholder, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 10, 12, 10);
    row_->setSpacing(8);
    field_ = new GlassSearchField(placeholder, QStringLiteral("line.3.horizontal.decrease"), this);
    row_->addWidget(field_, 1);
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

} // namespace mirelto
