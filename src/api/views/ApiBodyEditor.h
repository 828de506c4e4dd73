#pragma once

#include "api/ApiBinding.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QStackedWidget;

namespace mirelto {

class ApiPairsEditor;
class CodeEditor;
class StyledButton;

// The Body tab of the request editor: the body kind, and the text editor or
// the field table that suits it. A kind change changes only the kind, so
// the text and the fields come back when their kind is chosen again.
class ApiBodyEditor : public QWidget {
    Q_OBJECT
public:
    explicit ApiBodyEditor(ApiBinding<ApiRequest> request, QWidget* parent = nullptr);

    // Re-indents a JSON body, or sets the "Not valid JSON" line; the line
    // stays through edits and kind changes until the next Beautify.
    void beautify();
    const QString& error() const { return error_; }

    QComboBox* kindPicker() const { return kind_; }
    CodeEditor* textEditor() const { return text_; }
    StyledButton* beautifyButton() const { return beautifyButton_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QLabel* noBodyNote() const { return none_; }
    ApiPairsEditor* formEditor() const { return form_; }
    ApiPairsEditor* multipartEditor() const { return multipart_; }

private:
    void refresh();
    void refreshLook();

    ApiBinding<ApiRequest> request_;
    QString error_;
    QComboBox* kind_;
    QLabel* errorLabel_;
    StyledButton* beautifyButton_;
    QStackedWidget* stack_;
    QLabel* none_;
    CodeEditor* text_;
    ApiPairsEditor* form_;
    ApiPairsEditor* multipart_;
};

} // namespace mirelto
