#pragma once

#include "network/NetColumns.h"

#include <QStyledItemDelegate>

#include <optional>

namespace mirelto {

class RequestTableModel;

// Draws the rows of the request table: the time, the status pill, the
// method, the URL with its operation chip and rule badge, the duration, the
// size and the waterfall bar, on the row's fill. Nothing per row is a widget.
class NetRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    NetRowDelegate(const RequestTableModel& model, QObject* parent = nullptr);

    void setSelectedId(std::optional<QString> id) { selected_ = std::move(id); }
    const std::optional<QString>& selectedId() const { return selected_; }

    // The row height of the density setting: 28, 32 or 38.
    static int rowHeight();
    // The rows are drawn this far in from the sides of the table.
    static constexpr int inset = 6;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How much the table's text is scaled down so that a clock time fits the
    // time column in this system's code font (1 where it fits at 12 points).
    static double fontFactor();
    // The code font of the rows, at 12 points times the factor.
    static QFont rowFont(QFont::Weight weight = QFont::Normal);

    // The colour of the bar that marks the selected row.
    static QColor selectionBarColor();
    // Draws a waterfall bar in `rect` (the cell): a track across it and the
    // bar, at least 3 wide and never past the right end.
    static void paintBar(QPainter& painter, const QRectF& rect, double offset, double fraction, const QColor& color);
    // How a URL cell of `room` shares its width between the host and the
    // path (their full widths): the host gives way first, cut in the middle
    // down to `minHost` and then left out, so that the path shows whole
    // where it can, and else cut in the middle with its end kept.
    struct URLSplit {
        double host = 0;
        double path = 0;
    };
    static URLSplit splitURL(double host, double path, double room, double minHost);
    // Where the bar itself lies in a cell.
    static QRectF barRect(const QRectF& cell, double offset, double fraction);
    static QSizeF chipSize(const QString& text);
    static void paintChip(QPainter& painter, const QRectF& rect, const QString& text);

private:
    const RequestTableModel& model_;
    std::optional<QString> selected_;
};

} // namespace mirelto
