#pragma once

#include "json/JSONValue.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace mirelto::test {

// The share layouts implemented a second time, in Python over the
// cryptography package (tests/support/share_peer.py). Each call runs the
// script once over a batch of operations; bytes travel as standard Base64.
class SharePeer {
public:
    // One result object per operation, in order; an operation that failed
    // holds "error". Fails the current test (and gives none) when the script
    // does not run.
    static std::vector<JSONValue> run(const std::vector<JSONValue>& ops);
    static JSONValue one(const JSONValue& op);

    // A share as the service hands it out when another user's device made
    // it: sealed and signed by the peer as ann@example.com ("Ann", device
    // "Ann's laptop"), its key wrapped for each device encryption key of
    // `wrapTo` (none: a link share, opened with `key`).
    struct Made {
        QByteArray key;
        JSONValue share;
    };
    static Made share(const QByteArray& payload, const QString& kind, const std::vector<QString>& wrapTo);

    static QString b64(const QByteArray& bytes);
    static QByteArray bytes(const JSONValue& result, QStringView key);
};

} // namespace mirelto::test
