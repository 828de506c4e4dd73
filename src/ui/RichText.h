#pragma once

#include "ui/StyledText.h"

#include <QColor>
#include <QString>

namespace mirelto::RichText {

// One paragraph of help text: `code` spans (key chips when they begin with a
// modifier-key glyph) and **bold** text; everything else plain in `color`.
// Unbalanced markers style the rest of the text; nothing fails.
StyledText attributed(const QString& source, double size, const QColor& color);

} // namespace mirelto::RichText
