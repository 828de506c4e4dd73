#include "app/URLHandler.h"

#include "account/Account.h"

#include <QUrl>

namespace mirelto::URLHandler {

bool open(const QString& text, Account& account)
{
    // The scheme is compared as written: QUrl would fold it to lower case.
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || text.left(colon) != u"mirelto")
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    account.setPendingLink(url.toString(QUrl::FullyEncoded));
    account.setShowShares(true);
    return true;
}

} // namespace mirelto::URLHandler
