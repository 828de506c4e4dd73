/*
 * Builds a frameless scroll area around one wrapping red label; the caller gets the label through
 * label() and sets its text there.
 */
#include "db/views/DBErrorText.h"

#include "ui/Theme.h"

#include <QVBoxLayout>

namespace mirelto {

DBErrorText::DBErrorText(ThemedLabel::FontRole font, int padding, QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget(this);
    holder->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(padding, padding, padding, padding);
    label_ = new ThemedLabel(QString(), [] { return Theme::red(); }, std::move(font), holder);
    // Plain text, so markup inside a server's message is shown as it came.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(label_);
    // The stretch takes the spare height and keeps a short message at the top.
    column->addStretch(1);
    setWidget(holder);
}

} // namespace mirelto
