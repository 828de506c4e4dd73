#pragma once

#include "store/EventRecords.h"

#include <QAbstractListModel>

#include <map>
#include <vector>

namespace mirelto {

// Commands an app announced (its own commands, or a plugin's actions), each
// with the argument text the user typed for it. Arguments are kept by
// command name for the life of the model, so two commands of one name
// share one text.
class CommandListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        TitleRole,
        NeedsArgRole,
        ArgRole,
    };

    explicit CommandListModel(QObject* parent = nullptr);

    // Replaces the list; nothing happens when it is the same.
    void setCommands(std::vector<CommandInfo> commands);
    const std::vector<CommandInfo>& commands() const { return commands_; }
    const CommandInfo& command(int row) const { return commands_[size_t(row)]; }

    // The typed argument of a command name, "" when none was typed.
    QString arg(const QString& name) const;
    void setArg(const QString& name, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<CommandInfo> commands_;
    std::map<QString, QString> args_;
};

} // namespace mirelto
