#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

class QTextLayout;

namespace mirelto {

// The code field for texts too long for QPlainTextEdit, which lays out a
// whole line before it paints any of it (seconds for a 10 MB one-line JSON
// body). Lines break every `charactersPerRow` characters of the code font
// and only the rows on screen are laid out, so opening, scrolling and typing
// cost about the same at any length. Plain text with undo, selection, the
// clipboard and the accent caret; the contract of CodeTextView: `setText`
// keeps the caret where it can and is not an edit, `textEdited` reports
// every edit.
class LongTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LongTextView(double fontSize = 12.5, QWidget* parent = nullptr);

    // Texts at least this long are worth this view.
    static constexpr qsizetype longText = 256 * 1024;

    const QString& text() const { return text_; }
    // Same text: nothing happens. Other text: replaced, with an empty
    // selection at the old caret position or the new end, whichever is less.
    void setText(const QString& text);
    void setInsets(int left, int top, int right, int bottom) { setViewportMargins(left, top, right, bottom); }

    int position() const { return caret_; }
    int anchor() const { return anchor_; }
    void setPosition(int position, bool keepAnchor = false);
    int selectionStart() const { return std::min(caret_, anchor_); }
    int selectionEnd() const { return std::max(caret_, anchor_); }
    QString selectedText() const;
    void selectAll();
    // Replaces the selection (or inserts at the caret) as one undoable edit.
    void insert(const QString& text);
    void undo();
    void redo();
    bool isUndoAvailable() const { return !undo_.empty(); }
    bool isRedoAvailable() const { return !redo_.empty(); }
    void copy() const;
    void cut();
    void paste();

    int charactersPerRow() const { return columns_; }
    int rowCount() const { return rowsBefore_.empty() ? 0 : rowsBefore_.back(); }
    int firstShownRow() const;
    // The wrapped row that shows `position`, and the range of a row.
    int rowOf(int position) const;
    std::pair<int, int> rowRange(int row) const;

    QColor caretColor() const;
    bool caretShown() const { return caretOn_; }

Q_SIGNALS:
    void textEdited(const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Edit {
        int position;
        QString removed;
        QString inserted;
        int anchorBefore;
        int caretBefore;
    };

    void replace(int from, int to, const QString& with, bool typing);
    void apply(int position, int removed, const QString& inserted);
    void indexLines();
    void layoutRows();
    int lineOf(int position) const;
    int lineEnd(int line) const;
    int rowsOf(int line) const;
    int rowHeight() const;
    int shownRows() const;
    void layoutRow(QTextLayout& layout, int row) const;
    int positionAt(const QPoint& point) const;
    QRect caretRect() const;
    void moveTo(int position, bool keepAnchor, bool keepColumn = false);
    int verticalMove(int rows);
    int wordStart(int position) const;
    int wordEnd(int position) const;
    void ensureCaretShown();
    void restartBlink();

    double fontSize_;
    QString text_;
    // Where each line starts, and the wrapped rows before each line (one
    // more entry: all rows).
    std::vector<int> lineStarts_ {0};
    std::vector<int> rowsBefore_ {0, 1};
    int columns_ = 80;
    int caret_ = 0;
    int anchor_ = 0;
    // The column that up and down keep across shorter rows.
    int goalColumn_ = -1;
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    bool typing_ = false;
    QTimer blink_;
    bool caretOn_ = false;
};

} // namespace mirelto
