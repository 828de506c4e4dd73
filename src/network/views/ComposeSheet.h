#pragma once

#include "network/RequestActions.h"

#include <QDialog>

class QLineEdit;

namespace mirelto {

class AppStore;
class CodeEditor;
class StyledButton;

// "Edit and repeat": method, URL, header lines and body of a captured
// request, editable; Send asks the device that captured it to perform the
// edited request, so its own cookies and session apply. Nothing is checked.
class ComposeSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 640;
    static constexpr int sheetHeight = 520;

    ComposeSheet(AppStore& store, ComposeDraft draft, QWidget* parent = nullptr);

    const ComposeDraft& draft() const { return draft_; }
    QLineEdit* methodField() const { return method_; }
    QLineEdit* urlField() const { return url_; }
    CodeEditor* headersEditor() const { return headers_; }
    CodeEditor* bodyEditor() const { return body_; }
    StyledButton* sendButton() const { return send_; }
    StyledButton* cancelButton() const { return cancel_; }

    void send();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppStore& store_;
    ComposeDraft draft_;
    QLineEdit* method_;
    QLineEdit* url_;
    CodeEditor* headers_;
    CodeEditor* body_;
    StyledButton* cancel_;
    StyledButton* send_;
};

} // namespace mirelto
