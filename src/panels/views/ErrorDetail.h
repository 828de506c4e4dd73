#pragma once

#include "store/EventRecords.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace mirelto {

class StyledButton;
class ThemedLabel;

// One reported error in full: its name, message and stack, and "Copy".
class ErrorDetail : public QWidget {
    Q_OBJECT
public:
    explicit ErrorDetail(QWidget* parent = nullptr);

    void setEntry(const ErrorEntry& entry);
    const ErrorEntry& entry() const { return entry_; }

    QLabel* messageLabel() const;
    QPlainTextEdit* stackView() const { return stack_; }
    bool showsNoStack() const;
    StyledButton* copyButton() const { return copy_; }

    // What the panes show of a huge message or stack; Copy takes all of it.
    static constexpr qsizetype shownMessageChars = 16 * 1024;
    static constexpr qsizetype shownStackChars = 64 * 1024;
    static constexpr int shownStackLines = 5000;

private:
    ErrorEntry entry_;
    ThemedLabel* name_;
    ThemedLabel* message_;
    QStackedWidget* stackPane_;
    QPlainTextEdit* stack_;
    StyledButton* copy_;
};

} // namespace mirelto
