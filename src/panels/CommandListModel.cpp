/*
 * Serves a list of commands together with the text typed for each. setCommands() swaps the list,
 * while the texts sit apart in a map keyed by command name and so survive the swap. data() joins
 * the two, and edits from a view pass through setData() into setArg(), as direct calls do.
 */
#include "panels/CommandListModel.h"

namespace mirelto {

CommandListModel::CommandListModel(QObject* parent) : QAbstractListModel(parent) { }

void CommandListModel::setCommands(std::vector<CommandInfo> commands)
{
    if (commands == commands_)
        return;
    beginResetModel();
    commands_ = std::move(commands);
    endResetModel();
}

QString CommandListModel::arg(const QString& name) const
{
    auto it = args_.find(name);
    return it == args_.end() ? QString() : it->second;
}

void CommandListModel::setArg(const QString& name, const QString& text)
{
    // arg() gives an empty string for a missing entry too, so the count tells "never typed" from
    // "typed and emptied".
    if (arg(name) == text && args_.count(name))
        return;
    args_[name] = text;
    // Goes on after a hit, since several rows may share the name and its text.
    for (int row = 0; row < rowCount(); ++row) {
        if (commands_[size_t(row)].name == name) {
            const QModelIndex i = index(row);
            Q_EMIT dataChanged(i, i, {ArgRole});
        }
    }
}

int CommandListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(commands_.size());
}

QVariant CommandListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CommandInfo& c = commands_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return c.title;
    case NameRole:
        return c.name;
    case NeedsArgRole:
        return c.needsArg;
    case Qt::EditRole:
    case ArgRole:
        return arg(c.name);
    default:
        return {};
    }
}

bool CommandListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != ArgRole))
        return false;
    setArg(commands_[size_t(index.row())].name, value.toString());
    return true;
}

Qt::ItemFlags CommandListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // Only a command that takes an argument offers an editor.
    if (commands_[size_t(index.row())].needsArg)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace mirelto
