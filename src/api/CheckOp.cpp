/*
 * Gives each comparison its label, symbols as they are and words through L10n; a number outside
 * the enum gives an empty string.
 */
#include "api/CheckOp.h"

#include "localisation/L10n.h"

namespace mirelto {

QString checkOpLabel(CheckOp op)
{
    switch (op) {
    case CheckOp::equals:
        return QStringLiteral("=");
    case CheckOp::notEquals:
        return QStringLiteral("\u2260");
    case CheckOp::contains:
        return L10n::tr("contains", "содержит");
    case CheckOp::exists:
        return L10n::tr("exists", "существует");
    }
    return {};
}

} // namespace mirelto
