#pragma once

#include "store/EventRecords.h"
#include "store/Snapshots.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
class FocusWatch;

// The database page's state: the focused app's declared databases, the one
// shown, the editor text, the queries run from the page and the result of
// the latest, kept with the device it was asked of.
class DatabaseModel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype historyCap = 30;

    explicit DatabaseModel(AppStore& store, QObject* parent = nullptr);

    const std::vector<DbInfo>& databases() const { return databases_; }
    // The picked database while it is listed, else the first.
    const DbInfo* resolved() const;
    QString current() const { return current_; }
    void pick(const QString& name);

    QString sql() const { return sql_; }
    void setSql(const QString& sql);
    bool canRun() const;
    const QStringList& history() const { return history_; }

    // The query a table row runs: the bare name for Realm, else a SELECT
    // with the name quoted as an identifier.
    static QString tableQuery(const DbInfo& database, const QString& table);
    // Runs a text on the shown database; blank texts send nothing.
    void run(const QString& text);
    void runTable(const QString& table);
    void refresh();

    std::optional<QString> resultID() const { return resultID_; }
    const DbResult* result() const;
    // "{1} rows · {2} ms", with " · first 1000 shown" when cut by the app.
    static QString resultLine(const DbResult& result);

Q_SIGNALS:
    void databasesChanged();
    void sqlChanged();
    void historyChanged();
    void resultChanged();

private:
    void reload();

    AppStore& store_;
    FocusWatch* focus_;
    std::vector<DbInfo> databases_;
    QString current_;
    QString sql_;
    QStringList history_;
    std::optional<QString> resultID_;
    QUuid resultDevice_;
};

// A query's answer as a table: a column per name, and beyond them as many
// more as the longest row needs; cells of one line, with their full text on
// request.
class ResultGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { FullTextRole = Qt::UserRole + 1 };
    static constexpr qsizetype cellChars = 512;
    static constexpr qsizetype tipChars = 2000;

    explicit ResultGridModel(QObject* parent = nullptr);

    void setResult(const DbResult* result);
    const DbResult* result() const { return result_ ? &*result_ : nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of a cell: strings bare, numbers by their preview, "NULL",
    // arrays and objects as compact sorted JSON (their preview when the
    // writer cannot write them); written only up to `stopAfterBytes` when set.
    static QString cellText(const JSONValue& value, qsizetype stopAfterBytes = 0);
    // A row as an object keyed by column (a later duplicate wins; cells past
    // the last column left out), pretty with sorted keys.
    static QString rowJSON(const JSONArray& row, const QStringList& columns);
    QString rowJSON(int row) const;
    const JSONValue* cell(int row, int column) const;

private:
    std::optional<DbResult> result_;
    int columns_ = 0;
};

} // namespace mirelto
