#pragma once

#include "panels/FeedFilterModel.h"
#include "store/EventRecords.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace mirelto {

class AppStore;

// The errors of the devices in view whose message, or failing that name,
// holds the query, in the store's order.
class ErrorsModel : public CappedListFilter<ErrorEntry> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        NameRole,
        MessageRole,
        DateRole,
    };

    explicit ErrorsModel(AppStore& store, QObject* parent = nullptr);
    ErrorsModel(const CappedList<ErrorEntry>& errors, InView inView, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The badge of a kind: "FATAL", "PROMISE" or "ERROR".
    static QString badge(const QString& kind);
    // What Copy puts on the clipboard.
    static QString copyText(const ErrorEntry& error);

protected:
    bool accepts(qsizetype row) const override;
};

} // namespace mirelto
