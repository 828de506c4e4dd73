/*
 * Edits and draws long plain text by laying out only the rows it needs. lineStarts_ holds where
 * each line begins and rowsBefore_ how many wrapped rows precede it; rows break at a fixed column
 * count, so a position maps to a row by a search and a division. New edits go through replace(),
 * which records an undo step and calls apply() to update the text and both tables; undo() and
 * redo() call apply() directly. The caret is set after the tables are current, because finding its
 * row reads them.
 */
#include "ui/views/LongTextView.h"

#include "localisation/L10n.h"
#include "ui/Theme.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ReturnKey.h"
#include "ui/views/ThemeFollow.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>

namespace mirelto {

namespace {

// Decides word borders for the word keys and for double clicks alike.
bool wordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

LongTextView::LongTextView(double fontSize, QWidget* parent) : QAbstractScrollArea(parent), fontSize_(fontSize)
{
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(L10n::tr("Code editor", "Редактор кода"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ThemeFollow::styleSheet(verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
    setFont(CodeTextView::codeFont(fontSize_));
    setViewportMargins(11, 8, 11, 8);
    // The flash time spans one on and one off phase, so 1000 ms toggles the caret each 500 ms. The
    // floor of 100 keeps a tiny value from firing the timer without pause.
    blink_.setInterval(std::max(100, QGuiApplication::styleHints()->cursorFlashTime() / 2));
    connect(&blink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        viewport()->update(caretRect().adjusted(-2, -2, 2, 2));
    });
}

QColor LongTextView::caretColor() const
{
    return Theme::accent();
}

// Replaces the whole text without emitting textEdited. The undo and redo steps go because their
// positions refer to the old text. The caret keeps its offset as far as the new text reaches: 50
// becomes 20 in a text of 20 characters.
void LongTextView::setText(const QString& text)
{
    if (text_ == text)
        return;
    const int location = std::min<int>(caret_, int(text.size()));
    text_ = text;
    undo_.clear();
    redo_.clear();
    typing_ = false;
    // The line index comes first, since layoutRows() counts rows from it.
    indexLines();
    layoutRows();
    caret_ = anchor_ = location;
    goalColumn_ = -1;
    viewport()->update();
}

QString LongTextView::selectedText() const
{
    return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

void LongTextView::selectAll()
{
    // Bypasses moveTo(), so the view stays where it is instead of scrolling to the caret at the
    // end.
    anchor_ = 0;
    caret_ = int(text_.size());
    typing_ = false;
    viewport()->update();
}

void LongTextView::setPosition(int position, bool keepAnchor)
{
    // moveTo() does not check its position, so it is clamped here.
    moveTo(std::clamp(position, 0, int(text_.size())), keepAnchor);
}

void LongTextView::insert(const QString& text)
{
    // Not marked as typing, so each insertion is an undo step of its own.
    replace(selectionStart(), selectionEnd(), text, false);
}

void LongTextView::copy() const
{
    if (caret_ != anchor_)
        QGuiApplication::clipboard()->setText(selectedText());
}

void LongTextView::cut()
{
    if (caret_ == anchor_)
        return;
    copy();
    insert(QString());
}

void LongTextView::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    if (!pasted.isEmpty())
        insert(pasted);
}

void LongTextView::undo()
{
    if (undo_.empty())
        return;
    Edit e = std::move(undo_.back());
    undo_.pop_back();
    // Swaps the two texts of the step: if "ab" at 5 was replaced with "xyz", three characters at 5
    // come out and "ab" goes back. The selection from before the edit is then restored.
    apply(e.position, int(e.inserted.size()), e.removed);
    anchor_ = e.anchorBefore;
    caret_ = e.caretBefore;
    redo_.push_back(std::move(e));
    // Ends the typing run, so the next character typed does not join an older step.
    typing_ = false;
    ensureCaretShown();
    Q_EMIT textEdited(text_);
}

void LongTextView::redo()
{
    if (redo_.empty())
        return;
    Edit e = std::move(redo_.back());
    redo_.pop_back();
    apply(e.position, int(e.removed.size()), e.inserted);
    // The caret lands behind the inserted text, where replace() had left it.
    caret_ = anchor_ = e.position + int(e.inserted.size());
    undo_.push_back(std::move(e));
    typing_ = false;
    ensureCaretShown();
    Q_EMIT textEdited(text_);
}

// The single way in for new edits; expects from <= to within the text. An empty replacement of
// nothing returns early, so Backspace at the start adds no undo step and emits nothing.
void LongTextView::replace(int from, int to, const QString& with, bool typing)
{
    if (from == to && with.isEmpty())
        return;
    // Typing one run of characters is one undo step.
    if (typing && typing_ && from == to && !undo_.empty()
        && undo_.back().position + undo_.back().inserted.size() == from) {
        // An "a" typed at 10 makes a step at 10 of length 1; a "b" typed at 11 meets its end and
        // turns it into "ab". The step keeps the caret from before the run.
        undo_.back().inserted += with;
    } else {
        // Stored before apply(), while the removed text and the old selection still exist.
        undo_.push_back({from, text_.mid(from, to - from), with, anchor_, caret_});
    }
    // The undone steps hold positions in a text that no longer exists after this edit.
    redo_.clear();
    typing_ = typing;
    apply(from, to - from, with);
    caret_ = anchor_ = from + int(with.size());
    goalColumn_ = -1;
    ensureCaretShown();
    Q_EMIT textEdited(text_);
}

void LongTextView::apply(int position, int removed, const QString& inserted)
{
    text_.replace(position, removed, inserted);
    // Line starts inside the removed part go, later ones shift, and each
    // inserted line break adds one.
    const auto first = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
    // A line start equal to position stays, since the break before it is not removed. In
    // "ab\ncd\nef" the starts are 0, 3, 6; removing 2 characters at 2 drops the 3 and shifts the 6
    // to 4.
    const auto last = std::upper_bound(first, lineStarts_.end(), position + removed);
    const int shift = int(inserted.size()) - removed;
    for (auto it = last; it != lineStarts_.end(); ++it)
        *it += shift;
    std::vector<int> added;
    for (int i = 0; i < inserted.size(); ++i)
        if (inserted.at(i) == u'\n')
            added.push_back(position + i + 1);
    // Shifting is done before this, as erase() invalidates the iterators. The new starts go in
    // where the old ones were, which keeps the list sorted as the searches need.
    const auto at = lineStarts_.erase(first, last);
    lineStarts_.insert(at, added.begin(), added.end());
    layoutRows();
    viewport()->update();
}

void LongTextView::indexLines()
{
    lineStarts_.assign(1, 0);
    const QChar* data = text_.constData();
    const int size = int(text_.size());
    for (int i = 0; i < size; ++i)
        if (data[i] == u'\n')
            lineStarts_.push_back(i + 1);
}

void LongTextView::layoutRows()
{
    const QFontMetricsF metrics(font());
    const double advance = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('0')));
    // Two pixels are held back, as wide as the caret. A viewport of 402 with an advance of 8 gives
    // 50 columns. The minimum of 8 also keeps the later divisions by columns_ valid.
    columns_ = std::max(8, int((viewport()->width() - 2) / advance));
    // A running sum with one entry more than there are lines: lines of 3, 1 and 2 rows give 0, 3,
    // 4, 6, the last being the total.
    rowsBefore_.resize(lineStarts_.size() + 1);
    rowsBefore_[0] = 0;
    for (size_t line = 0; line < lineStarts_.size(); ++line)
        rowsBefore_[line + 1] = rowsBefore_[line] + rowsOf(int(line));
    QScrollBar* bar = verticalScrollBar();
    const int page = std::max(1, viewport()->height() / rowHeight());
    // The scroll bar counts rows, not pixels. With 100 rows and a page of 30 it ends at 70, where
    // the last page is full.
    bar->setRange(0, std::max(0, rowCount() - page));
    bar->setPageStep(page);
    bar->setSingleStep(1);
}

int LongTextView::lineOf(int position) const
{
    return int(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position) - lineStarts_.begin()) - 1;
}

int LongTextView::lineEnd(int line) const
{
    // The end leaves out the line break, which sits one character before the next start.
    return size_t(line + 1) < lineStarts_.size() ? lineStarts_[line + 1] - 1 : int(text_.size());
}

int LongTextView::rowsOf(int line) const
{
    const int length = lineEnd(line) - lineStarts_[line];
    // Rounds up: at 50 columns, 100 characters take 2 rows and 101 take 3. An empty line still
    // takes one.
    return std::max(1, (length + columns_ - 1) / columns_);
}

int LongTextView::rowOf(int position) const
{
    const int line = lineOf(position);
    // The cap matters at the end of a line that fills its last row: at 50 columns, offset 100 of a
    // 100 character line would give row 2, but stays on row 1. Offset 50 counts to row 1, not to
    // the end of row 0.
    const int row = std::min((position - lineStarts_[line]) / columns_, rowsOf(line) - 1);
    return rowsBefore_[line] + row;
}

std::pair<int, int> LongTextView::rowRange(int row) const
{
    const int line = int(std::upper_bound(rowsBefore_.begin(), rowsBefore_.end() - 1, row) - rowsBefore_.begin()) - 1;
    const int start = lineStarts_[line] + (row - rowsBefore_[line]) * columns_;
    return {start, std::min(start + columns_, lineEnd(line))};
}

int LongTextView::rowHeight() const
{
    return std::max(1, QFontMetrics(font()).lineSpacing());
}

int LongTextView::shownRows() const
{
    return std::max(1, viewport()->height() / rowHeight());
}

int LongTextView::firstShownRow() const
{
    return verticalScrollBar()->value();
}

void LongTextView::layoutRow(QTextLayout& layout, int row) const
{
    const auto [start, end] = rowRange(row);
    layout.setText(text_.mid(start, end - start));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The row is already cut to length, so a huge width and no wrapping keep it on a single layout
    // line.
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
}

int LongTextView::positionAt(const QPoint& point) const
{
    const int row = std::clamp(firstShownRow() + point.y() / rowHeight(), 0, rowCount() - 1);
    QTextLayout layout;
    layoutRow(layout, row);
    // Asks the laid out text rather than dividing by the column width, because a tab or a fallback
    // glyph may be wider than "0".
    const int column = layout.lineCount() ? layout.lineAt(0).xToCursor(point.x(), QTextLine::CursorBetweenCharacters) : 0;
    return rowRange(row).first + std::max(0, column);
}

QRect LongTextView::caretRect() const
{
    const int row = rowOf(caret_);
    QTextLayout layout;
    layoutRow(layout, row);
    const int x = layout.lineCount() ? int(layout.lineAt(0).cursorToX(caret_ - rowRange(row).first)) : 0;
    // In viewport coordinates, so it lies above or below the viewport when the caret is scrolled
    // out.
    return QRect(x, (row - firstShownRow()) * rowHeight(), 2, rowHeight());
}

void LongTextView::moveTo(int position, bool keepAnchor, bool keepColumn)
{
    const QRect before = caretRect();
    caret_ = position;
    if (!keepAnchor)
        anchor_ = position;
    // Vertical moves keep the goal column; other moves forget it.
    if (!keepColumn)
        goalColumn_ = -1;
    typing_ = false;
    ensureCaretShown();
    if (keepAnchor || before != caretRect())
        viewport()->update();
}

// Returns the target position without moving there. The first of several vertical moves stores the
// column, so going from column 30 through a row of 10 characters comes back to 30. Above the first
// row it gives the start of the text, below the last its end.
int LongTextView::verticalMove(int rows)
{
    const int row = rowOf(caret_);
    if (goalColumn_ < 0)
        goalColumn_ = caret_ - rowRange(row).first;
    const int target = row + rows;
    if (target < 0)
        return 0;
    if (target >= rowCount())
        return int(text_.size());
    const auto [start, end] = rowRange(target);
    // A row followed by more of its line ends where the next one starts.
    const bool lastOfLine = end == int(text_.size()) || text_.at(end) == u'\n';
    // At 50 columns a wrapped row therefore allows column 49 at most, since offset 50 would put
    // the caret a row further down.
    return start + std::min(goalColumn_, lastOfLine ? end - start : std::max(0, end - start - 1));
}

int LongTextView::wordStart(int position) const
{
    // Skips separators first, then the word: in "foo, bar" position 5 goes to 0.
    while (position > 0 && !wordCharacter(text_.at(position - 1)))
        --position;
    while (position > 0 && wordCharacter(text_.at(position - 1)))
        --position;
    return position;
}

int LongTextView::wordEnd(int position) const
{
    const int size = int(text_.size());
    while (position < size && !wordCharacter(text_.at(position)))
        ++position;
    while (position < size && wordCharacter(text_.at(position)))
        ++position;
    return position;
}

void LongTextView::ensureCaretShown()
{
    const int row = rowOf(caret_);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls by the least needed. With 30 rows shown from row 5, a caret on row 40 sets the top
    // to 11, so row 40 becomes the last one shown.
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + shownRows())
        bar->setValue(row - shownRows() + 1);
    restartBlink();
}

void LongTextView::restartBlink()
{
    // Starts the phase anew with the caret visible, so it does not vanish while it is moved or
    // text is typed.
    caretOn_ = hasFocus();
    if (caretOn_)
        blink_.start();
    else
        blink_.stop();
    viewport()->update();
}

bool LongTextView::event(QEvent* event)
{
    // Editing keys belong to the field, not to a window shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool editing = key == QKeySequence::Copy || key == QKeySequence::Cut || key == QKeySequence::Paste
            || key == QKeySequence::Undo || key == QKeySequence::Redo || key == QKeySequence::SelectAll
            || (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                && !key->text().isEmpty() && key->text().at(0).isPrint());
        if (editing) {
            // An accepted ShortcutOverride makes Qt deliver the key as an ordinary key press,
            // which then reaches keyPressEvent().
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LongTextView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int height = rowHeight();
    const int first = firstShownRow();
    // One row more than fit whole, for the one cut off at the bottom edge.
    const int last = std::min(rowCount(), first + shownRows() + 1);
    const int from = selectionStart();
    const int to = selectionEnd();
    QColor highlight = Theme::accent();
    highlight.setAlphaF(0.35f);
    QTextCharFormat selected;
    selected.setBackground(highlight);
    p.setPen(Theme::text());
    QTextLayout layout;
    for (int row = first; row < last; ++row) {
        layoutRow(layout, row);
        const auto [start, end] = rowRange(row);
        QList<QTextLayout::FormatRange> selections;
        // The format range counts from the start of the row: for a row from 50 to 100 and a
        // selection from 40 to 60 it starts at 0 with length 10.
        if (from < to && from < end && to > start)
            selections.append({std::max(from, start) - start, std::min(to, end) - std::max(from, start), selected});
        layout.draw(&p, QPointF(0, (row - first) * height), selections);
    }
    if (caretOn_ && from == to)
        p.fillRect(caretRect(), caretColor());
}

void LongTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Taken before layoutRows() changes the column count. A top row starting at offset 100 of the
    // first line is row 2 at 50 columns and still row 2 at 40, but row 3 at 30.
    const int top = rowRange(std::min(firstShownRow(), std::max(0, rowCount() - 1))).first;
    layoutRows();
    // The text at the top stays at the top.
    verticalScrollBar()->setValue(rowOf(top));
}

void LongTextView::keyPressEvent(QKeyEvent* e)
{
    const int size = int(text_.size());
    // Both helpers return whether the key matched, so they serve as conditions in the chain below
    // with the work already done. The target is computed only on a match, which matters because
    // verticalMove() stores the goal column. This one keeps that column, horizontal() drops it.
    auto move = [&](QKeySequence::StandardKey plain, QKeySequence::StandardKey extend, auto target) {
        if (e->matches(plain) || e->matches(extend)) {
            moveTo(std::clamp(target(), 0, size), e->matches(extend), true);
            return true;
        }
        return false;
    };
    auto horizontal = [&](QKeySequence::StandardKey plain, QKeySequence::StandardKey extend, auto target) {
        if (e->matches(plain) || e->matches(extend)) {
            moveTo(std::clamp(target(), 0, size), e->matches(extend));
            return true;
        }
        return false;
    };
    const int row = rowOf(caret_);
    const auto [rowStart, rowEnd] = rowRange(row);
    auto step = [&](int by) {
        int p = std::clamp(caret_ + by, 0, size);
        // Never between the halves of a surrogate pair.
        if (p > 0 && p < size && text_.at(p).isLowSurrogate() && text_.at(p - 1).isHighSurrogate())
            p += by > 0 ? 1 : -1;
        return p;
    };

    if (e == QKeySequence::SelectAll)
        selectAll();
    else if (e == QKeySequence::Copy)
        copy();
    else if (e == QKeySequence::Cut)
        cut();
    else if (e == QKeySequence::Paste)
        paste();
    else if (e == QKeySequence::Undo)
        undo();
    else if (e == QKeySequence::Redo)
        redo();
    else if (horizontal(QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, [&] {
                 // Without Shift an arrow key collapses a selection to its edge on that side
                 // instead of stepping.
                 return caret_ != anchor_ && !(e->modifiers() & Qt::ShiftModifier) ? selectionEnd() : step(1);
             })
             || horizontal(QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, [&] {
                    return caret_ != anchor_ && !(e->modifiers() & Qt::ShiftModifier) ? selectionStart() : step(-1);
                })
             || horizontal(QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, [&] { return wordEnd(caret_); })
             || horizontal(QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
                           [&] { return wordStart(caret_); })
             || horizontal(QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, [&] { return rowStart; })
             || horizontal(QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, [&] {
                    const bool lastOfLine = rowEnd == size || text_.at(rowEnd) == u'\n';
                    // The end of a wrapped row is the start of the next, so End stops one
                    // character short to stay on this row.
                    return lastOfLine ? rowEnd : rowEnd - 1;
                })
             || horizontal(QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, [] { return 0; })
             || horizontal(QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, [&] { return size; })
             || move(QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, [&] { return verticalMove(1); })
             || move(QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, [&] { return verticalMove(-1); })
             || move(QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, [&] { return verticalMove(shownRows()); })
             || move(QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
                     [&] { return verticalMove(-shownRows()); })) {
    } else if (e == QKeySequence::DeleteStartOfWord) {
        replace(caret_ != anchor_ ? selectionStart() : wordStart(caret_), selectionEnd(), QString(), false);
    } else if (e == QKeySequence::DeleteEndOfWord) {
        replace(selectionStart(), caret_ != anchor_ ? selectionEnd() : wordEnd(caret_), QString(), false);
    } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) {
        // Without a selection selectionEnd() is the caret, so this removes the character before
        // it, or both halves of a pair.
        replace(caret_ != anchor_ ? selectionStart() : step(-1), selectionEnd(), QString(), false);
    } else if (e == QKeySequence::Delete) {
        replace(selectionStart(), caret_ != anchor_ ? selectionEnd() : step(1), QString(), false);
    } else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        // Not marked as typing, so a line break separates the undo steps before and after it.
        replace(selectionStart(), selectionEnd(), QStringLiteral("\n"), false);
    } else if (bool forward = true; isFocusTab(e, forward)) {
        // Names the base class because this class's own override refuses to move the focus. It has
        // to be tested before the plain Tab below.
        QWidget::focusNextPrevChild(forward);
    } else if (e->key() == Qt::Key_Tab && !(e->modifiers() & ~Qt::ShiftModifier)) {
        replace(selectionStart(), selectionEnd(), QStringLiteral("\t"), true);
    } else if (!e->text().isEmpty() && e->text().at(0).isPrint()
               && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        // Alt is let through here, since some layouts type characters with it.
        replace(selectionStart(), selectionEnd(), e->text(), true);
    } else {
        e->ignore();
        return;
    }
    e->accept();
}

void LongTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    moveTo(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LongTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    QPoint point = event->position().toPoint();
    // Dragging past an edge scrolls a row at a time.
    QScrollBar* bar = verticalScrollBar();
    if (point.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (point.y() >= viewport()->height())
        bar->setValue(bar->value() + 1);
    // Clamped after scrolling, so the selection reaches to the row now at that edge.
    point.setY(std::clamp(point.y(), 0, viewport()->height() - 1));
    moveTo(positionAt(point), true);
}

void LongTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int at = positionAt(event->position().toPoint());
    int start = at;
    int end = at;
    // Unlike wordStart() and wordEnd() this does not skip separators, so a double click amid
    // spaces selects nothing.
    while (start > 0 && wordCharacter(text_.at(start - 1)))
        --start;
    while (end < text_.size() && wordCharacter(text_.at(end)))
        ++end;
    // The first move sets the anchor, the second extends the selection from it.
    moveTo(start, false);
    moveTo(end, true);
}

void LongTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void LongTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    restartBlink();
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Right clicks do not move the caret, so the menu acts on the selection that was there.
    const bool selection = caret_ != anchor_;
    menu.addAction(L10n::tr("Undo", "Отменить"), this, &LongTextView::undo)->setEnabled(isUndoAvailable());
    menu.addAction(L10n::tr("Redo", "Повторить"), this, &LongTextView::redo)->setEnabled(isRedoAvailable());
    menu.addSeparator();
    menu.addAction(L10n::tr("Cut", "Вырезать"), this, &LongTextView::cut)->setEnabled(selection);
    menu.addAction(L10n::tr("Copy", "Копировать"), this, &LongTextView::copy)->setEnabled(selection);
    menu.addAction(L10n::tr("Paste", "Вставить"), this, &LongTextView::paste);
    menu.addSeparator();
    menu.addAction(L10n::tr("Select All", "Выделить всё"), this, &LongTextView::selectAll);
    menu.exec(event->globalPos());
}

void LongTextView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is entered, as part of a typing run; text still being composed is not
    // drawn.
    if (!event->commitString().isEmpty())
        replace(selectionStart(), selectionEnd(), event->commitString(), true);
    event->accept();
}

QVariant LongTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImCursorRectangle:
        return caretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImEnabled:
        return true;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// On false Qt hands the Tab key on to keyPressEvent(), which decides between typing it and moving
// the focus.
bool LongTextView::focusNextPrevChild(bool)
{
    // Tab is typed, as in the other code fields.
    return false;
}

} // namespace mirelto
