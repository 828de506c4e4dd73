#pragma once

#include <QVariant>

namespace mirelto::PortalValue {

// The value inside the variants the desktop settings portal wraps its
// answers in, sometimes twice; invalid when it cannot be unwrapped.
QVariant unwrap(QVariant value);

} // namespace mirelto::PortalValue
