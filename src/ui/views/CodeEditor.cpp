/*
 * Hosts a code text view on a painted plate and, once long texts are allowed, swaps in a second
 * view for them. Which view is not hidden is the only record of the mode: `longTextView` derives
 * it, and `text` and `setText` follow it. Edits in either view leave through the same signal.
 */
#include "ui/views/CodeEditor.h"

#include "localisation/L10n.h"
#include "ui/Theme.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/LongTextView.h"

#include <QVBoxLayout>

namespace mirelto {

CodeEditor::CodeEditor(CodeTextController* controller, QWidget* parent) : SurfaceFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    // The field's own insets plus this padding put the text where the
    // other code fields have it.
    layout->setContentsMargins(1, 1, 1, 1);
    view_ = new CodeTextView(12, controller, this);
    // With the layout margin of 1 the text starts 11 in from the left edge and 6 down from the
    // top.
    view_->setInsets(10, 5, 10, 5);
    layout->addWidget(view_);
    setFocusProxy(view_);
    connect(view_, &CodeTextView::textEdited, this, &CodeEditor::textEdited);
    setToolTip(indentTip());
}

QString CodeEditor::indentTip()
{
    return L10n::tr("Tab indents. Ctrl+Tab moves to the next field, Ctrl+Shift+Tab to the previous one.",
                    "Tab делает отступ. Ctrl+Tab переходит к следующему полю, Ctrl+Shift+Tab — к предыдущему.");
}

void CodeEditor::setTabMovesFocus(bool on)
{
    view_->setTabChangesFocus(on);
    // The tip describes an indenting Tab, so it goes away when Tab moves the focus.
    setToolTip(on ? QString() : indentTip());
}

bool CodeEditor::tabMovesFocus() const
{
    return view_->tabChangesFocus();
}

QString CodeEditor::text() const
{
    return longTextView() ? long_->text() : view_->text();
}

LongTextView* CodeEditor::longTextView() const
{
    // Asks whether the view was hidden explicitly; `isVisible` would also be false while the
    // window itself is not shown, and the text would then be read from the wrong view.
    return long_ && !long_->isHidden() ? long_ : nullptr;
}

void CodeEditor::setText(const QString& text)
{
    // The limit itself counts as long.
    const bool longText = longAllowed_ && text.size() >= LongTextView::longText;
    // The right view is already up, so only its text changes and focus and layout stay alone.
    if (longText == bool(longTextView())) {
        if (longText)
            long_->setText(text);
        else
            view_->setText(text);
        return;
    }
    QWidget* from = longText ? static_cast<QWidget*>(view_) : long_;
    if (longText && !long_) {
        long_ = new LongTextView(12, this);
        // Same insets as the text view, so the text does not shift when the views swap.
        long_->setInsets(10, 5, 10, 5);
        layout()->addWidget(long_);
        connect(long_, &LongTextView::textEdited, this, &CodeEditor::textEdited);
    }
    QWidget* to = longText ? static_cast<QWidget*>(long_) : view_;
    // Has to be read before the old view is hidden, because hiding a widget takes its focus away.
    const bool focused = from->hasFocus();
    if (longText)
        long_->setText(text);
    else
        view_->setText(text);
    to->show();
    from->hide();
    setFocusProxy(to);
    if (focused)
        to->setFocus();
    // The hidden view lets go of its copy of the text.
    if (longText)
        view_->setText(QString());
    else
        long_->setText(QString());
}

void CodeEditor::paintSurface(QPainter& painter, const QRectF& rect)
{
    using namespace GlassPaint;
    fill(painter, rect, 6, dark() ? black(0.25) : white(0.55));
}

void CodeEditor::paintRim(QPainter& painter, const QRectF& rect)
{
    using namespace GlassPaint;
    hairline(painter, rect, 6, controlRim());
}

} // namespace mirelto
