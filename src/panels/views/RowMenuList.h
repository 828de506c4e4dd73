#pragma once

#include "panels/views/MeasuredList.h"

#include <functional>

class QMenu;

namespace mirelto {

// A list whose rows open a menu that its owner makes for the row; rows of a
// delegate that measures them lazily are measured as they come into view.
class RowMenuList : public MeasuredList {
    Q_OBJECT
public:
    using MenuFor = std::function<QMenu*(int row, QWidget* parent)>;

    explicit RowMenuList(MenuFor menuFor, QWidget* parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MenuFor menuFor_;
};

} // namespace mirelto
