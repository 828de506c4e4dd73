#pragma once

#include "account/AccountRecords.h"
#include "share/ShareItem.h"

#include <QAbstractListModel>
#include <QDateTime>

#include <functional>
#include <vector>

namespace mirelto {

class Account;
class AppStore;

// The symbol name of a kind's icon.
const char* shareKindSymbol(ShareKind kind);

// The shares of the account as list rows: what others sent this account
// (received) or what it sent (sent). The rows follow the account's lists; a
// new list resets the model, which a view shows without building a row each.
class ShareListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Side { received, sent };
    enum Role {
        // The symbol name of the row's icon.
        SymbolRole = Qt::UserRole + 1,
        // The second line, in the caption font.
        DetailRole,
        // Received: not opened yet, so drawn semibold.
        UnreadRole,
        // Received: "Open" can be pressed (not used up).
        OpenableRole,
        // Sent: revoked or expired, so drawn at half opacity.
        DimmedRole,
        // Sent: neither revoked nor expired, so "Revoke" is offered.
        LiveRole,
        IdRole,
    };

    ShareListModel(Account& account, Side side, QObject* parent = nullptr);

    Side side() const { return side_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The moment relative dates count from; the clock unless set.
    void setNow(std::function<QDateTime()> now) { now_ = std::move(now); }

    // The texts of one entry.
    static QString kindTitle(const QString& raw);
    static const char* kindSymbol(const QString& raw);
    static QString title(const InboxShare& share);
    QString detail(const InboxShare& share) const;
    static QString title(const SentShare& share);
    QString detail(const SentShare& share) const;
    // "revoked", "expired" or "expires " and the relative expiry.
    QString status(const SentShare& share) const;

private:
    void reload();

    Account& account_;
    Side side_;
    std::function<QDateTime()> now_;
};

// Puts an opened share into the user's work: collections and environments
// are appended with the sender's tag in their names, a request goes into the
// "Shared with me" collection, rules are appended to the rules list. Gives
// the notice to show.
namespace ShareImport {

// " · " and the first non-empty piece of the address around its at signs,
// or "shared".
QString suffix(const QString& senderEmail);
QString importShare(const OpenedShare& share, AppStore& store);

} // namespace ShareImport

} // namespace mirelto
