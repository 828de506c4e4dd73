/*
 * Stacks a header over a glass card in one column and lets a single content widget fill the card.
 * The constructor builds the frame with the card still empty; setContent fills it later and may be
 * called again to swap the content.
 */
#include "app/views/ToolPage.h"

#include "ui/views/ToolHeader.h"
#include "ui/views/GlassCard.h"

#include <QVBoxLayout>

namespace mirelto {

ToolPage::ToolPage(const QString& title, const QString& icon, QWidget* globalActions, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);
    header_ = new ToolHeader(title, icon, globalActions, this);
    column->addWidget(header_);
    card_ = new GlassCard(18, true, this);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the card the height the header leaves over.
    column->addWidget(card_, 1);
}

void ToolPage::setContent(QWidget* content)
{
    // The old widget leaves the layout at once but is destroyed only back in the event loop, so
    // one of its own slots may trigger the swap.
    if (content_) {
        cardLayout_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        content_->setParent(card_);
        content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        cardLayout_->addWidget(content_);
    }
}

} // namespace mirelto
