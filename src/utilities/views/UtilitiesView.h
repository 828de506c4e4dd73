#pragma once

#include "utilities/UtilityKind.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace mirelto {

class Defaults;
class SidebarRow;
class Telemetry;

// The utilities page: the nine tools in a list 220 pt wide, a divider, and
// the chosen tool, made afresh whenever another tool is chosen.
class UtilitiesView : public QWidget {
    Q_OBJECT
public:
    UtilitiesView(Defaults& defaults, Telemetry& telemetry, QWidget* parent = nullptr);
    explicit UtilitiesView(QWidget* parent = nullptr);

    UtilityKind current() const { return current_; }
    SidebarRow* row(UtilityKind kind) const;
    QWidget* tool() const { return tool_; }
    void press(UtilityKind kind);

private:
    void showTool();

    Defaults& defaults_;
    Telemetry& telemetry_;
    UtilityKind current_;
    std::vector<SidebarRow*> rows_;
    QVBoxLayout* toolColumn_;
    QWidget* tool_ = nullptr;
};

} // namespace mirelto
