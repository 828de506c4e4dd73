#pragma once

#include <QString>

#include <functional>

class QBoxLayout;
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
// A code editor showing `text`, added to `layout` with `stretch` and followed
// by the note when the text is too large to edit; `edited` gets every edit.
CodeEditor* addEditor(QBoxLayout* layout, QWidget* parent, const QString& text, int minimumHeight, int stretch,
                      std::function<void(const QString&)> edited);

} // namespace HeldText

} // namespace mirelto
