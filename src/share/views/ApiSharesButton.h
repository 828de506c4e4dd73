#pragma once

#include "ui/views/StyledButton.h"

#include <vector>

namespace mirelto {

class Account;
struct InboxShare;

// The API client toolbar's way to the shares sheet: two people, with a dot
// while a received share has not been opened yet.
class ApiSharesButton : public StyledButton {
    Q_OBJECT
public:
    explicit ApiSharesButton(Account& account, QWidget* parent = nullptr);

    // Received shares without an opened date, used up or expired ones too.
    static int unopened(const std::vector<InboxShare>& inbox);
    bool dotShown() const { return dot_; }
    // Where the dot is drawn.
    QRectF dotRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Account& account_;
    bool dot_ = false;
};

} // namespace mirelto
