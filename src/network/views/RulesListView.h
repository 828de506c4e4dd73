#pragma once

#include <QListView>

#include <optional>

namespace mirelto {

class RulesListModel;
class RuleRowDelegate;

// The list of rules: a click on a row's switch turns the rule on or off,
// "Edit" and a double click ask for the editor, a drag takes the selected
// rows (or the dragged one) to a new place, Delete removes the selected rows.
class RulesListView : public QListView {
    Q_OBJECT
public:
    explicit RulesListView(RulesListModel& model, QWidget* parent = nullptr);

    RulesListModel& rulesModel() const { return model_; }
    // The rows a drag or the Delete key acts on, in list order.
    std::vector<int> selectedRows() const;
    // Where a drag over `pos` (viewport coordinates) would put the rows: a
    // position between rows, counted before they are taken out.
    int dropTarget(const QPoint& pos) const;

Q_SIGNALS:
    void editRequested(int row);
    void menuRequested(int row, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RulesListModel& model_;
    RuleRowDelegate* delegate_;
    std::optional<QPoint> pressAt_;
    int pressRow_ = -1;
    std::optional<int> dropAt_;
};

} // namespace mirelto
