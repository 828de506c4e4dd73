#pragma once

#include "rules/NetRule.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace mirelto {

class AppStore;
class CodeEditor;
class GuideCenter;
class IdleHintsModifier;
class StyledButton;
class ThemedLabel;
class WholeNumberField;

// The window-modal sheet in which one rule is created or changed. It edits a
// copy; only Save and Delete write the store's list, once each.
class RuleEditorSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 620;
    static constexpr int mockHeight = 620;
    static constexpr int otherHeight = 420;
    static inline const QString hintContext = QStringLiteral("rule.editor");

    RuleEditorSheet(AppStore& store, NetRule rule, bool isNew, QWidget* parent = nullptr);
    RuleEditorSheet(AppStore& store, NetRule rule, bool isNew, GuideCenter& guide, QWidget* parent);
    ~RuleEditorSheet() override;

    // The copy as edited so far.
    const NetRule& rule() const { return rule_; }
    bool isNew() const { return isNew_; }

    // Picker entries: the methods offered, "*" first.
    static const QStringList& methods();

    QLabel* titleLabel() const;
    QLineEdit* nameField() const { return name_; }
    QComboBox* actionPicker() const { return action_; }
    QComboBox* methodPicker() const { return method_; }
    QLineEdit* urlField() const { return url_; }
    WholeNumberField* statusField() const { return status_; }
    WholeNumberField* delayField() const { return delay_; }
    QLineEdit* errorField() const { return error_; }
    QCheckBox* onRequestBox() const { return onRequest_; }
    QCheckBox* onResponseBox() const { return onResponse_; }
    CodeEditor* headersEditor() const { return headers_; }
    CodeEditor* bodyEditor() const { return body_; }
    StyledButton* deleteButton() const { return delete_; }
    StyledButton* cancelButton() const { return cancel_; }
    StyledButton* saveButton() const { return save_; }

    void save();
    void deleteRule();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void actionChanged();
    void offerHints();
    void fillMethods();

    AppStore& store_;
    GuideCenter& guide_;
    IdleHintsModifier* hints_ = nullptr;
    NetRule rule_;
    bool isNew_;
    ThemedLabel* title_ = nullptr;
    QFormLayout* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* action_ = nullptr;
    QLabel* guideText_ = nullptr;
    QComboBox* method_ = nullptr;
    QLineEdit* url_ = nullptr;
    WholeNumberField* status_ = nullptr;
    QCheckBox* onRequest_ = nullptr;
    QCheckBox* onResponse_ = nullptr;
    QLineEdit* error_ = nullptr;
    WholeNumberField* delay_ = nullptr;
    QWidget* mockPart_ = nullptr;
    QWidget* filler_ = nullptr;
    CodeEditor* headers_ = nullptr;
    CodeEditor* body_ = nullptr;
    StyledButton* delete_ = nullptr;
    StyledButton* cancel_ = nullptr;
    StyledButton* save_ = nullptr;
};

} // namespace mirelto
