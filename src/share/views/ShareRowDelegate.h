#pragma once

#include <QStyledItemDelegate>

namespace mirelto {

// Draws one row of the received or sent shares (a ShareListModel): the icon,
// two lines and the row's buttons, with a divider below; presses on the
// buttons come out as signals, so a list of any length holds no widgets.
class ShareRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Button { open, dismiss, revoke };

    explicit ShareRowDelegate(QObject* parent = nullptr);

    // An open is running: every "Open" is disabled.
    void setWorking(bool on) { working_ = on; }
    bool working() const { return working_; }

    // Where a row's button is, or an empty rectangle when the row has none.
    QRect buttonRect(const QRect& row, const QModelIndex& index, Button which,
                     Qt::LayoutDirection direction = Qt::LeftToRight) const;
    bool enabled(const QModelIndex& index, Button which) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    static constexpr int rowHeight = 50;

Q_SIGNALS:
    void pressed(ShareRowDelegate::Button which, const QString& id);

private:
    QRect textButton(const QRect& row, const QString& title) const;
    QRect logicalButton(const QRect& row, const QModelIndex& index, Button which) const;

    bool working_ = false;
};

} // namespace mirelto
