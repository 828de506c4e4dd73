#pragma once

class QString;
class QWidget;

namespace mirelto {

class ThemedLabel;

// The wrapping caption over a field of the request and rule sheets: the
// system font at 11 points in the secondary colour.
ThemedLabel* sheetCaption(const QString& text, QWidget* parent);

} // namespace mirelto
