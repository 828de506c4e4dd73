/*
 * Picks the title shown for a window mode in the interface language; "Web" reads alike in both
 * languages, so it is returned untranslated.
 */
#include "navigation/AppMode.h"

#include "localisation/FeatureStrings.h"

namespace mirelto::AppModes {

QString title(AppMode mode)
{
    switch (mode) {
    case AppMode::frontend:
        return BL::t("Frontend", "Фронтенд");
    case AppMode::backend:
        return BL::t("Backend", "Бэкенд");
    case AppMode::web:
        return QStringLiteral("Web");
    }
    return {};
}

} // namespace mirelto::AppModes
