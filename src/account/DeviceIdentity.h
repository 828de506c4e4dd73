#pragma once

#include "platform/Crypto.h"

#include <QString>

#include <atomic>
#include <mutex>

namespace mirelto {

// The desktop's identity towards apps on the debug link: the signing key and
// the connection certificate that the encrypted channel presents.
//
// For now the key is made afresh for each process and the certificate comes
// from nowhere: fetch() only notes that one is wanted, and tests write
// `stored` themselves.
class DeviceIdentity {
public:
    static DeviceIdentity& shared();

    // Guards `stored`; hold it only for a read or a write of it.
    std::mutex lock;
    // The connection certificate text; empty until one has been fetched.
    QString stored;
    // The identity's Ed25519 signing key, present from creation on.
    const Crypto::Ed25519PrivateKey key;

    // Asks for a connection certificate in the background unless that is
    // already under way.
    void fetch();
    // Whether a certificate has been asked for.
    bool certificateWanted() const { return wanted_.load(); }

    DeviceIdentity(const DeviceIdentity&) = delete;
    DeviceIdentity& operator=(const DeviceIdentity&) = delete;

private:
    DeviceIdentity();
    std::atomic<bool> wanted_{false};
};

} // namespace mirelto
