#pragma once

#include <QString>

namespace mirelto {

// What a person compares to tell one device from another: SHA-256 of the
// device's two public keys' bytes (standard Base64 texts; one that is not
// adds no bytes), the first 16 bytes as 8 groups of 4 hex digits.
QString keyFingerprint(const QString& encKey, const QString& signKey);

} // namespace mirelto
