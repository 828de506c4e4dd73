#pragma once

#include "ui/views/SurfaceFrame.h"

namespace mirelto {

class CodeTextController;
class CodeTextView;
class LongTextView;

// The plain code field of most editors: a code text view at 12 points on a
// recessed rounded plate.
class CodeEditor : public SurfaceFrame {
    Q_OBJECT
public:
    explicit CodeEditor(CodeTextController* controller = nullptr, QWidget* parent = nullptr);

    CodeTextView* textView() const { return view_; }
    QString text() const;
    void setText(const QString& text);

    // Texts given by `setText` from `LongTextView::longText` characters on
    // are shown in a LongTextView (made then) instead of the text view, and
    // shorter ones in the text view again. Off unless asked for, since the
    // long view takes no controller.
    void allowLongText() { longAllowed_ = true; }
    // The long view while it shows the text, else null.
    LongTextView* longTextView() const;

    // Tab indents code and bodies; in boxes of lines such as headers and
    // parameters it moves the focus on instead. Ctrl+Tab and Ctrl+Shift+Tab
    // move it in either case, as the tooltip of an indenting field says.
    void setTabMovesFocus(bool on);
    bool tabMovesFocus() const;
    static QString indentTip();

Q_SIGNALS:
    void textEdited(const QString& text);

protected:
    void paintSurface(QPainter& painter, const QRectF& rect) override;
    void paintRim(QPainter& painter, const QRectF& rect) override;

private:
    CodeTextView* view_;
    LongTextView* long_ = nullptr;
    bool longAllowed_ = false;
};

} // namespace mirelto
