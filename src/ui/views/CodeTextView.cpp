/*
 * Edits plain code while keeping three records in step: the document on screen, `known_`, the text
 * last set or reported, and `held_`, a text too large to lay out, of which the document has just a
 * preview. The owner's text enters through `setText` and `show`; a document change that differs
 * from `known_` leaves as `textEdited`. Pastes and clearing keys on a held text go through
 * `edited`, which shows the new text and reports it itself. The caret is painted here, blinking on
 * a timer that restarts on focus and cursor changes.
 */
#include "ui/views/CodeTextView.h"

#include "localisation/L10n.h"
#include "ui/LargeText.h"
#include "ui/Theme.h"
#include "ui/views/CodeTextController.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ReturnKey.h"
#include "ui/views/ThemeFollow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>

#include <algorithm>

namespace mirelto {

CodeTextView::CodeTextView(double fontSize, CodeTextController* controller, QWidget* parent)
    : QPlainTextEdit(parent), fontSize_(fontSize)
{
    // Code reads left to right also inside a right-to-left interface.
    setLayoutDirection(Qt::LeftToRight);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(L10n::tr("Code editor", "Редактор кода"));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFont(codeFont(fontSize_));
    QPalette pal = palette();
    // Transparent, so that the plate painted by the surrounding widget shows through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::text());
    pal.setColor(QPalette::PlaceholderText, [] {
        QColor c = Theme::secondaryText();
        c.setAlphaF(0.7f);
        return c;
    }());
    pal.setColor(QPalette::Highlight, [] {
        QColor c = Theme::accent();
        c.setAlphaF(0.35f);
        return c;
    }());
    pal.setColor(QPalette::HighlightedText, Theme::text());
    setPalette(pal);
    // The first character sits 11 points in and 8 down.
    document()->setDocumentMargin(0);
    setViewportMargins(11, 8, 11, 8);
    // The platform caret is replaced by one drawn in the accent.
    setCursorWidth(0);
    // The flash time covers a full on and off cycle, and each tick flips the caret once, so the
    // interval is half of it: 1000 ms gives 500.
    blink_.setInterval(std::max(100, QGuiApplication::styleHints()->cursorFlashTime() / 2));
    connect(&blink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        updateCaret();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeTextView::restartBlink);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // The document now has only the preview, which must not be reported as the text.
        if (held_)
            return;
        const QString now = toPlainText();
        // `show` records its text before changing the document, so text set by the owner compares
        // equal here and is not sent back as an edit.
        if (now != known_) {
            known_ = now;
            Q_EMIT textEdited(now);
        }
    });
    setController(controller);
    ThemeFollow::styleSheet(verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
}

QFont CodeTextView::codeFont(double size)
{
    return Theme::monoFont(size, QFont::Normal);
}

void CodeTextView::setController(CodeTextController* controller)
{
    // Null leaves the field as it is and does not detach an earlier controller.
    if (controller)
        controller->setTextView(this);
}

void CodeTextView::setText(const QString& value)
{
    // The cheap test comes first: a string sharing its buffer with `known_` is the same text, with
    // no need to build and compare the document's.
    if (value.isSharedWith(known_) || text() == value) {
        // Takes over the caller's buffer, so that the next call with the same string passes the
        // cheap test.
        known_ = value;
        return;
    }
    const int location = textCursor().selectionStart();
    show(value);
    QTextCursor c(document());
    // The character count includes the final paragraph separator, so the last valid position is
    // one less. For "abc" the count is 4, and an old caret at 10 lands on 3.
    c.setPosition(std::min(location, document()->characterCount() - 1));
    setTextCursor(c);
}

void CodeTextView::show(const QString& text)
{
    known_ = text;
    if (holdsLarge_ && !LargeText::editable(text)) {
        // Set before the preview goes in, so that it is not taken for an edit.
        held_ = text;
        setPlainText(LargeText::preview(text));
        setReadOnly(true);
        setToolTip(L10n::tr(L10nText::of("{1} characters, too large to edit here: paste to replace, Delete to clear",
                                         text.size()),
                            L10nText::of("{1} символов, слишком много для правки здесь: вставка заменяет, Delete очищает",
                                         text.size())));
        return;
    }
    const bool wasHeld = held_.has_value();
    // Has to be cleared before the document changes, or the change handler would still ignore it
    // and `text` would return the old held text.
    held_.reset();
    if (wasHeld) {
        setReadOnly(false);
        setToolTip(QString());
    }
    setPlainText(text);
}

void CodeTextView::edited(const QString& text)
{
    // Replaces the whole document, which also drops its undo history; `known_` is set on the way,
    // so the report comes from the line below.
    show(text);
    moveCursor(QTextCursor::End);
    Q_EMIT textEdited(text);
}

void CodeTextView::insertFromMimeData(const QMimeData* source)
{
    if (!holdsLarge_ || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString pasted = source->text();
    // The document is only a preview, so its selection says nothing about the held text and the
    // paste replaces all of it.
    if (held_) {
        edited(pasted);
        return;
    }
    const QTextCursor c = textCursor();
    // Positions of a plain document are indexes into its text. A paste over
    // all of it (or into an empty field) is the new text as it is, uncopied.
    const int length = document()->characterCount() - 1;
    QString result = pasted;
    if (c.selectionStart() > 0 || c.selectionEnd() < length) {
        const QString current = toPlainText();
        // With "abcdef", a selection from 2 to 4 and "X" pasted, this gives "abXef".
        result = current.first(c.selectionStart()) + pasted + current.sliced(c.selectionEnd());
    }
    // Judged on the result, since a small paste can push the whole text over the limit. A result
    // that fits takes the normal path and stays an undoable edit.
    if (LargeText::editable(result))
        QPlainTextEdit::insertFromMimeData(source);
    else
        edited(result);
}

// The preview of a held text is only a glimpse of it: any copy of it, from
// the context menu or a drag, carries the whole text.
QMimeData* CodeTextView::createMimeDataFromSelection() const
{
    if (!held_)
        return QPlainTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData;
    data->setText(*held_);
    return data;
}

void CodeTextView::keyPressEvent(QKeyEvent* event)
{
    // Tab indents here (unless the field lets it move the focus); Ctrl+Tab
    // and Ctrl+Shift+Tab always move it.
    if (bool forward = true; isFocusTab(event, forward)) {
        // Calls the `QWidget` version by name, because the text edit's own override refuses to
        // move the focus while Tab is set to indent.
        QWidget::focusNextPrevChild(forward);
        return;
    }
    if (!held_) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // A held field is read-only, so the base class would not cut, paste or delete; these keys are
    // handled here and act on the whole text.
    if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
        QGuiApplication::clipboard()->setText(*held_);
        if (event == QKeySequence::Cut)
            edited(QString());
    } else if (event == QKeySequence::Paste) {
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(); data && data->hasText())
            edited(data->text());
    } else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        edited(QString());
    } else {
        // Other keys, such as those that move or scroll, act on the read-only preview.
        QPlainTextEdit::keyPressEvent(event);
    }
}

QColor CodeTextView::caretColor() const
{
    return Theme::accent();
}

QRect CodeTextView::caretRect() const
{
    const QRect r = cursorRect();
    // The built-in cursor width is 0, so the drawn caret gets its own width of 2.
    return QRect(r.left(), r.top(), 2, r.height());
}

void CodeTextView::updateCaret()
{
    // Repaints the old place and then the new one; without the first, a moved caret would leave
    // its image behind.
    viewport()->update(lastCaret_.adjusted(-2, -2, 2, 2));
    lastCaret_ = caretRect();
    viewport()->update(lastCaret_.adjusted(-2, -2, 2, 2));
}

void CodeTextView::restartBlink()
{
    // A read-only field, and so one holding a large text, shows no caret.
    if (!hasFocus() || isReadOnly()) {
        caretOn_ = false;
        blink_.stop();
    } else {
        // Starts from the visible phase, so the caret stays in sight while it is being moved or
        // typed with.
        caretOn_ = true;
        blink_.start();
    }
    updateCaret();
}

void CodeTextView::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    // Painted after the text so that it lies on top, and left out while there is a selection.
    if (caretOn_ && textCursor().selectionStart() == textCursor().selectionEnd()) {
        QPainter p(viewport());
        p.fillRect(caretRect(), caretColor());
    }
}

void CodeTextView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    restartBlink();
}

void CodeTextView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    restartBlink();
}

} // namespace mirelto
