#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace mirelto {

// Draws the commands of a `CommandListModel` as a button each, with the
// argument field of the commands that take one and, when asked, the
// command's name; a click on the field edits it in place, every edit going
// straight into the model. No widget exists per command.
class CommandDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Layout {
        // The field before the button (plugin actions) or after it (commands).
        bool fieldFirst = false;
        int fieldWidth = 140;
        bool showName = false;
    };

    CommandDelegate(Layout layout, QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    struct Rects {
        QRect button;
        QRect field;
        QRect name;
    };
    // Mirrored in a right-to-left layout.
    Rects rects(const QRect& item, const QModelIndex& index, Qt::LayoutDirection direction = Qt::LeftToRight) const;

    static constexpr int height = 28;
    static constexpr int gap = 8;

Q_SIGNALS:
    void runRequested(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int buttonWidth(const QString& title) const;

    Layout layout_;
    QAbstractItemView* view_;
    QObject* viewport_;
    QPersistentModelIndex pressed_;
};

} // namespace mirelto
