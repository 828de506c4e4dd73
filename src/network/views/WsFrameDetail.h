#pragma once

#include "store/EventRecords.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace mirelto {

class BodyWorker;
class JSONTreeView;
class Pill;
class StyledButton;
class ThemedLabel;

// The detail of one frame: "SENT" or "RECEIVED", time and size, Copy, and
// the data as a tree when a text frame holds a JSON array or object, else as
// text. The data is read on a worker thread, so a frame of megabytes keeps
// the window painting; the text view takes at most the body viewer's share
// of it, and Copy always copies all of it.
class WsFrameDetail : public QWidget {
    Q_OBJECT
public:
    explicit WsFrameDetail(QWidget* parent = nullptr);

    void setFrame(const WsFrame& frame);
    const WsFrame& frame() const { return frame_; }
    // Copies the frame's data as it was sent.
    void copy() const;
    // Whether the data of the frame given last is shown.
    bool ready() const;

    Pill* directionPill() const { return pill_; }
    QLabel* metaLabel() const;
    StyledButton* copyButton() const { return copy_; }
    JSONTreeView* tree() const { return tree_; }
    QPlainTextEdit* textView() const { return text_; }
    QLabel* truncatedNote() const;
    // The tree or the text view, whichever shows the data.
    QWidget* shown() const;

Q_SIGNALS:
    void updated();

private:
    void showDocument();

    WsFrame frame_;
    BodyWorker* worker_;
    Pill* pill_;
    ThemedLabel* meta_;
    StyledButton* copy_;
    QStackedWidget* body_;
    JSONTreeView* tree_;
    QPlainTextEdit* text_;
    ThemedLabel* truncated_;
};

} // namespace mirelto
