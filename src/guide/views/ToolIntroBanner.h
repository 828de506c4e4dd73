#pragma once

#include "navigation/Tool.h"

#include <QWidget>

class QToolButton;

namespace mirelto {

class GuideCenter;
class RichTextView;
class StyledButton;

// The row across the top of a tool page until the user closes it or follows
// "How it works": the tool's summary in at most two lines. It takes no space
// while intros are off or the tool's intro is done.
class ToolIntroBanner : public QWidget {
    Q_OBJECT
public:
    ToolIntroBanner(Tool tool, GuideCenter& guide, QWidget* parent = nullptr);

    Tool tool() const { return tool_; }
    RichTextView* summary() const { return summary_; }
    StyledButton* howButton() const { return how_; }
    QToolButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Tool tool_;
    GuideCenter& guide_;
    RichTextView* summary_;
    StyledButton* how_;
    QToolButton* close_;
};

} // namespace mirelto
