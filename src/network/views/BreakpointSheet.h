#pragma once

#include "store/EventRecords.h"

#include <QDialog>

class QLabel;

namespace mirelto {

class AppStore;
class BreakField;
class CodeEditor;
class StyledButton;
class WholeNumberField;

// The window-modal sheet of a request or response held at a breakpoint. It
// edits a copy of the hit taken once; only its buttons reach the store. It
// cannot be dismissed: it goes when its hit leaves the store's list.
class BreakpointSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 700;
    static constexpr int sheetHeight = 600;

    BreakpointSheet(AppStore& store, BreakHit hit, QWidget* parent = nullptr);

    const BreakHit& hit() const { return hit_; }
    // Whether the hit is shown and answered as a request (else as a response).
    bool isRequest() const { return hit_.phase == u"request"; }
    // Lets the sheet close; the presenter calls it once the hit is gone.
    void release();

    QLabel* titleLabel() const { return title_; }
    QLabel* waitingLabel() const { return waiting_; }
    BreakField* methodField() const { return method_; }
    BreakField* urlField() const { return url_; }
    WholeNumberField* statusField() const { return status_; }
    CodeEditor* headersEditor() const { return headers_; }
    CodeEditor* bodyEditor() const { return body_; }
    StyledButton* abortButton() const { return abort_; }
    StyledButton* continueAllButton() const { return continueAll_; }
    StyledButton* continueButton() const { return continue_; }

    void abort();
    void resume();
    void resumeAll();

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshWaiting();

    AppStore& store_;
    BreakHit hit_;
    bool released_ = false;
    QLabel* title_ = nullptr;
    QLabel* waiting_ = nullptr;
    BreakField* method_ = nullptr;
    BreakField* url_ = nullptr;
    WholeNumberField* status_ = nullptr;
    CodeEditor* headers_ = nullptr;
    CodeEditor* body_ = nullptr;
    StyledButton* abort_ = nullptr;
    StyledButton* continueAll_ = nullptr;
    StyledButton* continue_ = nullptr;
};

} // namespace mirelto
