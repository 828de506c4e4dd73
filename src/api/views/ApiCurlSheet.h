#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace mirelto {

class ApiClient;
class CodeEditor;

// The sheet that turns a pasted cURL command into the draft request. It is
// made afresh each time it opens, so it starts empty.
class ApiCurlSheet : public QDialog {
    Q_OBJECT
public:
    explicit ApiCurlSheet(ApiClient& client, QWidget* parent = nullptr);

    // Reads the text as it stands: the draft opens and the sheet closes, or
    // the error line shows and stays until the sheet closes.
    void import();
    bool failed() const { return failed_; }

    CodeEditor* editor() const { return editor_; }
    QLabel* errorLine() const { return error_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    ApiClient& client_;
    QString text_;
    bool failed_ = false;
    CodeEditor* editor_;
    QLabel* error_;
    QPushButton* import_;
    QPushButton* cancel_;
};

} // namespace mirelto
