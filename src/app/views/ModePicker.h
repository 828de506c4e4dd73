#pragma once

#include <QWidget>

namespace mirelto {

class PageRouter;
class SegmentedPills;

// The three modes as pills; picking one shows that mode's last page.
class ModePicker : public QWidget {
    Q_OBJECT
public:
    explicit ModePicker(PageRouter& router, QWidget* parent = nullptr);

    SegmentedPills* pills() const { return pills_; }
    // The tooltip, with the shortcuts as this desktop writes them.
    static QString tooltipText();

private:
    PageRouter& router_;
    SegmentedPills* pills_;
};

} // namespace mirelto
