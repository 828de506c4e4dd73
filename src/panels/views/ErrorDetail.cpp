/*
 * Shows one error entry as a name, a message and a stack, and copies it on request. setEntry()
 * keeps the whole entry and fills the labels with text cut to the limits, so what is shown may be
 * shorter than what the Copy button takes.
 */
#include "panels/views/ErrorDetail.h"

#include "localisation/L10n.h"
#include "panels/ErrorsModel.h"
#include "panels/PanelClipboard.h"
#include "panels/views/PanelText.h"
#include "ui/Theme.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

ErrorDetail::ErrorDetail(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    name_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::Bold); }, this);
    name_->setWordWrap(true);
    // Names, messages and stacks come as data, so tags in them are displayed rather than
    // interpreted.
    name_->setTextFormat(Qt::PlainText);
    message_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(13); }, this);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(name_);
    column->addWidget(message_);
    column->addWidget(new GlassDivider(this));

    stackPane_ = new QStackedWidget(this);
    stack_ = new QPlainTextEdit(stackPane_);
    // Keeps stack lines running left to right even when the interface runs right to left.
    stack_->setLayoutDirection(Qt::LeftToRight);
    stack_->setReadOnly(true);
    // Hides the text cursor, as the text can be selected but not edited.
    stack_->setCursorWidth(0);
    stack_->setFrameShape(QFrame::NoFrame);
    stack_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stack_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    stack_->setFont(Theme::monoFont(11));
    stack_->viewport()->setAutoFillBackground(false);
    stack_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    GlassPaint::applyPalette(stack_);
    auto* noStack = new ThemedLabel(L10n::tr("No stack", "Стека нет"), ThemedLabel::secondary(),
                                    [] { return Theme::monoFont(11); }, stackPane_);
    noStack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The stack is page 0 and the "No stack" label page 1; setEntry() and showsNoStack() rely on
    // this order.
    stackPane_->addWidget(stack_);
    stackPane_->addWidget(noStack);
    column->addWidget(stackPane_, 1);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    copy_ = new StyledButton(L10n::tr("Copy", "Скопировать"), QString(), GlassButtonStyle{28}, this);
    // Reads entry_ at the time of the click, so it copies the latest entry, uncut.
    connect(copy_, &QAbstractButton::clicked, this, [this] { PanelClipboard::copy(ErrorsModel::copyText(entry_)); });
    bar->addWidget(copy_);
    column->addLayout(bar);
}

void ErrorDetail::setEntry(const ErrorEntry& entry)
{
    entry_ = entry;
    name_->setText(entry.name);
    bool cut = false;
    // The line limit is the same number as the character limit, 16384, so in effect the characters
    // decide where a message is cut.
    QString message = PanelText::prefix(entry.message, int(shownMessageChars), shownMessageChars, &cut);
    message_->setText(cut ? message + u'\u2026' : message);
    message_->setVisible(!entry.message.isEmpty());
    if (entry.stack.isEmpty()) {
        stack_->clear();
        stackPane_->setCurrentIndex(1);
    } else {
        // Whichever limit comes first cuts the stack: 6000 short lines stop at 5000, a few very
        // long ones at 65536 characters.
        QString shown = PanelText::prefix(entry.stack, shownStackLines, shownStackChars, &cut);
        stack_->setPlainText(cut ? shown + u'\u2026' : shown);
        stackPane_->setCurrentIndex(0);
    }
}

// Defined here because the header only declares ThemedLabel, and turning it into a QLabel pointer
// needs the full type.
QLabel* ErrorDetail::messageLabel() const
{
    return message_;
}

bool ErrorDetail::showsNoStack() const
{
    return stackPane_->currentIndex() == 1;
}

} // namespace mirelto
