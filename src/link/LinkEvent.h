#pragma once

#include "store/JSONValue.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace mirelto {

// What the owner of the link reads out of a message on the link thread,
// before the message reaches the main thread (see DebugServer::digest).
class LinkDigest {
public:
    virtual ~LinkDigest() = default;
};

// One thing that happened on the link, as it reaches the main thread.
struct LinkEvent {
    enum class Type : quint8 { Open, Message, Close, HandshakeFailed, Status };

    Type type = Type::Message;
    // Message: came through the encrypted channel. HandshakeFailed: the
    // request was broken. Status: listening.
    bool flag = false;
    // Null for a status.
    QUuid connection;
    JSONValue message;
    // The listener's text of a status.
    QString text;
    // What this event holds of the in-flight byte budget until it is taken.
    qint64 bytes = 0;
    std::unique_ptr<LinkDigest> digest;
};

// The events of one turn of the link thread, in the order they happened.
using LinkBatch = std::vector<LinkEvent>;

} // namespace mirelto
