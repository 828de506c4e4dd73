#pragma once

#include "utilities/UtilityResult.h"

#include <QAbstractListModel>
#include <QListView>

namespace mirelto {

// Labelled values of a developer tool as a list model: row i is pair i.
class KeyValueModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(KeyValueList rows);
    const KeyValueList& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    KeyValueList rows_;
};

// The label/value list in an inset well: labels 130 pt wide, values in the
// code font on at most two lines, a copy button per row that copies the whole
// value, and every second row tinted.
class KeyValueRows : public QListView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 30;
    static constexpr int labelWidth = 130;

    explicit KeyValueRows(QWidget* parent = nullptr);

    void setRows(KeyValueList rows);
    KeyValueModel* rowsModel() const { return model_; }
    // The tint of a row: none for even positions, the palette's strongest
    // foreground at 2.2 % (dark) or 3 % (light) for odd ones.
    static QColor tint(int row, bool dark);
    // Copies the whole value of a row, as its copy button does.
    void copyValue(int row) const;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    KeyValueModel* model_;
};

} // namespace mirelto
