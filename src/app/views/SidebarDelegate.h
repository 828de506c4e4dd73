#pragma once

#include <QStyledItemDelegate>

namespace mirelto {

// Draws the rows of the sidebar list: section captions, tool rows with their
// badges, the empty note and device rows. Everything is painted from the
// model's roles, so a badge change repaints one row and builds nothing.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gap between two rows of the list.
    static constexpr int spacing = 2;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a device row draws its open lock.
    static QRect lockRect(const QRect& row);
    // Where a tool row draws its badge (null without one) and its title.
    static QRectF badgeRect(const QRect& row, const QModelIndex& index);
    static QRectF navigationTitleRect(const QRect& row, const QModelIndex& index);
    static QFont sectionFont();
    static QFont titleFont(bool selected);

private:
    void paintSection(QPainter& p, const QRect& r, const QModelIndex& index) const;
    void paintNavigation(QPainter& p, const QRect& r, const QModelIndex& index, bool hover) const;
    void paintDevice(QPainter& p, const QRect& r, const QModelIndex& index, bool hover) const;
};

} // namespace mirelto
