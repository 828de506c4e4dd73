#pragma once

#include "panels/FeedFilterModel.h"
#include "store/EventRecords.h"

#include <QString>
#include <QUuid>


namespace mirelto {

class AppStore;

// The log lines of the devices in view that pass the logs page's filters,
// in the store's order. Tests run device → level → source → text, and a
// message is lower-cased only when a line reaches the text test.
class LogsModel : public CappedListFilter<LogEntry> {
    Q_OBJECT
public:
    enum Role {
        LevelRole = Qt::UserRole + 1,
        SourceRole,
        DateRole,
        SerialRole,
    };

    // Follows the store's logs and the devices in view.
    explicit LogsModel(AppStore& store, QObject* parent = nullptr);
    // Over any list, with `inView` standing in for the store's device test.
    LogsModel(const CappedList<LogEntry>& logs, InView inView, QObject* parent = nullptr);

    // "all", "warn" or "error".
    QString level() const { return level_; }
    void setLevel(const QString& level);
    // "all", "js" or "native".
    QString source() const { return source_; }
    void setSource(const QString& source);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The level filter's test alone.
    static bool levelPasses(const QString& filter, const QString& level);
    static bool sourcePasses(const QString& filter, const QString& source);

protected:
    bool accepts(qsizetype row) const override;

private:
    QString level_ = QStringLiteral("all");
    QString source_ = QStringLiteral("all");
};

} // namespace mirelto
