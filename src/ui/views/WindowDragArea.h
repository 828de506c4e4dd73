#pragma once

#include <QObject>

class QWidget;

namespace mirelto {

// Lets the user move a window by the empty parts of a widget (a header, a
// sidebar strip or a whole window's background): a press starts the window
// manager's move, a double click maximises or restores the window. Presses
// that a child widget takes never reach it.
class WindowDragArea : public QObject {
    Q_OBJECT
public:
    // Attaches to `area` and lives as long as it.
    static WindowDragArea* attach(QWidget* area);

    QWidget* area() const { return area_; }

    // Maximises the window, or restores it when it is maximised.
    static void zoom(QWidget* window);

Q_SIGNALS:
    // A press asked the window manager to move the window; `accepted` is
    // false where the platform cannot move windows (the offscreen one).
    void moveStarted(bool accepted);
    void zoomed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowDragArea(QWidget* area);

    QWidget* area_;
};

} // namespace mirelto
