#pragma once

#include "utilities/UtilityResult.h"

#include <QWidget>

class QPlainTextEdit;

namespace mirelto {

class CopyButton;
class SectionLabel;

// A titled output box of a developer tool: one result text, scrolling, in
// red for an error; the copy button only for a text that is not an error.
// A text too large to lay out shows its beginning; the copy is whole.
class UtilityOutput : public QWidget {
    Q_OBJECT
public:
    explicit UtilityOutput(const QString& title, QWidget* parent = nullptr);

    void setResult(const UtilityResult& result);
    const UtilityResult& result() const { return result_; }
    CopyButton* copyButton() const { return copy_; }
    QPlainTextEdit* textView() const { return text_; }

private:
    UtilityResult result_;
    CopyButton* copy_;
    QPlainTextEdit* text_;
};

} // namespace mirelto
