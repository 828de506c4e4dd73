/*
 * Lays out a page as a header of fixed height above a card that takes the remaining height. The
 * constructor builds the whole skeleton but leaves the card and two header layouts empty for
 * callers to fill. setContent() then puts a widget on the card or swaps the one there.
 */
#include "app/views/PageFrame.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassCard.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mirelto {

PageFrame::PageFrame(const QString& title, const QString& icon, QWidget* parent) : QWidget(parent), title_(title)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(52);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 2, 0);
    row->setSpacing(10);

    auto* titleBlock = new QHBoxLayout;
    titleBlock->setSpacing(8);
    titleBlock->setContentsMargins(0, 0, 6, 0);
    auto* iconLabel = new QLabel(header);
    QColor tint = Theme::text();
    tint.setAlphaF(0.9);
    iconLabel->setPixmap(Symbols::pixmap(icon, 16, tint, devicePixelRatioF()));
    titleBlock->addWidget(iconLabel);
    auto* titleLabel = new ThemedLabel(title, ThemedLabel::primary(),
                                       [] { return Theme::systemFont(15, QFont::DemiBold); }, header);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    titleLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    titleBlock->addWidget(titleLabel);
    row->addLayout(titleBlock);
    // Takes up the spare width and so pushes both action slots to the trailing edge.
    row->addStretch(1);
    global_ = new QHBoxLayout;
    global_->setSpacing(8);
    row->addLayout(global_);
    actions_ = new QHBoxLayout;
    actions_->setSpacing(8);
    row->addLayout(actions_);
    column->addWidget(header);

    card_ = new GlassCard(18, true, this);
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card_, 1);
}

// The old widget is deleted from the event loop, so code of its own that is still running can
// finish first. Null leaves the card empty.
void PageFrame::setContent(QWidget* content)
{
    if (content_)
        content_->deleteLater();
    content_ = content;
    if (content_)
        cardLayout_->addWidget(content_);
}

} // namespace mirelto
