#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace mirelto {

// The user's account as far as the main window needs it: share links opened
// from outside wait here for the shares sheet.
class Account : public QObject {
    Q_OBJECT
public:
    static Account& shared();
    explicit Account(QObject* parent = nullptr);

    // Refreshes a signed-in account; there is none to refresh without a
    // cached user and session.
    void start();
    int starts() const { return starts_; }

    std::optional<QString> pendingLink() const { return pendingLink_; }
    void setPendingLink(std::optional<QString> link);
    bool showShares() const { return showShares_; }
    void setShowShares(bool on);

Q_SIGNALS:
    void pendingLinkChanged();
    void showSharesChanged();

private:
    int starts_ = 0;
    std::optional<QString> pendingLink_;
    bool showShares_ = false;
};

} // namespace mirelto
