#pragma once

#include "db/DBModels.h"

#include <QAbstractListModel>
#include <QPointer>

#include <vector>

namespace mirelto {

class DBWorkspace;

// The history list's rows: the workspace's entries, newest first, of the
// open session's connection, or every entry without a session. Rows point
// into the workspace's list; nothing of an entry is copied.
class DBHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        // The stored text, line feeds kept.
        TextRole,
        OkRole,
        // The locale's short date and time, " · " and the whole milliseconds.
        DetailRole,
    };
    // Line feeds become spaces in a row; only this much of a text is shown,
    // so a text of megabytes costs no more than a short one.
    static constexpr qsizetype shownChars = 600;

    explicit DBHistoryModel(DBWorkspace& workspace, QObject* parent = nullptr);

    const DBHistoryItem* item(int row) const;
    static QString shownText(const QString& text);
    static QString detail(const DBHistoryItem& item);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    DBWorkspace& workspace_;
    std::vector<qsizetype> rows_;
};

} // namespace mirelto
