/*
 * Builds a word-wrapping label owned by the given parent, with its font supplied by a callback,
 * not a fixed value.
 */
#include "network/views/SheetCaption.h"

#include "ui/Theme.h"
#include "ui/views/ThemedLabel.h"

namespace mirelto {

ThemedLabel* sheetCaption(const QString& text, QWidget* parent)
{
    auto* label = new ThemedLabel(text, ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace mirelto
