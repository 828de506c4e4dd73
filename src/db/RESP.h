#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

// One Redis (RESP2) reply.
struct RESPValue {
    enum class Kind : quint8 { simple, error, integer, bulk, array };

    Kind kind = Kind::bulk;
    // simple and error: the line without its type byte.
    QString line;
    qint64 integer = 0;
    // bulk: absent for the nil bulk string.
    std::optional<QByteArray> bytes;
    // array: absent for the nil array.
    std::optional<std::vector<RESPValue>> elements;

    static RESPValue simple(QString line);
    static RESPValue error(QString line);
    static RESPValue number(qint64 value);
    static RESPValue bulk(std::optional<QByteArray> bytes);
    static RESPValue array(std::optional<std::vector<RESPValue>> elements);

    bool isError() const { return kind == Kind::error; }
    // The plain cell text of a scalar; absent for nil and arrays.
    std::optional<QString> text() const;
    // The reply as redis-cli shows it.
    QString display() const;

    friend bool operator==(const RESPValue&, const RESPValue&) = default;
};

// Reads replies from the front of a buffer that only grows at its end
// between calls, resuming where the last call stopped, so that a reply
// arriving over many receives is read once overall.
class RESPReader {
public:
    enum class Outcome { value, incomplete, malformed };

    // Nesting past this is refused: values are destroyed and shown
    // recursively, and real replies nest a few levels at most.
    static constexpr int maxDepth = 512;
    // A header line this long without its CRLF is not RESP: no length,
    // count or status line of a real server comes near it.
    static constexpr qsizetype maxLine = 64 * 1024;
    // The server's own limit for one string (proto-max-bulk-len).
    static constexpr qint64 maxBulk = qint64(512) << 20;

    struct Result {
        Outcome outcome = Outcome::incomplete;
        RESPValue value;
        // Just past the reply in the buffer.
        qsizetype next = 0;
    };

    // The next reply at `start` of the buffer. After `incomplete`, call again
    // with the same buffer grown; after a value or `malformed` the reader
    // starts afresh.
    Result read(QByteArrayView buffer, qsizetype start = 0);
    void reset();

private:
    struct Frame {
        qint64 remaining = 0;
        std::vector<RESPValue> items;
    };

    std::vector<Frame> stack_;
    qsizetype start_ = -1;
    // Where the next element begins, and where to go on looking for its CRLF.
    qsizetype at_ = 0;
    qsizetype scanned_ = 0;
};

namespace RESP {

// One whole reply at `at`, or absent when the buffer holds only part of one
// or something that is not RESP.
struct Parsed {
    RESPValue value;
    qsizetype next = 0;
};
std::optional<Parsed> parse(QByteArrayView buffer, qsizetype at = 0);

// A command as an array of bulk strings, each argument sent unchanged.
QByteArray encode(const QStringList& arguments);
QByteArray encode(const QList<QByteArray>& arguments);
// The same, appended to `out`.
void encodeInto(QByteArray& out, const QList<QByteArray>& arguments);

// The arguments of one typed line: spaces and tabs separate, single and
// double quotes group, backslash escapes inside double quotes.
QStringList split(const QString& line);

} // namespace RESP

} // namespace mirelto
