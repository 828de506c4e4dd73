#pragma once

#include "ui/StyledText.h"

#include <QSet>
#include <QString>

namespace mirelto::CodeHighlight {

// Words coloured as keywords anywhere on a line.
const QSet<QString>& keywords();
// Command words coloured bold when they open a line.
const QSet<QString>& shell();

// One short line of code (a setup command, an import, a line of generated
// code) coloured in a single pass: strings, numbers, words by class, and
// single other characters. Never fails.
StyledText attributed(const QString& text, double size);

} // namespace mirelto::CodeHighlight
