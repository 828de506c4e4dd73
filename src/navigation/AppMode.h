#pragma once

#include <QString>

#include <array>
#include <optional>

namespace mirelto {

// The mode of the main window; the store serves the devices of one mode at a time.
enum class AppMode { frontend, backend, web };

namespace AppModes {

inline constexpr std::array<AppMode, 3> allCases{AppMode::frontend, AppMode::backend, AppMode::web};

inline QString rawValue(AppMode mode)
{
    switch (mode) {
    case AppMode::frontend:
        return QStringLiteral("frontend");
    case AppMode::backend:
        return QStringLiteral("backend");
    case AppMode::web:
        return QStringLiteral("web");
    }
    return QStringLiteral("frontend");
}

inline std::optional<AppMode> fromRawValue(const QString& raw)
{
    for (AppMode mode : allCases) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

// The mode's display title in the interface language.
QString title(AppMode mode);

} // namespace AppModes

} // namespace mirelto
