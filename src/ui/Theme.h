#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>

namespace mirelto {

class AppearanceSettings;

// Colour and font roles of the active palette. Every role is worked out from
// the appearance settings on each call, so views hold no colours of their own.
namespace Theme {

// The settings the roles read; the shared instance unless a test sets one.
AppearanceSettings& settings();
void setSettingsForTesting(AppearanceSettings* settings);

QColor rgb(std::uint32_t value);

QColor text();
QColor secondaryText();
QColor fg();
QColor accent();
QColor onAccent();
QColor solidWell();
QColor solidSurface();
QColor solidElevated();
QColor jsonKey();
QColor jsonString();
QColor jsonNumber();
QColor jsonBool();

QColor blue();
QColor green();
QColor teal();
QColor orange();
QColor red();
QColor purple();
// The neutral gray for methods without a colour of their own.
QColor gray();

// Whether the effective accent is the default cyan, for which some views use
// brighter fixed cyans.
bool defaultAccent();
// The cyan that stands in for the default accent on dark code and chips.
QColor brightCyan();

QColor method(const QString& method);
QColor status(std::optional<int> code, bool error);
QColor rule(const QString& kind);

// The installed family for a code-font choice; empty for the system's
// monospaced font or when the family is not installed. Cached for the process.
QString fontName(const QString& choice);
// The family that stands for the system's monospaced design: fontconfig's
// "monospace" when that is fixed-pitch, else an installed fixed-pitch family.
// Resolved once per process.
QString systemMonoFamily();
// The code font at size × text scale.
QFont monoFont(double size, QFont::Weight weight = QFont::Normal);
// The interface font at a size (not scaled).
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);

} // namespace Theme

} // namespace mirelto
