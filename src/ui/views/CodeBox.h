#pragma once

#include "ui/views/InsetBox.h"

namespace mirelto {

class CodeTextController;
class CodeTextView;

// A code text view with a placeholder, in an inset box of radius 10: the
// form in which editors embed a code field whose caret their owner drives.
class CodeBox : public InsetBox {
    Q_OBJECT
public:
    CodeBox(CodeTextController* controller, const QString& placeholder, QWidget* parent = nullptr);

    CodeTextView* textView() const { return view_; }
    QString text() const;
    void setText(const QString& text);
    // Whether the placeholder shows now.
    bool placeholderShown() const;

Q_SIGNALS:
    void textEdited(const QString& text);

private:
    CodeTextView* view_;
};

} // namespace mirelto
