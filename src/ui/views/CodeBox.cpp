/*
 * Wraps a code text view in an inset box and passes text, focus and edits straight through. The
 * controller given here drives the inner view, and the text lives there alone, with no copy to
 * keep in step.
 */
#include "ui/views/CodeBox.h"

#include "ui/views/CodeTextView.h"

#include <QVBoxLayout>

namespace mirelto {

CodeBox::CodeBox(CodeTextController* controller, const QString& placeholder, QWidget* parent) : InsetBox(10, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new CodeTextView(12.5, controller, this);
    // Drawn by the field itself where the first character appears; clicks
    // reach the field.
    view_->setPlaceholderText(placeholder);
    // Without a placeholder the view keeps the general accessible name it gave itself.
    if (!placeholder.isEmpty())
        view_->setAccessibleName(placeholder);
    layout->addWidget(view_);
    setFocusProxy(view_);
    connect(view_, &CodeTextView::textEdited, this, &CodeBox::textEdited);
}

QString CodeBox::text() const
{
    return view_->text();
}

void CodeBox::setText(const QString& text)
{
    view_->setText(text);
}

bool CodeBox::placeholderShown() const
{
    // Worked out from the text, not from what was last painted.
    return view_->text().isEmpty() && !view_->placeholderText().isEmpty();
}

} // namespace mirelto
