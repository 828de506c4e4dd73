#pragma once

#include "json/JSONValue.h"

#include <QString>
#include <QUuid>

namespace mirelto {

// One message of a registered connection, kept exactly as it arrived so that
// a saved session can be replayed through the normal intake. Kept as text:
// a tree takes several times the memory, and only saving reads it again.
struct JournalEntry {
    // The connection's UUID in canonical upper-case text.
    QString conn;
    // The device registered for that connection when the message arrived.
    QUuid device;
    // Receipt time in milliseconds since 1970, with fraction.
    double at = 0;
    // The message's JSON text as the app sent it (for an encrypted
    // message the text inside), shared with whoever else holds it.
    QByteArray text;

    // The message as a tree, read anew from the text.
    JSONValue message() const
    {
        JSONParseResult parsed = JSONValue::parseUtf8(text);
        return parsed.value ? std::move(*parsed.value) : JSONValue();
    }
};

} // namespace mirelto
