/*
 * Presents the store's rule list to Qt views and carries out the edits made on it. The model keeps
 * no rows of its own: every read goes to the store, so row numbers are positions in the store's
 * current list. An edit copies that list, changes the copy and hands it back whole through
 * setRules. Views are refreshed separately, by the model reset that the store's rulesChanged
 * signal triggers.
 */
#include "network/RulesListModel.h"

#include "localisation/L10n.h"
#include "store/AppStore.h"

#include <algorithm>

namespace mirelto {

RulesListModel::RulesListModel(AppStore& store, QObject* parent) : QAbstractListModel(parent), store_(store)
{
    // Rules change rarely and at most a few thousand exist: a reset is
    // cheaper than working out what moved.
    connect(&store_, &AppStore::rulesChanged, this, [this] {
        // A reset invalidates persistent indexes, so a view's selection and current row don't
        // survive a rule change.
        beginResetModel();
        endResetModel();
    });
}

int RulesListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(store_.rules().size());
}

QVariant RulesListModel::data(const QModelIndex& index, int role) const
{
    const NetRule* r = rule(index.row());
    if (!r)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r->title();
    if (role == Qt::ToolTipRole)
        return summary(*r);
    return {};
}

const NetRule* RulesListModel::rule(int row) const
{
    // The result points into the store's own vector, so it must not be kept across a setRules
    // call.
    const auto& list = store_.rules();
    if (row < 0 || size_t(row) >= list.size())
        return nullptr;
    return &list[size_t(row)];
}

const std::vector<NetRule>& RulesListModel::rules() const
{
    return store_.rules();
}

void RulesListModel::setEnabled(int row, bool on)
{
    const NetRule* r = rule(row);
    // An unchanged state returns early, so the store isn't given an identical list.
    if (!r || r->enabled == on)
        return;
    std::vector<NetRule> next = store_.rules();
    next[size_t(row)].enabled = on;
    store_.setRules(std::move(next));
}

// The target is a gap in the list as it was before the move, from 0 to n, where n means the end.
// With A B C D, rows {0, 2} and target 3, A and C are taken, both from before the gap, so they go
// in at 3 - 2 = 1 of B D: B A C D.
std::vector<NetRule> RulesListModel::moved(const std::vector<NetRule>& list, std::vector<int> rows, int target)
{
    const int n = int(list.size());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The loop below walks the rows with one cursor; a negative or repeated row would never match
    // and would block those after it.
    std::erase_if(rows, [n](int r) { return r < 0 || r >= n; });
    target = std::clamp(target, 0, n);
    std::vector<NetRule> taken;
    std::vector<NetRule> rest;
    int before = 0;
    size_t k = 0;
    for (int i = 0; i < n; ++i) {
        if (k < rows.size() && rows[k] == i) {
            taken.push_back(list[size_t(i)]);
            ++k;
            if (i < target)
                ++before;
        } else {
            rest.push_back(list[size_t(i)]);
        }
    }
    const auto at = rest.begin() + (target - before);
    rest.insert(at, std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    return rest;
}

void RulesListModel::move(std::vector<int> rows, int target)
{
    if (rows.empty())
        return;
    store_.setRules(moved(store_.rules(), std::move(rows), target));
}

void RulesListModel::duplicate(int row)
{
    const NetRule* r = rule(row);
    if (!r)
        return;
    NetRule copy = *r;
    // Saving and removing find a rule by id, so the copy needs one of its own.
    copy.id = NetRule::make().id;
    std::vector<NetRule> next = store_.rules();
    next.push_back(std::move(copy));
    store_.setRules(std::move(next));
}

void RulesListModel::removeId(const QString& id)
{
    removeIdFrom(store_, id);
}

void RulesListModel::removeIdFrom(AppStore& store, const QString& id)
{
    // Assigned even when nothing matched: the apps get the list once more.
    std::vector<NetRule> next = store.rules();
    std::erase_if(next, [&](const NetRule& r) { return r.id == id; });
    store.setRules(std::move(next));
}

void RulesListModel::removeAt(std::vector<int> rows)
{
    const auto& list = store_.rules();
    // Flags refer to the old positions, so the order of the rows and repeats among them don't
    // matter.
    std::vector<bool> drop(list.size(), false);
    bool any = false;
    for (int r : rows) {
        if (r >= 0 && size_t(r) < list.size())
            drop[size_t(r)] = any = true;
    }
    if (!any)
        return;
    std::vector<NetRule> next;
    next.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (!drop[i])
            next.push_back(list[i]);
    }
    store_.setRules(std::move(next));
}

void RulesListModel::save(const NetRule& rule)
{
    saveInto(store_, rule);
}

void RulesListModel::saveInto(AppStore& store, const NetRule& rule)
{
    std::vector<NetRule> next = store.rules();
    // A known id is replaced in place and keeps its position; an unknown one goes to the end.
    auto at = std::find_if(next.begin(), next.end(), [&](const NetRule& r) { return r.id == rule.id; });
    if (at != next.end())
        *at = rule;
    else
        next.push_back(rule);
    store.setRules(std::move(next));
}

QString RulesListModel::summary(const NetRule& rule)
{
    QStringList parts;
    switch (rule.action) {
    case NetRule::Action::mock:
        parts << QString::number(rule.status);
        break;
    case NetRule::Action::breakpoint:
        if (rule.onRequest)
            parts << L10n::tr("request", "запрос");
        if (rule.onResponse)
            parts << L10n::tr("response", "ответ");
        break;
    // The delay is added after the switch, for every action: a mock with status 404 and 250 ms
    // gives "404, +250 ms".
    case NetRule::Action::delay:
        break;
    case NetRule::Action::fail:
        parts << rule.error;
        break;
    }
    if (rule.delayMs > 0)
        parts << QStringLiteral("+") + QString::number(rule.delayMs) + QStringLiteral(" ms");
    return parts.join(QStringLiteral(", "));
}

} // namespace mirelto
