#pragma once

#include <QString>

namespace mirelto::Capitals {

// `text` in capitals as captions show it in `lang`: Greek capitals carry no
// accent marks, every other table language keeps its accents.
QString of(const QString& text, const QString& lang);
// The same in the interface language.
QString of(const QString& text);

} // namespace mirelto::Capitals
