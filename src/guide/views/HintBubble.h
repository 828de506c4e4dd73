#pragma once

#include "ui/IdleHint.h"

#include <QImage>
#include <QWidget>

class QToolButton;

namespace mirelto {

class GuideCenter;
class PlainTextButton;
class RichTextView;
class StyledButton;

// The card that shows the guide center's current tip over a screen, with
// "Got it", "Another tip" (only while there is one) and "Don't show again".
// None of its buttons takes the keyboard focus. The widget reaches beyond
// its card by `shadowMargin` on every side for the drop shadow.
class HintBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxCardWidth = 470;
    static constexpr int shadowMargin = 16;

    HintBubble(const IdleHint& hint, GuideCenter& guide, QWidget* parent = nullptr);

    const IdleHint& hint() const { return hint_; }
    void setHint(const IdleHint& hint);

    // The widget's height for a card of this width.
    int heightForCard(int cardWidth) const;

    QToolButton* closeButton() const { return close_; }
    StyledButton* gotItButton() const { return gotIt_; }
    StyledButton* anotherButton() const { return another_; }
    PlainTextButton* neverButton() const { return never_; }
    RichTextView* textView() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    IdleHint hint_;
    GuideCenter& guide_;
    QToolButton* close_;
    RichTextView* text_;
    StyledButton* gotIt_;
    StyledButton* another_;
    PlainTextButton* never_;
    QImage shadow_;
    QSize shadowSize_;
    bool shadowDark_ = false;
};

} // namespace mirelto
