#include "account/DeviceIdentity.h"

#include <QtGlobal>

namespace mirelto {

namespace {

Crypto::Ed25519PrivateKey newSigningKey()
{
    auto key = Crypto::Ed25519PrivateKey::generate();
    // Only a broken random generator gets here, and nothing secure can work then.
    if (!key)
        qFatal("mirelto: cannot create the device signing key");
    return *key;
}

} // namespace

DeviceIdentity::DeviceIdentity() : key(newSigningKey()) {}

DeviceIdentity& DeviceIdentity::shared()
{
    static DeviceIdentity identity;
    return identity;
}

void DeviceIdentity::fetch()
{
    wanted_.store(true);
}

} // namespace mirelto
