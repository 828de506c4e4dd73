/*
 * Feeds a list view with history entries, limited to the open session's connection when there is
 * one. The model stores only indices into the workspace's history, and item() resolves a row to
 * its entry for data() to format. Both workspace signals rebuild the whole index list, so the
 * indices are right only as long as each change of the history is announced by historyChanged.
 */
#include "db/DBHistoryModel.h"

#include "db/DBSession.h"
#include "db/DBWorkspace.h"
#include "json/JSONValue.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace mirelto {

namespace {

// History dates count seconds from 2001-01-01 UTC.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

} // namespace

DBHistoryModel::DBHistoryModel(DBWorkspace& workspace, QObject* parent)
    : QAbstractListModel(parent)
    , workspace_(workspace)
{
    connect(&workspace, &DBWorkspace::historyChanged, this, &DBHistoryModel::refilter);
    connect(&workspace, &DBWorkspace::sessionChanged, this, &DBHistoryModel::refilter);
    refilter();
}

void DBHistoryModel::refilter()
{
    beginResetModel();
    rows_.clear();
    const auto& history = workspace_.history();
    const DBSession* session = workspace_.session();
    for (size_t i = 0; i < history.size(); ++i)
        if (!session || history[i].connection == session->connection().id)
            rows_.push_back(qsizetype(i));
    endResetModel();
}

const DBHistoryItem* DBHistoryModel::item(int row) const
{
    if (row < 0 || size_t(row) >= rows_.size())
        return nullptr;
    // The pointer leads into the workspace's list and must not be kept across a change of the
    // history.
    return &workspace_.history()[size_t(rows_[size_t(row)])];
}

QString DBHistoryModel::shownText(const QString& text)
{
    QString shown = text.size() > shownChars ? text.first(shownChars) : text;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return shown;
}

QString DBHistoryModel::detail(const DBHistoryItem& item)
{
    // The stored seconds become whole milliseconds, so 1.5 is 1500 ms after the reference date,
    // and are then shown in local time.
    const QDateTime when = referenceDate.addMSecs(qint64(std::llround(item.date * 1000))).toLocalTime();
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
         + locale.toString(when.time(), QLocale::ShortFormat) + QStringLiteral(" · ")
         + JSONValue::format(std::round(item.ms)) + QStringLiteral(" ms");
}

int DBHistoryModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no rows beneath a row.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant DBHistoryModel::data(const QModelIndex& index, int role) const
{
    const DBHistoryItem* h = item(index.row());
    // An invalid index has row -1, which item() answers with null.
    if (!h || index.column() != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return shownText(h->text);
    case IdRole:
        return h->id;
    case TextRole:
        return h->text;
    case OkRole:
        return h->ok;
    case DetailRole:
        return detail(*h);
    default:
        return {};
    }
}

} // namespace mirelto
