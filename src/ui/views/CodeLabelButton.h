#pragma once

namespace mirelto {

class StyledButton;

// Draws a styled button's label in the monospaced font at `size` points, in
// place of its look's font: a label that is code, such as an expression.
void setCodeLabel(StyledButton* button, double size);

} // namespace mirelto
