/*
 * Inserts text into a code field it does not own, through a guarded pointer that turns null when
 * the field is destroyed.
 */
#include "ui/views/CodeTextController.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace mirelto {

CodeTextController::CodeTextController(QObject* parent) : QObject(parent) {}

bool CodeTextController::insert(const QString& text)
{
    QPlainTextEdit* view = textView_;
    if (!view)
        return false;
    if (view->window() && view->window()->isVisible())
        view->setFocus(Qt::OtherFocusReason);
    // This is a copy of the field's cursor, so it must be set back for the caret to end up after
    // the inserted text.
    QTextCursor cursor = view->textCursor();
    cursor.insertText(text);
    view->setTextCursor(cursor);
    return true;
}

} // namespace mirelto
