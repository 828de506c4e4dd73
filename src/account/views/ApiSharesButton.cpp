/*
 * Asks the account to show the shares when clicked, and paints a dot over its symbol while the
 * inbox holds a share with no opened value.
 */
#include "account/views/ApiSharesButton.h"

#include "account/Account.h"
#include "account/AccountRecords.h"
#include "localisation/L10n.h"
#include "ui/Theme.h"

#include <QPainter>

namespace mirelto {

ApiSharesButton::ApiSharesButton(Account& account, QWidget* parent)
    : StyledButton(QString(), QStringLiteral("person.2"), GlassIconButtonStyle {30, false}, parent), account_(account)
{
    setToolTip(L10n::tr("Shared with you and by you", "Поделились с вами и вы"));
    setAccessibleName(toolTip());
    connect(this, &QAbstractButton::clicked, this, [this] { account_.setShowShares(true); });
    auto follow = [this] {
        const bool dot = unopened(account_.inbox()) > 0;
        // Repaints when the dot comes or goes: from 2 unopened shares to 1 nothing changes, from 1
        // to 0 it is cleared.
        if (dot != dot_) {
            dot_ = dot;
            update();
        }
    };
    connect(&account_, &Account::inboxChanged, this, follow);
    // The signal reports later changes, so the present inbox is read once here.
    follow();
}

int ApiSharesButton::unopened(const std::vector<InboxShare>& inbox)
{
    int n = 0;
    for (const InboxShare& share : inbox)
        n += !share.opened.has_value();
    return n;
}

void ApiSharesButton::paintEvent(QPaintEvent* event)
{
    StyledButton::paintEvent(event);
    if (!dot_)
        return;
    // The dot sits on the symbol's top trailing corner, 4 right and 3 up.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accent());
    const double symbol = 13;
    const QPointF corner(width() / 2.0 + symbol / 2, height() / 2.0 - symbol / 2);
    // In a button 30 wide and high the corner is (21.5, 8.5), the dot's centre (25.5, 5.5) and its
    // rectangle starts at (22, 2).
    p.drawEllipse(QRectF(corner.x() + 4 - 3.5, corner.y() - 3 - 3.5, 7, 7));
}

} // namespace mirelto
