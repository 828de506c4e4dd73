#pragma once

#include <QWidget>

class QMenu;
class QStackedWidget;
class QTableView;

namespace mirelto {

class ResultGridModel;
class ThemedLabel;
struct DbResult;

// The answer to a database query: a hint before any, "Running…" while it
// runs, the app's error in a card, the table, or "No rows".
class ResultGrid : public QWidget {
    Q_OBJECT
public:
    enum class Shows { nothing, running, error, table, noRows };

    explicit ResultGrid(QWidget* parent = nullptr);

    void setResult(const DbResult* result);
    Shows shows() const { return shows_; }
    ResultGridModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    ThemedLabel* errorLabel() const { return error_; }
    // The cell menu: "Copy value" and "Copy row as JSON".
    QMenu* menuFor(const QModelIndex& index, QWidget* parent);

private:
    ResultGridModel* model_;
    QStackedWidget* stack_;
    QTableView* table_;
    ThemedLabel* error_;
    Shows shows_ = Shows::nothing;
};

} // namespace mirelto
