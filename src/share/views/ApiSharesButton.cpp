/*
 * Ties a toolbar button's dot to the account's inbox. Each inbox change recounts the unopened
 * shares, and paintEvent draws the dot over the finished button while that count is above zero. A
 * click only asks the account to show the shares.
 */
#include "share/views/ApiSharesButton.h"

#include "account/Account.h"
#include "account/AccountRecords.h"
#include "localisation/L10n.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QPainter>

namespace mirelto {

ApiSharesButton::ApiSharesButton(Account& account, QWidget* parent)
    : StyledButton(QString(), QStringLiteral("person.2"), GlassIconButtonStyle {30, false}, parent), account_(account)
{
    setToolTip(L10n::tr("Shared with you and by you", "Поделились с вами и вы"));
    setAccessibleName(toolTip());
    connect(this, &QAbstractButton::clicked, this, [this] { account_.setShowShares(true); });
    // Repaints only when the dot appears or goes: a count moving from 3 to 2 changes nothing on
    // screen. The direct call at the end covers shares already in the inbox before any signal.
    auto follow = [this] {
        const bool dot = unopened(account_.inbox()) > 0;
        if (dot != dot_) {
            dot_ = dot;
            update();
        }
    };
    connect(&account_, &Account::inboxChanged, this, follow);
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
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accent());
    p.drawEllipse(dotRect());
}

QRectF ApiSharesButton::dotRect() const
{
    // 7 by 7, its corner 4 right of and 3 above the symbol's top trailing one.
    const double px = GlassPaint::symbolPixels(ButtonLook::metrics(style()).font.pointSizeF());
    const QRectF r(rect());
    const QPointF corner(r.center().x() + px / 2, r.center().y() - px / 2);
    // With a 30 by 30 button and a 16 pixel symbol the corner is (23, 7), so the dot spans x 20 to
    // 27 and y 4 to 11.
    return QRectF(corner.x() + 4 - 7, corner.y() - 3, 7, 7);
}

} // namespace mirelto
