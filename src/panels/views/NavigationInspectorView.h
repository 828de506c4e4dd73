#pragma once

#include <QWidget>

#include <optional>

class QLineEdit;
class QListView;
class QStackedWidget;

namespace mirelto {

class AppStore;
class GlassField;
class JSONTreeView;
class NavigationModel;
class StyledButton;
class ThemedLabel;

// The navigation page: the focused app's current path, its route tree
// always fully open, a form that sends it to a named screen, the history
// of screen changes and the selected route's params.
class NavigationInspectorView : public QWidget {
    Q_OBJECT
public:
    explicit NavigationInspectorView(AppStore& store, QWidget* parent = nullptr);

    NavigationModel* model() const { return model_; }
    bool showsEmptyState() const;
    QString emptyHint() const;
    ThemedLabel* pathLabel() const { return path_; }
    StyledButton* backButton() const { return back_; }
    StyledButton* refreshButton() const { return refresh_; }
    QListView* routeList() const { return routes_; }
    QListView* historyList() const { return history_; }
    GlassField* targetField() const { return target_; }
    GlassField* paramsField() const { return params_; }
    StyledButton* goButton() const { return go_; }
    ThemedLabel* errorLabel() const { return error_; }
    bool showsDetail() const;
    ThemedLabel* detailName() const { return name_; }
    ThemedLabel* detailInfo() const { return info_; }
    bool showsNoParams() const;
    JSONTreeView* paramsTree() const { return tree_; }
    StyledButton* useButton() const { return use_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshForm();
    void refreshDetail();

    NavigationModel* model_;
    QStackedWidget* stack_;
    QStackedWidget* empty_;
    ThemedLabel* path_;
    StyledButton* back_;
    StyledButton* refresh_;
    QListView* routes_;
    QListView* history_;
    GlassField* target_;
    GlassField* params_;
    StyledButton* go_;
    ThemedLabel* error_;
    QStackedWidget* detailStack_;
    ThemedLabel* name_;
    ThemedLabel* info_;
    QStackedWidget* paramsStack_;
    JSONTreeView* tree_;
    StyledButton* use_;
    // The route whose params the tree shows.
    std::optional<QString> treeRoute_;
};

} // namespace mirelto
