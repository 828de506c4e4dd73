#pragma once

#include "api/ApiRecords.h"
#include "api/RawEnum.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace mirelto {

class JSONValue;

// The realtime tool's files in its backend folder. Every key is required
// when reading; one bad entry fails its whole file.
namespace RealtimeFiles {
inline const QString folder = QStringLiteral("Realtime");
inline const QString state = QStringLiteral("state.json");
inline const QString snippets = QStringLiteral("snippets.json");
} // namespace RealtimeFiles

enum class RealtimeProtocol { ws, sse };
template <>
struct RawValues<RealtimeProtocol> {
    static constexpr std::array names = {"ws", "sse"};
};

enum class RealtimeDirection { incoming, outgoing, system };
template <>
struct RawValues<RealtimeDirection> {
    static constexpr std::array names = {"incoming", "outgoing", "system"};
};

// One entry of the realtime log.
struct RealtimeMessage {
    QUuid id;
    RealtimeDirection direction = RealtimeDirection::system;
    // When the entry was made, in milliseconds since 1970 UTC.
    qint64 time = 0;
    // The frame text, the event's data or the system text.
    QString text;
    // The type and id of a server-sent event; empty otherwise.
    QString event;
    QString eventID;
    // Only for a binary WebSocket message.
    bool binary = false;

    // The memory the entry holds, for the log's byte budget.
    qint64 bytes() const { return qint64(text.size() + event.size() + eventID.size()) * 2 + qint64(sizeof *this); }
    friend bool operator==(const RealtimeMessage&, const RealtimeMessage&) = default;
};

struct RealtimeSnippet {
    QString id = newRecordId();
    QString name;
    QString text;

    JSONValue toJSON() const;
    static std::optional<RealtimeSnippet> fromJSON(const JSONValue& value);
    static std::optional<std::vector<RealtimeSnippet>> listFromJSON(const JSONValue& value);
    friend bool operator==(const RealtimeSnippet&, const RealtimeSnippet&) = default;
};

// The connection form kept between runs.
struct RealtimeState {
    QString url;
    // Header rows, read leniently like every ApiPair.
    std::vector<ApiPair> headers;
    RealtimeProtocol proto = RealtimeProtocol::ws;
    bool autoReconnect = false;
    QString draft;

    JSONValue toJSON() const;
    static std::optional<RealtimeState> fromJSON(const JSONValue& value);
    friend bool operator==(const RealtimeState&, const RealtimeState&) = default;
};

} // namespace mirelto
