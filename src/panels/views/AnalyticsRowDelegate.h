#pragma once

#include <QStyledItemDelegate>

namespace mirelto {

// Paints one analytics event on one line: time, provider and kind pills,
// the name in semibold and the parameters in the secondary colour.
class AnalyticsRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The colour of a provider by its place in the provider list (-1: gray).
    static QColor providerColor(int index);
    static QColor kindColor(const QString& kind);

    static constexpr int providerPill = 84;
    static constexpr int kindPill = 60;
    static constexpr int gap = 8;
    static constexpr int inset = 8;
};

} // namespace mirelto
