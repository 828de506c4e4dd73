#pragma once

#include "platform/HttpEngine.h"

#include <QString>

namespace mirelto::HttpEngineTexts {

// The HTTP engine's texts in a language ("en", "ru", or a table language).
HttpTexts in(const QString& lang);

// Hands the engine its texts in the interface language; every process that
// sends requests calls it once at start.
void install();

} // namespace mirelto::HttpEngineTexts
