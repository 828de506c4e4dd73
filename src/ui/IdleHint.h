#pragma once

#include <QString>

namespace mirelto {

// One idle tip that a view offers while it is shown: a stable id (so a tip
// seen once is not shown again) and its text in the interface language.
struct IdleHint {
    QString id;
    QString text;

    friend bool operator==(const IdleHint&, const IdleHint&) = default;
};

} // namespace mirelto
