#pragma once

#include "panels/FeedFilterModel.h"
#include "store/EventRecords.h"

#include <QString>

namespace mirelto {

class AppStore;

// The actions of one store of the focused app, newest first, narrowed by
// their type.
class ActionsModel : public CappedListFilter<StateAction> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DateRole,
        // "N", or "N+" when the app sent only the first changes.
        ChangesRole,
    };

    ActionsModel(AppStore& store, const QString& storeName, QObject* parent = nullptr);
    // Over any list; `inView` says which device is the focused one.
    ActionsModel(const CappedList<StateAction>& actions, InView inView, const QString& storeName,
                 QObject* parent = nullptr);

    QString storeName() const { return storeName_; }
    void setStoreName(const QString& name);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static QString changesText(const StateAction& action);

protected:
    bool accepts(qsizetype row) const override;

private:
    QString storeName_;
};

} // namespace mirelto
