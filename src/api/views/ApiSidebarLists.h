#pragma once

#include "api/ApiSidebarMenus.h"

#include <QListView>

class QMenu;
class QTimer;

namespace mirelto {

class ApiHistoryModel;
class ApiSidebarModel;

// The painted collections list of the sidebar: the draft, the collection
// headers, their requests and "Add request" rows. A click selects a
// request, folds a collection or adds a request; the context menus are the
// rows' own.
class ApiCollectionsList : public QListView {
    Q_OBJECT
public:
    ApiCollectionsList(ApiSidebarModel& model, ApiShareAction share, QWidget* parent = nullptr);

    ApiSidebarModel& sidebarModel() const { return model_; }
    // The context menu of a row (empty for "Add request" rows).
    std::vector<ApiMenuItem> menuItems(int row);
    // What a click on the row does.
    void activate(int row);
    static int rowHeight();

Q_SIGNALS:
    // A rename starts with the field prefilled with `name`.
    void renameRequested(const QString& id, const QString& name, bool collection);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void turnSpinners();

    ApiSidebarModel& model_;
    ApiShareAction share_;
    QTimer* spinner_;
};

// The painted history list; a click opens a copy of the sent request as the
// draft.
class ApiHistoryList : public QListView {
    Q_OBJECT
public:
    ApiHistoryList(ApiHistoryModel& model, QWidget* parent = nullptr);

    ApiHistoryModel& historyModel() const { return model_; }
    std::vector<ApiMenuItem> menuItems(int row);
    void activate(int row);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ApiHistoryModel& model_;
};

// Fills `menu` with the items, escaping "&" so that titles show as written.
void fillMenu(QMenu& menu, const std::vector<ApiMenuItem>& items);

} // namespace mirelto
