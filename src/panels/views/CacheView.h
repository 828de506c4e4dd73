/*
 * Declares the widget that draws a CacheModel's state and passes clicks and filter text back to
 * it. The accessors lend out child widgets that the view goes on owning.
 */
#pragma once

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QStackedWidget;
class QTableView;

namespace mirelto {

class AppStore;
class CacheBar;
class CacheChip;
class CacheDetail;
class CacheModel;
class EmptyState;
class FilterBar;
class StyledButton;
class ThemedLabel;
struct CacheRoot;

// The cache page: the app's cache folders, their files by kind, a table of
// the files and the selected one's preview.
class CacheView : public QWidget {
    Q_OBJECT
public:
    // Same order as the stack's pages, because shows() casts the page index to this type.
    enum class Shows { loading, unavailable, content };

    explicit CacheView(AppStore& store, QWidget* parent = nullptr);

    CacheModel* model() const { return model_; }
    Shows shows() const;
    // Do not keep this pointer: refresh() makes a new page when the error text changes.
    EmptyState* unavailableState() const { return unavailable_; }
    FilterBar* filterBar() const { return filter_; }
    QComboBox* ownerPicker() const { return owners_; }
    StyledButton* refreshButton() const { return refresh_; }
    ThemedLabel* totalLabel() const { return total_; }
    ThemedLabel* countLabel() const { return count_; }
    CacheBar* bar() const { return bar_; }
    // Valid until the next refresh(), which deletes and remakes the chips and the folder cards
    // with their buttons.
    QList<CacheChip*> chips() const;
    QList<StyledButton*> clearButtons() const;
    QTableView* table() const { return table_; }
    CacheDetail* detail() const { return detail_; }
    ThemedLabel* caption() const { return caption_; }

    // Asks before emptying a folder in the app.
    void askToClear(const CacheRoot& root);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Ends by calling the two narrower refreshes below, except that without a snapshot it stops
    // before the selection.
    void refresh();
    void refreshOwners();
    void refreshSelection();

    CacheModel* model_;
    FilterBar* filter_;
    QComboBox* owners_;
    StyledButton* refresh_;
    QStackedWidget* stack_;
    EmptyState* unavailable_;
    ThemedLabel* total_;
    ThemedLabel* count_;
    ThemedLabel* date_;
    CacheBar* bar_;
    QWidget* chips_;
    QHBoxLayout* chipRow_;
    QWidget* folders_;
    QHBoxLayout* folderRow_;
    QTableView* table_;
    CacheDetail* detail_;
    ThemedLabel* caption_;
};

} // namespace mirelto
