#pragma once

#include "utilities/models/ModelGenerator.h"

#include <QString>

namespace mirelto {

// What the models sheet derives from its stored settings and its root name.
namespace ModelsChoice {

inline const QString languageKey = QStringLiteral("models.language");
inline const QString styleKey = QStringLiteral("models.style");
inline const QString allOptionalKey = QStringLiteral("models.allOptional");

// An unknown raw value gives Kotlin.
ModelLanguage language(const QString& raw);
// The stored style when it belongs to the language, else the language's first.
ModelStyle style(ModelLanguage language, const QString& styleRaw);
ModelGenerator::Options options(const QString& languageRaw, const QString& styleRaw, const QString& rootName,
                                bool allOptional);
// Root.kt, Root.swift, Root.java, root.ts: the root name as a type name.
QString fileName(ModelLanguage language, const QString& rootName);

QString title(ModelLanguage language);
QString title(ModelStyle style);

} // namespace ModelsChoice

} // namespace mirelto
