#pragma once

#include <QRectF>
#include <QGuiApplication>
#include <QStyledItemDelegate>

namespace mirelto {

class RulesListModel;
struct NetRule;

// Draws one rule as a rounded row: switch, badge, method, title, summary,
// "Edit" and the drag handle. No widget per row, so thousands scroll freely.
class RuleRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RuleRowDelegate(RulesListModel& model, QObject* parent = nullptr);

    // Where the parts of a row lie within its item rectangle.
    struct Parts {
        QRectF plate;
        QRectF toggle;
        QRectF badge;
        QRectF method;
        QRectF title;
        QRectF summary;
        QRectF edit;
        QRectF handle;
    };
    // Mirrored in a right-to-left layout.
    static Parts parts(const QRectF& item, const NetRule& rule,
                       Qt::LayoutDirection direction = QGuiApplication::layoutDirection());
    static QString methodLabel(const QString& method);
    static QFont rowFont();
    static constexpr int rowHeight = 48;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    RulesListModel& model_;
};

} // namespace mirelto
