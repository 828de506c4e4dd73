#pragma once

#include "rules/NetRule.h"

#include <QAbstractListModel>

#include <vector>

namespace mirelto {

class AppStore;

// The user's network rules as a list, one row per rule of the store in order.
// Every action is one assignment of the store's list, so the apps receive
// one "rules" message and the list is saved once per action.
class RulesListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RulesListModel(AppStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const NetRule* rule(int row) const;
    const std::vector<NetRule>& rules() const;

    void setEnabled(int row, bool on);
    // Takes the rules at `rows` to `target`, a position counted in the list
    // before they are taken out; they keep their order.
    void move(std::vector<int> rows, int target);
    // Appends a copy with a new id at the end of the list.
    void duplicate(int row);
    // Removes every rule with this id.
    void removeId(const QString& id);
    void removeAt(std::vector<int> rows);
    // Replaces the first rule with the rule's id in place, else appends it.
    void save(const NetRule& rule);

    // The short text at the right of a rule's row.
    static QString summary(const NetRule& rule);

    // The editor's writes, for views that hold no list model.
    static void saveInto(AppStore& store, const NetRule& rule);
    static void removeIdFrom(AppStore& store, const QString& id);

    // The list after the moves of `move`; pure, for callers that only plan.
    static std::vector<NetRule> moved(const std::vector<NetRule>& list, std::vector<int> rows, int target);

private:
    AppStore& store_;
};

} // namespace mirelto
