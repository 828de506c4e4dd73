#pragma once

#include "api/ApiSharing.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace mirelto {

class ApiClient;
class ApiPairsEditor;
class StyledButton;

namespace detail {
class ApiEnvironmentList;
}

// The sheet of the API client's environments and of its collections'
// variables: a list on the left, the selected entry's name and variables on
// the right. Every edit goes to the store at once and is looked up by id,
// so an entry that goes meanwhile takes no writes. Made afresh each time it
// opens, on the active environment (else the first).
class ApiEnvironmentsSheet : public QDialog {
    Q_OBJECT
public:
    ApiEnvironmentsSheet(ApiClient& client, ApiShareAction share, QWidget* parent = nullptr);
    ~ApiEnvironmentsSheet() override;

    // An environment's id, "collection:" and a collection's id, or none.
    const std::optional<QString>& selection() const { return selection_; }
    void select(const std::optional<QString>& key);
    // The plus button.
    void addEnvironment();
    // The context menu of an environment row, as it would open.
    void fillMenu(class QMenu& menu, const QString& environmentId);

    // Parts, for tests.
    StyledButton* addButton() const { return add_; }
    QWidget* list() const;
    // The list's entries as shown: key, title and symbol.
    struct Entry {
        QString key;
        QString title;
        QString icon;
        bool header = false;
    };
    const std::vector<Entry>& entries() const;
    QLineEdit* nameField() const { return name_; }
    QLabel* activeLabel() const { return active_; }
    StyledButton* makeActiveButton() const { return makeActive_; }
    ApiPairsEditor* pairsEditor() const { return pairs_; }
    QLabel* paneTitle() const { return paneTitle_; }
    QWidget* emptyNote() const { return empty_; }
    QPushButton* doneButton() const { return done_; }

private:
    void refresh();
    void rebuildPane();
    void refreshPane();

    ApiClient& client_;
    ApiShareAction share_;
    std::optional<QString> selection_;
    // What the pane was made for: the key, and whether it named an entry.
    std::optional<QString> paneKey_;
    bool paneFound_ = false;
    bool paneMade_ = false;
    bool paneNone_ = false;

    StyledButton* add_;
    QScrollArea* listScroll_;
    detail::ApiEnvironmentList* list_;
    QWidget* paneHost_;
    QWidget* pane_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* active_ = nullptr;
    StyledButton* makeActive_ = nullptr;
    ApiPairsEditor* pairs_ = nullptr;
    QLabel* paneTitle_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* done_;
};

} // namespace mirelto
