/*
 * Lays out one setup card: a header row with icon, title and copy button above a code block. The
 * constructor does all the work, and the copy button and the block are filled from the same lines.
 * Nothing updates them later, so changed lines need a new card.
 */
#include "app/views/ConnectCard.h"

#include "ui/CodeBlock.h"
#include "ui/Theme.h"
#include "ui/views/CodeBlockView.h"
#include "ui/views/CopyButton.h"
#include "ui/views/GlassCard.h"
#include "ui/views/IconTile.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto {

namespace {

constexpr double kCodeSize = 11;

} // namespace

ConnectCard::ConnectCard(const QString& icon, std::function<QColor()> tint, const QString& title,
                         const QStringList& lines, QWidget* parent)
    : QWidget(parent), title_(title), lines_(lines)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new GlassCard(14, false, this);
    outer->addWidget(card);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconTile(icon, std::move(tint), 15, 0.25, card));
    titleLabel_ = new ThemedLabel(title, ThemedLabel::primary(),
                                  [] { return Theme::systemFont(13, QFont::DemiBold); }, card);
    head->addWidget(titleLabel_);
    head->addStretch(1);
    // The text to copy is made here once, from the whole list.
    copy_ = new CopyButton(CodeBlock::copyText(lines), card);
    head->addWidget(copy_);
    column->addLayout(head);
    column->addWidget(new CodeBlockView(lines, kCodeSize, false, card));
    // Takes up spare height, so that header and code stay at the top when a taller neighbour
    // stretches the card.
    column->addStretch(1);
}

} // namespace mirelto
