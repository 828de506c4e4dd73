#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QTableView;

namespace mirelto {

class AppStore;
class CodeEditor;
class FilterBar;
class StorageModel;
class StyledButton;
class ThemedLabel;

// The storage page: one key-value storage of the focused app as a table
// of keys and values, beside an editor that saves, copies or deletes the
// selected key's value or adds a key. Every change is a message to the app.
class StorageView : public QWidget {
    Q_OBJECT
public:
    explicit StorageView(AppStore& store, QWidget* parent = nullptr);

    StorageModel* model() const { return model_; }
    FilterBar* filterBar() const { return filter_; }
    QComboBox* chooser() const { return chooser_; }
    ThemedLabel* singleName() const { return single_; }
    StyledButton* refreshButton() const { return refresh_; }
    QTableView* table() const { return table_; }
    bool showsEmptyNote() const;
    bool showsKeyEditor() const;
    ThemedLabel* keyLabel() const { return key_; }
    CodeEditor* keyEditor() const { return keyDraft_; }
    CodeEditor* newEditor() const { return newDraft_; }
    QLineEdit* newKeyField() const { return newKey_; }
    StyledButton* saveButton() const { return save_; }
    StyledButton* copyButton() const { return copy_; }
    StyledButton* deleteButton() const { return delete_; }
    StyledButton* addButton() const { return add_; }

    // Adds the new key, asking first when the storage holds it already.
    void add();

private:
    void refreshStorages();
    void refreshEditor();
    void showDraft();

    StorageModel* model_;
    FilterBar* filter_;
    QComboBox* chooser_;
    ThemedLabel* single_;
    StyledButton* refresh_;
    QStackedWidget* stack_;
    QTableView* table_;
    QStackedWidget* editor_;
    ThemedLabel* key_;
    CodeEditor* keyDraft_;
    StyledButton* save_;
    StyledButton* copy_;
    StyledButton* delete_;
    QLineEdit* newKey_;
    CodeEditor* newDraft_;
    StyledButton* add_;
    // What each editor was last given or holds as typed.
    QString loaded_[2];
};

} // namespace mirelto
