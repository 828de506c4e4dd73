#pragma once

#include <QVariant>
#include <QWidget>

#include <utility>
#include <vector>

class QAbstractButton;

namespace mirelto {

// A segmented control of pills, one per (value, title) item; the pill whose
// value equals the selection is shown selected (none when no item has it).
// Values must be unique. A click, Space, or the arrow keys pick a pill.
// Given less width than it asks for, the pills shrink alike and elide
// their titles only when no room is left around them.
class SegmentedPills : public QWidget {
    Q_OBJECT
public:
    using Item = std::pair<QVariant, QString>;

    SegmentedPills(std::vector<Item> items, const QVariant& selection, QWidget* parent = nullptr);

    QVariant selection() const { return selection_; }
    // Shows `value` as selected; emits selectionChanged when it differs.
    void setSelection(const QVariant& value);

    const std::vector<Item>& items() const { return items_; }
    QAbstractButton* button(int index) const;
    int selectedIndex() const;
    // The point size of the titles (12 unless set).
    void setTextSize(double points);
    // A fixed width of `width`, or wider when the titles need it, as longer
    // languages do.
    void setDesignWidth(int width);

    void paintEvent(QPaintEvent* event) override;

Q_SIGNALS:
    void selectionChanged(const QVariant& value);
    // A pill was picked, also when it was selected already.
    void activated(const QVariant& value);

private:
    void pick(int index);

    std::vector<Item> items_;
    QVariant selection_;
    std::vector<QAbstractButton*> buttons_;
    int designWidth_ = 0;
};

} // namespace mirelto
