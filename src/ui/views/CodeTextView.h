#pragma once

#include <QPlainTextEdit>
#include <QTimer>

#include <optional>

namespace mirelto {

class CodeTextController;

// The multi-line code field: plain text only, no substitutions or spelling
// help of any kind, undo, the code font at the user's text scale and the
// caret in the accent colour. The owner keeps the text: `setText` brings
// the field up to date without moving the caret when nothing changed, and
// `textEdited` reports every edit, undo, paste and insertion.
class CodeTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    CodeTextView(double fontSize = 12.5, CodeTextController* controller = nullptr, QWidget* parent = nullptr);

    // The code font at `size` × text scale.
    static QFont codeFont(double size);

    QString text() const { return held_ ? *held_ : toPlainText(); }
    // Same text: nothing happens. Other text: replaced, with an empty
    // selection at the old caret position or the new end, whichever is less.
    void setText(const QString& text);

    // A field that holds large texts keeps one too large to lay out (a paste
    // of megabytes, or one of their lines) whole and shows a bounded preview,
    // read-only: a paste replaces it, Delete or Backspace clears it, and Copy
    // copies it whole.
    void setHoldsLargeTexts(bool on) { holdsLarge_ = on; }
    bool holding() const { return held_.has_value(); }

    void setController(CodeTextController* controller);
    // Space between the field's edge and its text.
    void setInsets(int left, int top, int right, int bottom) { setViewportMargins(left, top, right, bottom); }
    double fontSize() const { return fontSize_; }
    QColor caretColor() const;
    bool caretShown() const { return caretOn_; }

Q_SIGNALS:
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void restartBlink();
    // Shows `text` as it is, or held behind its preview when it is too large.
    void show(const QString& text);
    void edited(const QString& text);
    void updateCaret();
    QRect caretRect() const;

    double fontSize_;
    QString known_;
    QTimer blink_;
    bool caretOn_ = false;
    QRect lastCaret_;
    bool holdsLarge_ = false;
    std::optional<QString> held_;
};

} // namespace mirelto
