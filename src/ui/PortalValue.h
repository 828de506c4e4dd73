#pragma once

#include <QVariant>

#include <QString>

namespace mirelto::PortalValue {

// Where the desktop's settings portal answers.
inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

// The value inside the variants the desktop settings portal wraps its
// answers in, sometimes twice; invalid when it cannot be unwrapped.
QVariant unwrap(QVariant value);

} // namespace mirelto::PortalValue
