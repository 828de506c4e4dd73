#include "account/Account.h"

namespace mirelto {

Account& Account::shared()
{
    static Account* instance = new Account;
    return *instance;
}

Account::Account(QObject* parent) : QObject(parent) {}

void Account::start()
{
    ++starts_;
}

void Account::setPendingLink(std::optional<QString> link)
{
    if (pendingLink_ == link)
        return;
    pendingLink_ = std::move(link);
    Q_EMIT pendingLinkChanged();
}

void Account::setShowShares(bool on)
{
    if (showShares_ == on)
        return;
    showShares_ = on;
    Q_EMIT showSharesChanged();
}

} // namespace mirelto
