#pragma once

class QWidget;

namespace mirelto::Decorative {

// Keeps a purely decorative widget out of the accessibility tree: assistive
// technologies see it as invisible and skip it.
void hideFromAccessibility(QWidget* widget);

bool hidden(const QWidget* widget);

} // namespace mirelto::Decorative
