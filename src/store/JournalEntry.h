#pragma once

#include "store/JSONValue.h"

#include <QString>
#include <QUuid>

namespace mirelto {

// One message of a registered connection, kept exactly as it arrived so that
// a saved session can be replayed through the normal intake.
struct JournalEntry {
    // The connection's UUID in canonical upper-case text.
    QString conn;
    // The device registered for that connection when the message arrived.
    QUuid device;
    // Receipt time in milliseconds since 1970, with fraction.
    double at = 0;
    JSONValue message;
    // What the message took on the wire; counts toward the journal's byte budget.
    qint64 bytes = 0;
};

} // namespace mirelto
