#pragma once

#include "share/ShareItem.h"

#include <QSet>
#include <QString>

#include <vector>

namespace mirelto {

// One value that looks like a credential. `id` is also what `keep` holds.
struct ScrubFinding {
    QString id;
    QString place;
    QString what;

    bool operator==(const ScrubFinding&) const = default;
};

// Looks through an item for values that look like credentials and blanks
// them in a copy, except those whose finding the user chose to keep.
// Variable references ("{{name}}") are never secrets. Pure; thread-safe.
namespace SecretScrubber {

struct Result {
    ShareItem item;
    // In discovery order, one per id. The same whatever `keep` holds.
    std::vector<ScrubFinding> findings;
};

Result scrub(const ShareItem& item, const QSet<QString>& keep = {});

// Whether a value on its own looks like a credential.
bool looksSecret(const QString& value);
// Whether a value is a single variable reference.
bool isReference(const QString& value);
// Whether a key names a credential: a known header name, or containing a
// word of a credential.
bool isSecretName(const QString& key);

} // namespace SecretScrubber

} // namespace mirelto
