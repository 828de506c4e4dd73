#pragma once

#include "json/JSONValue.h"
#include "link/LinkMessage.h"

#include <QByteArrayView>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace mirelto {

class JSONTapeValue;

// A message object as the link decoded it, for the length of one call: its
// JSON text (for an encrypted message the text inside), and its reading,
// either in place on the thread's tape or, where the tape could not take it,
// as a tree. Exactly one of `tape` and `tree` is set.
struct DecodedMessage {
    QByteArrayView text;
    const JSONTapeValue* tape = nullptr;
    const JSONValue* tree = nullptr;
    // The message as a tree.
    JSONValue toTree() const;
};

// What the owner of the link reads out of a message on the link thread,
// before the message reaches the main thread (see DebugServer::digest).
class LinkDigest {
public:
    virtual ~LinkDigest() = default;
    // Whether the owner needs the message's tree: made on the link thread
    // then; otherwise only the text travels on.
    bool needsTree = true;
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
    LinkMessage message;
    // The listener's text of a status.
    QString text;
    // What this event holds of the in-flight byte budget until it is taken.
    qint64 bytes = 0;
    std::unique_ptr<LinkDigest> digest;
};

// The events of one turn of the link thread, in the order they happened.
using LinkBatch = std::vector<LinkEvent>;

} // namespace mirelto
