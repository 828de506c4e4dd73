#pragma once

#include "realtime/RealtimeRecords.h"
#include "panels/FeedFilterModel.h"

#include <QHash>

namespace mirelto {

// The realtime log as the page shows it: oldest first, narrowed by
// direction (system entries only under "All") and by text, which the text
// or the event must contain, compared case-insensitively; the event id is
// not searched and the filter is not trimmed. It follows the client's
// appends and drops from the front per batch.
class RealtimeLogModel : public CappedListFilter<RealtimeMessage> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DirectionRole,
        TimeRole,
        EventRole,
        EventIDRole,
        BinaryRole,
        // The UTF-8 length of the text.
        SizeRole,
        // The start of the text that one row shows, line feeds as spaces.
        RowTextRole,
    };
    // Direction filters.
    enum Direction { all = 0, incoming = 1, outgoing = 2 };
    // Characters a row lays out: a row shows one line, so a message of
    // megabytes is never measured whole.
    static constexpr qsizetype rowChars = 400;

    explicit RealtimeLogModel(const CappedList<RealtimeMessage>& log, QObject* parent = nullptr);

    int direction() const { return direction_; }
    void setDirection(int direction);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The row form of a text: its start, with every line feed as a space.
    static QString rowText(QStringView text);
    // "HH:mm:ss.zzz" in local time: the one clock format of the log.
    static QString timeText(qint64 msSinceEpoch);
    // The UTF-8 length of a text, counted without encoding it.
    static qint64 utf8Size(QStringView text);

protected:
    bool accepts(qsizetype row) const override;

private:
    int direction_ = all;
    // Sizes of long texts, worked out once.
    mutable QHash<QUuid, qint64> sizes_;
};

} // namespace mirelto
