#pragma once

#include "e2e/E2ETest.h"

#include <QToolButton>

#include <functional>

namespace mirelto {

// "Add step": the kinds of step in three sections, Setup, Actions and
// Expectations, cut from the kinds' own order.
class AddStepMenu : public QToolButton {
    Q_OBJECT
public:
    explicit AddStepMenu(std::function<void(TestStep::Kind)> add, QWidget* parent = nullptr);

    // Where the sections begin in the kinds' order.
    static constexpr int actionsFrom = 2;
    static constexpr int expectationsFrom = 7;
};

} // namespace mirelto
