/*
 * Filters the store's log list by device, level, source and message text. Each changed level or
 * source filter triggers a refilter, which relies on accepts to judge a line, while data serves
 * the lines that passed.
 */
#include "panels/LogsModel.h"

#include "store/AppStore.h"

namespace mirelto {

LogsModel::LogsModel(AppStore& store, QObject* parent) : LogsModel(store.logs(), inViewOf(store), parent)
{
    followScope(store);
}

LogsModel::LogsModel(const CappedList<LogEntry>& logs, InView inView, QObject* parent)
    : CappedListFilter<LogEntry>(logs, std::move(inView), parent)
{
    // Started here because a virtual call made during the base constructor would not reach this
    // class's accepts.
    refilter();
}

void LogsModel::setLevel(const QString& level)
{
    if (level == level_)
        return;
    level_ = level;
    refilter();
}

void LogsModel::setSource(const QString& source)
{
    if (source == source_)
        return;
    source_ = source;
    refilter();
}

// The filter is a minimum severity: "warn" also lets errors through. Any filter other than "warn"
// and "error" passes every line.
bool LogsModel::levelPasses(const QString& filter, const QString& level)
{
    if (filter == u"warn")
        return level == u"warn" || level == u"error";
    if (filter == u"error")
        return level == u"error";
    return true;
}

// "js" means everything that is not "native", so a line with an empty or unfamiliar source counts
// as js.
bool LogsModel::sourcePasses(const QString& filter, const QString& source)
{
    if (filter == u"native")
        return source == u"native";
    if (filter == u"js")
        return source != u"native";
    return true;
}

bool LogsModel::accepts(qsizetype row) const
{
    // This row counts in the unfiltered list, unlike the row in data, which counts accepted lines
    // and goes through entry.
    const LogEntry& e = list_[row];
    if (!inView(e.device))
        return false;
    if (!levelPasses(level_, e.level))
        return false;
    if (!sourcePasses(source_, e.source))
        return false;
    if (loweredQuery().isEmpty())
        return true;
    return e.message.toLower().contains(loweredQuery());
}

QVariant LogsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LogEntry& e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return e.message;
    case LevelRole:
        return e.level;
    case SourceRole:
        return e.source;
    case DateRole:
        return e.date;
    case SerialRole:
        return serialAt(index.row());
    default:
        return {};
    }
}

} // namespace mirelto
