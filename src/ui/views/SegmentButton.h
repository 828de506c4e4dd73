#pragma once

#include <QAbstractButton>

#include <functional>

namespace mirelto {

// One checkable segment of a row of choices. The row decides what is
// selected: a click or Space picks the segment, Left/Right pick its
// neighbour and move the focus there, Return/Enter click it. The segments
// of one row are the SegmentButton children of one parent.
class SegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    // Called with the index of the segment to pick.
    using Pick = std::function<void(int index)>;

    SegmentButton(int index, const QString& title, Pick pick, QWidget* parent);

    int index() const { return index_; }

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void move(int delta);

    int index_;
    Pick pick_;
};

} // namespace mirelto
