/*
 * Sends commands to the focused app and keeps the link field with its history. Store signals about
 * commands, devices, selection and scope all lead to refreshCommands(), which copies the focused
 * device's commands into the child list model; runCommand() reads the name and the typed argument
 * back from there. openURL() is where the history and the last link are written to the settings,
 * and the constructor reads them again.
 */
#include "panels/CommandsModel.h"

#include "panels/CommandListModel.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"

namespace mirelto {

namespace {

const QString kHistory = QStringLiteral("urlHistory");
const QString kLast = QStringLiteral("lastURL");

} // namespace

CommandsModel::CommandsModel(AppStore& store, Defaults& defaults, QObject* parent)
    : QObject(parent), store_(store), defaults_(defaults), commands_(new CommandListModel(this))
{
    url_ = defaults_.string(kLast).value_or(QString());
    history_ = storedHistory(defaults_);
    connect(&store_, &AppStore::commandsChanged, this, &CommandsModel::refreshCommands);
    for (auto signal : {&AppStore::devicesChanged, &AppStore::selectedDeviceChanged, &AppStore::scopeChanged})
        connect(&store_, signal, this, &CommandsModel::refreshCommands);
    // No signal has come yet, so the list is filled by hand once.
    refreshCommands();
}

QStringList CommandsModel::storedHistory(const Defaults& defaults)
{
    const std::optional<QByteArray> data = defaults.data(kHistory);
    if (!data)
        return {};
    const JSONParseResult parsed = JSONValue::parseUtf8(*data);
    if (!parsed || !parsed.value->isArray())
        return {};
    QStringList out;
    for (const JSONValue& item : parsed.value->toArray()) {
        // One item that is not a string discards the whole history, not just that item.
        if (!item.isString())
            return {};
        out.append(item.toString());
    }
    return out;
}

QString CommandsModel::trimmed(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // The bound stops the scan on blank text: for two spaces both ends meet at 2 and the result is
    // empty.
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

void CommandsModel::setUrl(const QString& url)
{
    if (url == url_)
        return;
    url_ = url;
    Q_EMIT urlChanged();
}

bool CommandsModel::hasFocus() const
{
    return store_.focusDevice().has_value();
}

bool CommandsModel::disconnected() const
{
    const std::optional<Device> focus = store_.focusDevice();
    // False without a focused device; hasFocus() tells that case apart.
    return focus && !focus->connected;
}

void CommandsModel::reload()
{
    store_.run(QStringLiteral("mirelto.reload"), QString());
}

void CommandsModel::devMenu()
{
    store_.run(QStringLiteral("mirelto.devMenu"), QString());
}

void CommandsModel::openURL()
{
    const QString link = trimmed(url_);
    if (link.isEmpty())
        return;
    store_.run(QStringLiteral("mirelto.openURL"), link);
    // Removing before prepending moves a repeated link to the front: opening c with a, b, c stored
    // gives c, a, b.
    history_.removeAll(link);
    history_.prepend(link);
    while (history_.size() > historyCap)
        history_.removeLast();
    JSONArray items;
    for (const QString& h : history_)
        items.push_back(h);
    defaults_.setData(kHistory, JSONValue(std::move(items)).toCompactJson());
    // The settings get the trimmed link, while the field keeps the text as typed.
    defaults_.setString(kLast, link);
    Q_EMIT historyChanged();
}

void CommandsModel::openHistory(int index)
{
    if (index < 0 || index >= history_.size())
        return;
    // Must come first: openURL() reads the field, and it reorders the history that the index
    // refers to.
    setUrl(history_[index]);
    openURL();
}

void CommandsModel::runCommand(int row)
{
    if (row < 0 || row >= commands_->rowCount())
        return;
    const QString name = commands_->command(row).name;
    store_.run(name, commands_->arg(name));
}

void CommandsModel::refreshCommands()
{
    std::vector<CommandInfo> shown;
    if (const std::optional<Device> focus = store_.focusDevice()) {
        if (auto it = store_.commands().find(focus->id); it != store_.commands().end()) {
            for (const CommandInfo& c : it->second) {
                if (!c.name.startsWith(QStringLiteral("mirelto.")))
                    shown.push_back(c);
            }
        }
    }
    commands_->setCommands(std::move(shown));
    // Sent even when the list is unchanged, because the focus or its connection may have changed.
    Q_EMIT focusChanged();
}

} // namespace mirelto
