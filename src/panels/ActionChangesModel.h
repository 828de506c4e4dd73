#pragma once

#include "store/EventRecords.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace mirelto {

// The changed paths of one state action, each with the start of its old and
// new value as they read in full text. Texts are written when a row is first
// shown and only as far as its lines can show, so an old value that is the
// whole 10 MB state costs a few kilobytes.
class ActionChangesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The path, "$" for the root.
        PathRole = Qt::UserRole + 1,
        // "− " and the old value's text; absent without an old value.
        OldRole,
        // "+ " and the new value's text, or "− removed".
        NewRole,
        RemovedRole,
        // Whether the old or new text goes on beyond what it holds.
        OldCutRole,
        NewCutRole,
    };

    static constexpr int textLines = 6;
    static constexpr qsizetype textBytes = 6 * 512;

    explicit ActionChangesModel(QObject* parent = nullptr);

    void setChanges(std::vector<StateChange> changes);
    const std::vector<StateChange>& changes() const { return changes_; }

    // The first `textLines` lines of a value's full text.
    static QString changeText(const JSONValue& value, bool* cut = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Texts {
        std::optional<QString> old;
        bool oldCut = false;
        std::optional<QString> now;
        bool nowCut = false;
    };
    const Texts& texts(int row) const;

    std::vector<StateChange> changes_;
    mutable std::vector<std::optional<Texts>> texts_;
};

} // namespace mirelto
