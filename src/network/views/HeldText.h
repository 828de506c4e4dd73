#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace mirelto {

class CodeEditor;

// Held and mocked texts can be megabytes on one line, which a text editor
// cannot lay out without stalling the window. These show such a text as a
// read-only preview instead and report that it cannot be edited; the caller
// then keeps the text as it was.
namespace HeldText {

bool show(CodeEditor* editor, const QString& text);
bool show(QLineEdit* field, const QString& text);
// The note shown under a text that is too large to edit.
QWidget* note(QWidget* parent);

} // namespace HeldText

} // namespace mirelto
