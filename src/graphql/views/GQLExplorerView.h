#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

namespace mirelto {

class GQLExplorerModel;

// Paints the explorer's rows: section headers, field lines (name, arguments,
// type, a plus while hovered), type rows with their kind tag, and a type's
// input fields, enum values and possible types.
class GQLExplorerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static constexpr int rowHeight = 22;
    // A field name: struck through and secondary when deprecated.
    static QFont nameFont(bool deprecated);
    static QColor nameColor(bool deprecated);
    // The hover plus: #6FF0FF under the default accent, else the accent.
    static QColor plusColor();
};

// The schema explorer's tree. Sections stay unfolded; a type row unfolds as
// the model's open state says, and the disclosure control changes that state.
class GQLExplorerView : public QTreeView {
    Q_OBJECT
public:
    explicit GQLExplorerView(GQLExplorerModel* model, QWidget* parent = nullptr);

    GQLExplorerModel* explorerModel() const { return model_; }

Q_SIGNALS:
    // A field row was clicked: the text to insert into the query.
    void insertRequested(const QString& text);

private:
    void applyOpenState();
    void clickedRow(const QModelIndex& index);

    GQLExplorerModel* model_;
    bool applying_ = false;
};

} // namespace mirelto
