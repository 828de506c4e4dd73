#pragma once

#include "platform/HTTPEngine.h"

#include <QString>

namespace mirelto::HTTPEngineTexts {

// The HTTP engine's texts in a language ("en", "ru", or a table language).
HTTPTexts in(const QString& lang);

// Hands the engine its texts in the interface language; every process that
// sends requests calls it once at start.
void install();

} // namespace mirelto::HTTPEngineTexts
