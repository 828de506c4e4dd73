/*
 * Narrows a shared list of actions to one store, the devices in view and a search over the action
 * type. accepts judges an entry by its row in the source list, while data takes a row of the
 * filtered model and reaches its action through entry.
 */
#include "panels/ActionsModel.h"

#include "store/AppStore.h"

namespace mirelto {

ActionsModel::ActionsModel(AppStore& store, const QString& storeName, QObject* parent)
    : ActionsModel(
          store.actions(),
          [&store](const QUuid& device) {
              // The focus is asked for on each call, not captured once, so a refilter sees the
              // current device. Without a focused device no action passes.
              const std::optional<Device> focus = store.focusDevice();
              return focus && focus->id == device;
          },
          storeName, parent)
{
    // The focused device follows the devices, the selection and the mode.
    followScope(store);
}

ActionsModel::ActionsModel(const CappedList<StateAction>& actions, InView inView, const QString& storeName,
                           QObject* parent)
    : CappedListFilter<StateAction>(actions, std::move(inView), parent), storeName_(storeName)
{
    setNewestFirst(true);
    // Run here because a virtual call from the base constructor would not reach this class's
    // accepts, and storeName_ would not be set yet.
    refilter();
}

void ActionsModel::setStoreName(const QString& name)
{
    if (name == storeName_)
        return;
    storeName_ = name;
    refilter();
}

QString ActionsModel::changesText(const StateAction& action)
{
    // Three changes give "3", or "3+" when truncated.
    return QString::number(action.changes.size()) + (action.truncated ? QStringLiteral("+") : QString());
}

bool ActionsModel::accepts(qsizetype row) const
{
    const StateAction& a = list_[row];
    if (a.store != storeName_ || !inView(a.device))
        return false;
    return loweredQuery().isEmpty() || a.type.toLower().contains(loweredQuery());
}

QVariant ActionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const StateAction& a = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return a.type;
    case IdRole:
        return a.id;
    case DateRole:
        return a.date;
    case ChangesRole:
        return changesText(a);
    default:
        return {};
    }
}

} // namespace mirelto
