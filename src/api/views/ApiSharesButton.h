#pragma once

#include "ui/views/StyledButton.h"

namespace mirelto {

class Account;

// The API client's way to the shares sheet: two people, with a dot while a
// received share has not been opened yet. A press asks the application to
// show the sheet; the button keeps no state of its own.
class ApiSharesButton : public StyledButton {
    Q_OBJECT
public:
    explicit ApiSharesButton(Account& account, QWidget* parent = nullptr);

    // Any received share without an opened date.
    bool dotShown() const;
    // Where the dot is drawn.
    QRectF dotRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Account& account_;
};

} // namespace mirelto
