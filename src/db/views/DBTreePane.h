#pragma once

#include <QSet>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QTreeView;

namespace mirelto {

class DBSession;
class DBTreeModel;
class GlassSearchField;
class StyledButton;
class ThemedLabel;

// The Explorer tab's tree of the open session: a filter field and refresh
// above; a spinner while it connects or loads, the connect error, or the
// schema groups (the Redis keys as one section) below. A click on a row
// hands its query to `run`; the pane runs nothing itself.
class DBTreePane : public QWidget {
    Q_OBJECT
public:
    enum class Shows { loading, error, tree };
    using Run = std::function<void(const QString& query)>;

    DBTreePane(DBSession& session, Run run, QWidget* parent = nullptr);

    Shows shows() const;
    GlassSearchField* filter() const { return filter_; }
    StyledButton* refresh() const { return refresh_; }
    QTreeView* tree() const { return tree_; }
    DBTreeModel* model() const { return model_; }
    ThemedLabel* errorLabel() const { return error_; }
    // The row menu: Open and Copy query when the node has a query, Copy name.
    QMenu* menuFor(const QModelIndex& index, QWidget* parent);
    // A click on a row, as the tree takes it.
    void activate(const QModelIndex& index);

private:
    void reload();
    void showState();
    void showTree();

    DBSession& session_;
    Run run_;
    GlassSearchField* filter_;
    StyledButton* refresh_;
    QStackedWidget* stack_;
    ThemedLabel* error_;
    QTreeView* tree_;
    DBTreeModel* model_;
    // Groups closed by the developer, by node id; the rest stay open.
    QSet<QString> closed_;
};

} // namespace mirelto
