#include "ui/views/CodeTextView.h"

#include "localisation/L10n.h"
#include "ui/Theme.h"
#include "ui/views/CodeTextController.h"
#include "ui/views/GlassPaint.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>

#include <algorithm>

namespace mirelto {

CodeTextView::CodeTextView(double fontSize, CodeTextController* controller, QWidget* parent)
    : QPlainTextEdit(parent), fontSize_(fontSize)
{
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
    blink_.setInterval(std::max(100, QGuiApplication::styleHints()->cursorFlashTime() / 2));
    connect(&blink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        updateCaret();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeTextView::restartBlink);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString now = toPlainText();
        if (now != known_) {
            known_ = now;
            Q_EMIT textEdited(now);
        }
    });
    setController(controller);
    verticalScrollBar()->setStyleSheet(GlassPaint::thinScrollBarStyle());
}

QFont CodeTextView::codeFont(double size)
{
    return Theme::monoFont(size, QFont::Normal);
}

void CodeTextView::setController(CodeTextController* controller)
{
    if (controller)
        controller->setTextView(this);
}

void CodeTextView::setText(const QString& text)
{
    if (toPlainText() == text) {
        known_ = text;
        return;
    }
    const int location = textCursor().selectionStart();
    known_ = text;
    setPlainText(text);
    QTextCursor c(document());
    c.setPosition(std::min(location, document()->characterCount() - 1));
    setTextCursor(c);
}

QColor CodeTextView::caretColor() const
{
    return Theme::accent();
}

QRect CodeTextView::caretRect() const
{
    const QRect r = cursorRect();
    return QRect(r.left(), r.top(), 2, r.height());
}

void CodeTextView::updateCaret()
{
    viewport()->update(lastCaret_.adjusted(-2, -2, 2, 2));
    lastCaret_ = caretRect();
    viewport()->update(lastCaret_.adjusted(-2, -2, 2, 2));
}

void CodeTextView::restartBlink()
{
    if (!hasFocus() || isReadOnly()) {
        caretOn_ = false;
        blink_.stop();
    } else {
        caretOn_ = true;
        blink_.start();
    }
    updateCaret();
}

void CodeTextView::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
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
