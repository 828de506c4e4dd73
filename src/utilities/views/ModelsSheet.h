#pragma once

#include "utilities/models/ModelCodeWorker.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QStackedWidget;

namespace mirelto {

class Defaults;
class EmptyNote;
class ModelCodeView;
class SegmentedPills;
class StyledButton;
class ThemedLabel;

// The window-modal sheet that shows the model types generated from a body in
// the chosen language and style, with the root name, the all-optional choice,
// Copy (Return), Save… and Close (Escape). Language, style and all-optional
// are stored settings shared by every sheet; the root name starts at "Root"
// at each opening. Code is generated when an input changes.
class ModelsSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 720;
    static constexpr int sheetHeight = 560;
    static constexpr int copiedMs = 1500;

    ModelsSheet(const QString& json, QWidget* parent = nullptr);
    ModelsSheet(const QString& json, Defaults& defaults, QWidget* parent);

    ModelStyle style() const;
    ModelGenerator::Options options() const;
    QString fileName() const;
    // The code shown, empty while none is (a failure, or generating).
    QString code() const;
    bool generating() const { return worker_->busy(); }
    bool copied() const { return copied_; }

    void copy();
    void save();

    SegmentedPills* languagePicker() const { return languages_; }
    QComboBox* stylePicker() const { return styles_; }
    QLineEdit* rootField() const { return root_; }
    QCheckBox* optionalBox() const { return optional_; }
    ModelCodeView* codeView() const { return codeView_; }
    EmptyNote* failureNote() const { return failure_; }
    ThemedLabel* footNote() const { return note_; }
    StyledButton* closeButton() const { return close_; }
    StyledButton* saveButton() const { return save_; }
    StyledButton* copyButton() const { return copy_; }

Q_SIGNALS:
    // The code or failure of the latest inputs is shown.
    void generated();

private:
    QString languageRaw() const;
    QString styleRaw() const;
    void fillStyles();
    void regenerate();
    void showResult();
    void setCopied(bool copied);

    Defaults& defaults_;
    ModelCodeWorker* worker_;
    SegmentedPills* languages_;
    QComboBox* styles_;
    QLineEdit* root_;
    QCheckBox* optional_;
    QStackedWidget* result_;
    ModelCodeView* codeView_;
    EmptyNote* failure_;
    QWidget* waiting_;
    ThemedLabel* note_;
    StyledButton* close_;
    StyledButton* save_;
    StyledButton* copy_;
    bool succeeded_ = false;
    bool copied_ = false;
    int copyTurn_ = 0;
};

} // namespace mirelto
