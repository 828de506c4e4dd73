/*
 * Peels D-Bus variant layers off a portal answer, at most four of them, whether Qt hands a layer
 * over as a finished variant or as an argument still to be read.
 */
#include "ui/PortalValue.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace mirelto::PortalValue {

QVariant unwrap(QVariant v)
{
    for (int depth = 0; depth < 4; ++depth) {
        if (v.metaType() == QMetaType::fromType<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
            continue;
        }
        if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto arg = v.value<QDBusArgument>();
            if (arg.currentType() == QDBusArgument::VariantType) {
                v = qdbus_cast<QDBusVariant>(arg).variant();
                continue;
            }
            // An unread argument holding anything but a variant ends as invalid.
            return {};
        }
        break;
    }
    return v;
}

} // namespace mirelto::PortalValue
