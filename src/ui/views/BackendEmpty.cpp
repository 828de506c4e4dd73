/*
 * Stacks an empty-state block over a row of buttons supplied by the caller, with equal stretches
 * around them that keep both centred as the widget grows.
 */
#include "ui/views/BackendEmpty.h"

#include "ui/views/EmptyState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto {

BackendEmpty::BackendEmpty(const QString& icon, const QString& title, const QString& hint, std::optional<QString> art,
                           const std::vector<QWidget*>& buttons, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    state_ = new EmptyState(icon, title, hint, std::move(art), this);
    // Its own height, so a long hint wraps instead of being cut.
    state_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(state_);
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    for (QWidget* b : buttons) {
        // The row becomes the parent of the caller's buttons and deletes them with itself. No
        // pointer in the list may be null.
        b->setParent(buttons_);
        row->addWidget(b);
    }
    row->addStretch(1);
    column->addWidget(buttons_);
    column->addStretch(1);
}

} // namespace mirelto
