#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace mirelto::L10nStrings {

// The JSON text of the translation table of one of the ten table languages
// ("es", "fr", "cs", "tr", "el", "ar", "hi", "zh-Hans", "ja", "ko"; exact);
// none for any other code. Nothing is parsed or cached here.
std::optional<QByteArray> json(const QString& code);

// The ten table languages, in table order.
const QStringList& tableLanguages();

} // namespace mirelto::L10nStrings
