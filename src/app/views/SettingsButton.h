#pragma once

#include "ui/views/StyledButton.h"

namespace mirelto {

// The gear button that opens the settings window on the tab last chosen.
class SettingsButton : public StyledButton {
    Q_OBJECT
public:
    explicit SettingsButton(QWidget* parent = nullptr);
};

} // namespace mirelto
