#pragma once

#include "network/NetColumns.h"

#include <QWidget>

#include <optional>

namespace mirelto {

class RequestTableModel;

// The sortable header of the request table: one cell per column with the
// current column's direction, and "Timeline" while the waterfall shows. Its
// cells line up with the rows of a table of the same layout width.
class NetHeaderRow : public QWidget {
    Q_OBJECT
public:
    explicit NetHeaderRow(RequestTableModel& model, QWidget* parent = nullptr);

    static constexpr int kHeight = 34;

    void setLayoutWidth(double width);
    NetLayout layout() const { return {width_}; }
    // Where a column's cell lies, in the header's coordinates.
    QRectF cellRect(NetColumn column) const;
    std::optional<NetColumn> columnAt(const QPointF& point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RequestTableModel& model_;
    double width_ = 0;
    std::optional<NetColumn> pressed_;
};

} // namespace mirelto
