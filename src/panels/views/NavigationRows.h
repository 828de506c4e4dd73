#pragma once

#include <QStyledItemDelegate>

namespace mirelto {

// One line of the route tree: inset by depth, a dot lit for a focused route,
// the name, the nested navigator's pill and one line of the params; the
// selected route on an accent plate.
class RouteRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static int inset(int depth) { return 12 + 16 * depth; }
    // The selected plate's accent opacity on a dark or a light palette.
    static double plateOpacity(bool dark) { return dark ? 0.12 : 0.14; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One screen change: time, from ("—" when empty), "→", to.
class NavHistoryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString fromText(const QString& from) { return from.isEmpty() ? QStringLiteral("—") : from; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace mirelto
