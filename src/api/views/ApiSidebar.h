#pragma once

#include "api/ApiSharing.h"

#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace mirelto {

class ApiClient;
class ApiCollectionsList;
class ApiHistoryList;
class ApiHistoryModel;
class ApiRenameDialog;
class ApiSidebarModel;
class EmptyNote;
class GlassSearchField;
class SegmentedPills;
class StyledButton;

// The left column of the API client window: a switch between the saved
// collections and the send history, a filter over both, the two painted
// lists with their bottom bars, and the one rename alert. It keeps no copy
// of the model; its own state (list shown, filter, rename) is not stored.
class ApiSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 270;

    ApiSidebar(ApiClient& client, ApiShareAction share, QWidget* parent = nullptr);
    ~ApiSidebar() override;

    // 0 shows the collections, any other value the history.
    int mode() const { return mode_; }
    void setMode(int mode);
    QString query() const;
    void setQuery(const QString& query);

    ApiSidebarModel& collectionsModel() const { return *collections_; }
    ApiHistoryModel& historyModel() const { return *history_; }
    SegmentedPills* modePills() const { return pills_; }
    GlassSearchField* searchField() const { return search_; }
    ApiCollectionsList* collectionsList() const { return collectionsList_; }
    ApiHistoryList* historyList() const { return historyList_; }
    EmptyNote* historyEmptyNote() const { return historyEmpty_; }
    StyledButton* newCollectionButton() const { return newCollection_; }
    StyledButton* clearButton() const { return clear_; }
    QLabel* historyCount() const { return count_; }
    QWidget* storagePath() const { return path_; }
    // The page shown under the filter: the collections or the history.
    QWidget* currentPage() const;
    bool historyListShown() const;

    // Opens the rename alert prefilled with `name`.
    void startRename(const QString& id, const QString& name, bool collection);
    const std::optional<QString>& renameID() const { return renameID_; }
    ApiRenameDialog* renameDialog() const { return rename_; }
    // "Rename": stores the text as typed for the collection or request, if
    // it still exists, and closes the alert.
    void commitRename(const QString& text);
    // "Cancel" or any other way of closing it.
    void cancelRename();

private:
    QWidget* makeCollectionsPage();
    QWidget* makeHistoryPage();
    void historyCountChanged();
    void closeRename();

    ApiClient& client_;
    ApiShareAction share_;
    ApiSidebarModel* collections_;
    ApiHistoryModel* history_;
    int mode_ = 0;
    std::optional<QString> renameID_;
    bool renameCollection_ = false;
    ApiRenameDialog* rename_ = nullptr;

    SegmentedPills* pills_ = nullptr;
    GlassSearchField* search_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    ApiCollectionsList* collectionsList_ = nullptr;
    ApiHistoryList* historyList_ = nullptr;
    QStackedWidget* historyStack_ = nullptr;
    EmptyNote* historyEmpty_ = nullptr;
    StyledButton* newCollection_ = nullptr;
    StyledButton* clear_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* path_ = nullptr;
};

} // namespace mirelto
