#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

struct SSEEvent {
    // "message" when the stream named none.
    QString event;
    // The data lines joined with LF.
    QString data;
    // The last event id known when the event was completed.
    QString id;
    std::optional<qint64> retry;

    friend bool operator==(const SSEEvent&, const SSEEvent&) = default;
};

// A text/event-stream reader: bytes in, completed events out. Lines end in
// CR LF, LF or CR; a CR that is the last byte received holds its line back
// until the next byte shows whether an LF follows. A byte-order mark is not
// removed; an "id" is taken as soon as its line is read; "retry" travels with
// the event and accepts a sign.
class SSEParser {
public:
    // An unfinished line, and one event's data, stop at this many bytes: the
    // event is dropped and the stream is read again from its next blank line.
    static constexpr qsizetype defaultLimit = qsizetype(16) << 20;

    explicit SSEParser(qsizetype limit = defaultLimit) : limit_(limit) { }

    // Takes one chunk (any split, even inside a character); gives the events
    // it completed, in stream order.
    std::vector<SSEEvent> feed(QByteArrayView chunk);

    // Events dropped for their size since the last call.
    int takeDropped();
    // The same drops, each as the number of events the feed that dropped it
    // had given before it, so a reader can report them in stream order.
    std::vector<qsizetype> takeDropPositions();

    const QString& lastEventID() const { return lastEventID_; }
    void setLastEventID(const QString& id) { lastEventID_ = id; }
    // Bytes held for an unfinished line.
    qsizetype buffered() const { return buffer_.size() - start_; }
    qsizetype limit() const { return limit_; }

private:
    // The event the line completes, if any.
    std::optional<SSEEvent> process(QByteArrayView line);
    void reset();
    // Drops the event being read and skips to the next blank line.
    void overflow();

    qsizetype limit_;
    QByteArray buffer_;
    // Consumed bytes at the front of buffer_, and where the search for the
    // next terminator resumes, so a long line in small chunks is read once.
    qsizetype start_ = 0;
    qsizetype scan_ = 0;
    QString currentEvent_;
    // The last "event" value read, as bytes and decoded.
    QByteArray eventBytes_;
    QString eventName_;
    std::optional<qint64> currentRetry_;
    QStringList dataLines_;
    qsizetype dataBytes_ = 0;
    bool hasData_ = false;
    QString lastEventID_;
    // Inside an event that was dropped: lines are skipped until a blank one.
    bool skipping_ = false;
    // Inside an overlong line: bytes are skipped until its terminator.
    bool skippingLine_ = false;
    // The last byte taken was a CR that ended a line: a leading LF belongs to it.
    bool afterCR_ = false;
    int dropped_ = 0;
    std::vector<qsizetype> dropsAt_;
    // Events the running feed has given so far.
    qsizetype fed_ = 0;
};

} // namespace mirelto
