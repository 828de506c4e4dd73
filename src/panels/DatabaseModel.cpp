/*
 * Holds the database page's state and the table that displays a query result. The focused device's
 * databases are copied from the store by reload(). run() sends a query to the resolved database
 * and keeps the device and query id, the pair by which result() looks up the answer; resultChanged
 * tells listeners to look again. ResultGridModel works on its own copy of a result, taken in
 * setResult(), and gives a cell's text shortened for display or in full on request.
 */
#include "panels/DatabaseModel.h"

#include "localisation/L10n.h"
#include "panels/FocusWatch.h"
#include "store/AppStore.h"
#include "ui/Theme.h"

namespace mirelto {

DatabaseModel::DatabaseModel(AppStore& store, QObject* parent)
    : QObject(parent), store_(store), focus_(new FocusWatch(store, this))
{
    connect(&store_, &AppStore::databasesChanged, this, [this](const QUuid& device) {
        if (focus_->id() == device)
            reload();
    });
    // Only the device is compared, so an answer to another query on it also signals; result()
    // still looks up the latest id.
    connect(&store_, &AppStore::dbResultsChanged, this, [this](const QUuid& device) {
        if (resultID_ && device == resultDevice_)
            Q_EMIT resultChanged();
    });
    // Connected before refresh(), so the databases already known appear before new ones are asked
    // for.
    connect(focus_, &FocusWatch::idChanged, this, &DatabaseModel::reload);
    connect(focus_, &FocusWatch::idChanged, this, &DatabaseModel::refresh);
    reload();
}

// The picked name and the last result are kept, so a result stays readable after the focus moves
// to another device.
void DatabaseModel::reload()
{
    databases_.clear();
    if (focus_->id()) {
        if (auto it = store_.databases().find(*focus_->id()); it != store_.databases().end())
            databases_ = it->second;
    }
    Q_EMIT databasesChanged();
}

// Falls back to the first database when the picked name is not listed, and returns null only for
// an empty list. The name is not overwritten, so the pick applies again once that database is
// back. The pointer is good until the next reload().
const DbInfo* DatabaseModel::resolved() const
{
    for (const DbInfo& d : databases_) {
        if (d.name == current_)
            return &d;
    }
    return databases_.empty() ? nullptr : &databases_.front();
}

void DatabaseModel::pick(const QString& name)
{
    current_ = name;
    // The list is the same, but resolved() may now give another entry.
    Q_EMIT databasesChanged();
}

void DatabaseModel::setSql(const QString& sql)
{
    if (sql == sql_)
        return;
    sql_ = sql;
    Q_EMIT sqlChanged();
}

bool DatabaseModel::canRun() const
{
    return !sql_.trimmed().isEmpty();
}

QString DatabaseModel::tableQuery(const DbInfo& database, const QString& table)
{
    // For this kind the bare table name is the query.
    if (database.kind == u"realm")
        return table;
    // Doubling the quotes keeps a reported name one identifier.
    QString quoted = table;
    // A table named a"b gives SELECT * FROM "a""b" LIMIT 200.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return QStringLiteral("SELECT * FROM \"") + quoted + QStringLiteral("\" LIMIT 200");
}

void DatabaseModel::run(const QString& text)
{
    const DbInfo* database = resolved();
    if (!database || text.trimmed().isEmpty())
        return;
    setSql(text);
    const std::optional<Device> focus = store_.focusDevice();
    // Kept with the query id because the focus may change before the answer arrives. Without a
    // focused device it is the null id.
    resultDevice_ = focus ? focus->id : QUuid();
    resultID_ = store_.runQuery(database->name, text);
    // A repeated query moves to the front instead of appearing twice. The text is kept untrimmed,
    // so two that differ only in outer spaces are separate entries.
    history_.removeAll(text);
    history_.prepend(text);
    while (history_.size() > historyCap)
        history_.removeLast();
    Q_EMIT historyChanged();
    Q_EMIT resultChanged();
}

void DatabaseModel::runTable(const QString& table)
{
    if (const DbInfo* database = resolved())
        run(tableQuery(*database, table));
}

void DatabaseModel::refresh()
{
    store_.send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("db.refresh")}}));
}

const DbResult* DatabaseModel::result() const
{
    // Null before the first run; after that, whatever the store holds for this device and id.
    return resultID_ ? store_.dbResult(resultDevice_, *resultID_) : nullptr;
}

QString DatabaseModel::resultLine(const DbResult& r)
{
    QString line = L10n::tr("{1} rows · {2} ms", "{1} строк · {2} мс")
                       .replace(QStringLiteral("{1}"), QString::number(r.total))
                       .replace(QStringLiteral("{2}"), JSONValue::format(r.ms));
    // The 1000 is fixed text, not counted from the rows: a total of 2500 in 12 ms, truncated,
    // reads "2500 rows · 12 ms · first 1000 shown".
    if (r.truncated)
        line += L10n::tr(" · first 1000 shown", " · показаны первые 1000");
    return line;
}

// ---- The result table ------------------------------------------------------

ResultGridModel::ResultGridModel(QObject* parent) : QAbstractTableModel(parent) { }

// Copies the result, so the pointer need not outlive the call; null empties the table.
void ResultGridModel::setResult(const DbResult* result)
{
    beginResetModel();
    result_.reset();
    columns_ = 0;
    if (result) {
        result_ = *result;
        // Rows may hold more values than there are column names: two names and a row of three
        // values make three columns. The cap bounds what a view has to manage.
        qsizetype widest = result_->columns.size();
        for (const JSONArray& row : result_->rows)
            widest = std::max(widest, qsizetype(row.size()));
        columns_ = int(std::min<qsizetype>(widest, 100000));
    }
    endResetModel();
}

int ResultGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !result_ ? 0 : int(result_->rows.size());
}

int ResultGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

const JSONValue* ResultGridModel::cell(int row, int column) const
{
    if (!result_ || row < 0 || row >= int(result_->rows.size()))
        return nullptr;
    const JSONArray& r = result_->rows[size_t(row)];
    // A row shorter than the table has no value here; data() then returns nothing and the cell
    // stays blank.
    return column >= 0 && column < int(r.size()) ? &r[size_t(column)] : nullptr;
}

QString ResultGridModel::cellText(const JSONValue& v, qsizetype stopAfterBytes)
{
    switch (v.type()) {
    case JSONValue::Type::String:
        return v.toString();
    case JSONValue::Type::Null:
        return QStringLiteral("NULL");
    case JSONValue::Type::Array:
    case JSONValue::Type::Object: {
        JSONWriteOptions options;
        options.stopAfterBytes = stopAfterBytes;
        const JSONWriteResult w = v.write(options);
        // If the value cannot be written as valid UTF-8 JSON, its short preview stands in.
        if (!w.ok || !w.validUtf8)
            return v.preview();
        return QString::fromUtf8(w.bytes) + (w.truncated ? QStringLiteral("…") : QString());
    }
    default:
        return v.preview();
    }
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const
{
    const JSONValue* v = index.isValid() ? cell(index.row(), index.column()) : nullptr;
    if (!v)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // One line of a cell of any size.
        const QString text = v->isString() ? v->stringView().left(cellChars * 4).toString() : cellText(*v, cellChars * 4);
        // The text was already cut to four times the display length, so a huge cell is not
        // searched to its end. A line break or too great a length adds the ellipsis: "ab", a line
        // break and "cd" show as "ab…".
        qsizetype end = text.indexOf(u'\n');
        if (end < 0)
            end = text.size();
        return end > cellChars || end < text.size() ? text.left(std::min(end, cellChars)) + u'…' : text;
    }
    case Qt::ToolTipRole: {
        const QString text = v->isString() ? v->stringView().left(tipChars).toString() : cellText(*v, tipChars);
        return text.size() >= tipChars ? text.left(tipChars) + u'…' : text;
    }
    case FullTextRole:
        return cellText(*v);
    case Qt::ForegroundRole:
        // The muted colour tells a null from a string that happens to read "NULL".
        if (v->isNull())
            return Theme::secondaryText();
        if (v->isNumber())
            return Theme::jsonNumber();
        return Theme::text();
    default:
        return {};
    }
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !result_)
        return {};
    // Columns beyond the named ones, which come from longer rows, get an empty header.
    return section < result_->columns.size() ? result_->columns[section] : QString();
}

// Pairs names with values up to the shorter of the two, so surplus values are left out and missing
// ones get no key.
QString ResultGridModel::rowJSON(const JSONArray& row, const QStringList& columns)
{
    JSONObject object;
    for (qsizetype i = 0; i < columns.size() && i < qsizetype(row.size()); ++i)
        object.insert(columns[i], row[size_t(i)]);
    // Counted now because the object is moved away below. The fallback needs the number: three
    // keys that cannot be written give "{3}".
    const qsizetype keys = object.size();
    JSONWriteOptions options;
    options.pretty = true;
    options.escapeSlash = true;
    const JSONWriteResult w = JSONValue(std::move(object)).write(options);
    if (!w.ok || !w.validUtf8)
        return u'{' + QString::number(keys) + u'}';
    return QString::fromUtf8(w.bytes);
}

QString ResultGridModel::rowJSON(int row) const
{
    if (!result_ || row < 0 || row >= int(result_->rows.size()))
        return {};
    return rowJSON(result_->rows[size_t(row)], result_->columns);
}

} // namespace mirelto
