#pragma once

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QListView;
class QStackedWidget;

namespace mirelto {

class AppStore;
class Card;
class FilterBar;
class JSONTreeView;
class Pill;
class QueryModel;
struct QueryInfo;
class StyledButton;
class ThemedLabel;

// The detail of one cached query: hash, status line, the actions on it,
// its error, its key and its data.
class QueryDetail : public QWidget {
    Q_OBJECT
public:
    explicit QueryDetail(QueryModel& model, QWidget* parent = nullptr);

    void setQuery(const QueryInfo& query, bool connected);
    QString hash() const { return hash_; }
    ThemedLabel* statusLine() const { return status_; }
    QWidget* actionRow() const { return actions_; }
    StyledButton* button(const QString& action) const;
    bool showsError() const;
    JSONTreeView* keyTree() const { return key_; }
    JSONTreeView* dataTree() const { return data_; }
    void copyData() const;

private:
    QueryModel& model_;
    QString hash_;
    ThemedLabel* title_;
    ThemedLabel* status_;
    QWidget* actions_;
    Card* error_;
    ThemedLabel* errorText_;
    JSONTreeView* key_;
    JSONTreeView* data_;
};

// The query-cache page: the focused app's cached queries with their states,
// filtered by hash, and the selected one's detail.
class QueryView : public QWidget {
    Q_OBJECT
public:
    explicit QueryView(AppStore& store, QWidget* parent = nullptr);

    QueryModel* model() const { return model_; }
    bool showsEmptyState() const;
    QString emptyHint() const;
    FilterBar* filterBar() const { return filter_; }
    // The texts of the state pills, in order.
    QStringList pillTexts() const;
    StyledButton* invalidateAllButton() const { return invalidateAll_; }
    StyledButton* refreshButton() const { return refresh_; }
    QListView* list() const { return list_; }
    std::optional<QString> selection() const { return selection_; }
    void select(const QString& hash);
    bool showsDetail() const;
    QueryDetail* detail() const { return detail_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshDetail();

    QueryModel* model_;
    QStackedWidget* stack_;
    QStackedWidget* empty_;
    FilterBar* filter_;
    QWidget* pills_;
    QHBoxLayout* pillRow_;
    StyledButton* invalidateAll_;
    StyledButton* refresh_;
    QListView* list_;
    QStackedWidget* detailStack_;
    QueryDetail* detail_;
    std::optional<QString> selection_;
};

} // namespace mirelto
