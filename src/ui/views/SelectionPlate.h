#pragma once

#include <QWidget>

namespace mirelto {

// The background of a selected or hovered row.
class SelectionPlate : public QWidget {
    Q_OBJECT
public:
    SelectionPlate(bool selected, bool hover, double radius, QWidget* parent = nullptr);

    void setSelected(bool selected);
    void setHover(bool hover);
    bool isSelected() const { return selected_; }

    // The plate drawn into a rectangle, for item delegates.
    static void paint(QPainter& painter, const QRectF& rect, bool selected, bool hover, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_;
    bool hover_;
    double radius_;
};

} // namespace mirelto
