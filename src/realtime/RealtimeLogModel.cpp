/*
 * Serves a capped log as list rows that views read by role. The direction and the query are judged
 * in accepts(), one log row at a time, and a change of direction takes effect through refilter().
 * For a row on show, data() fetches the entry with heldEntry() and derives the row text and the
 * size on demand, keeping the sizes of long texts in sizes_ between calls.
 */
#include "realtime/RealtimeLogModel.h"

#include "network/WsFramesModel.h"
#include "ui/Pretty.h"


namespace mirelto {

RealtimeLogModel::RealtimeLogModel(const CappedList<RealtimeMessage>& log, QObject* parent)
    : CappedListFilter<RealtimeMessage>(log, [](const QUuid&) { return true; }, parent)
{
    // Cached sizes of entries that left the log are of no use.
    connect(log.feed(), &ListFeed::reset, this, [this] { sizes_.clear(); });
    // Ids of dropped entries are not removed one by one. They may pile up to twice the cap, then
    // the whole cache goes, and sizes still needed are counted again on request.
    connect(log.feed(), &ListFeed::dropped, this, [this] {
        if (sizes_.size() > 2 * list_.cap())
            sizes_.clear();
    });
    // Has to run here: while the base is being constructed, a virtual call does not yet reach this
    // class's accepts().
    refilter();
}

void RealtimeLogModel::setDirection(int direction)
{
    if (direction == direction_)
        return;
    direction_ = direction;
    refilter();
}

bool RealtimeLogModel::accepts(qsizetype row) const
{
    // The row counts in the whole log, not among the filtered rows that data() is asked for.
    const RealtimeMessage& m = list_[row];
    if (direction_ == incoming && m.direction != RealtimeDirection::incoming)
        return false;
    if (direction_ == outgoing && m.direction != RealtimeDirection::outgoing)
        return false;
    const QString& query = loweredQuery();
    return query.isEmpty() || WsFramesModel::dataMatches(m.text, query) || WsFramesModel::dataMatches(m.event, query);
}

QString RealtimeLogModel::rowText(QStringView text)
{
    // Cut first, so the replacement below touches at most rowChars characters even in a huge
    // message.
    QString out = text.left(rowChars).toString();
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString RealtimeLogModel::timeText(qint64 msSinceEpoch)
{
    static const ClockFormatter format(QStringLiteral("HH:mm:ss.SSS"));
    return format.formatMs(msSinceEpoch);
}

qint64 RealtimeLogModel::utf8Size(QStringView text)
{
    // Worked example: "a" adds 1, "é" (U+00E9) 2, "€" (U+20AC) 3, and an emoji outside the 16-bit
    // range 2 + 2, so the four together give 10.
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate pair is one four-byte character: two bytes for each half.
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : (u >= 0xD800 && u <= 0xDFFF) ? 2 : 3;
    }
    return bytes;
}

QVariant RealtimeLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RealtimeMessage* held = heldEntry(index.row());
    if (!held)
        return {};
    const RealtimeMessage& m = *held;
    switch (role) {
    case Qt::DisplayRole:
    case RowTextRole:
        return rowText(m.text);
    case IdRole:
        return m.id;
    case DirectionRole:
        return int(m.direction);
    case TimeRole:
        return m.time;
    case EventRole:
        return m.event;
    case EventIDRole:
        return m.eventID;
    case BinaryRole:
        return m.binary;
    case SizeRole: {
        // Below 4096 UTF-16 units a fresh count is cheap, so only longer texts take a place in the
        // cache.
        if (m.text.size() < 4096)
            return utf8Size(m.text);
        // Keyed by entry id alone: a text that changed under the same id would keep its old size.
        auto it = sizes_.constFind(m.id);
        if (it == sizes_.constEnd())
            it = sizes_.insert(m.id, utf8Size(m.text));
        return *it;
    }
    default:
        return {};
    }
}

} // namespace mirelto
