#pragma once

#include "panels/views/MeasuredList.h"

#include <optional>

namespace mirelto {

class LiveList;
class NetRowDelegate;
class RequestTableModel;

// The request table: a list view over the model whose rows the delegate
// draws. Selection is the page's (a request id), not the view's: a click
// asks for a row, the arrows ask to move, and nothing here deselects.
// Page Up/Down and Home/End scroll.
class NetTableView : public MeasuredList {
    Q_OBJECT
public:
    explicit NetTableView(RequestTableModel& model, QWidget* parent = nullptr);

    RequestTableModel& requests() const { return model_; }
    NetRowDelegate* rowDelegate() const { return delegate_; }
    // The layout width the rows are drawn at.
    double layoutWidth() const;
    void setSelectedId(const std::optional<QString>& id);

    // Brings the row into view with the least scrolling.
    void reveal(int row);

Q_SIGNALS:
    void rowClicked(int row);
    // -1 for the up arrow, +1 for the down arrow.
    void moveRequested(int step);
    // The request menu of a row, at a global position.
    void menuRequested(int row, const QPoint& globalPos);
    void layoutWidthChanged(double width);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    RequestTableModel& model_;
    NetRowDelegate* delegate_;
    LiveList* live_;
};

} // namespace mirelto
