#pragma once

#include <QWidget>

class QLabel;

namespace mirelto {

class Account;

// The account's error and notice lines, each with its symbol. Hidden, and
// taking no room, while both are empty. The texts are shown as they are,
// never as markup.
class AccountMessages : public QWidget {
    Q_OBJECT
public:
    explicit AccountMessages(Account& account, QWidget* parent = nullptr);

    QLabel* errorLabel() const { return errorText_; }
    QLabel* noticeLabel() const { return noticeText_; }

protected:
    bool event(QEvent* event) override;

private:
    void refresh();

    Account& account_;
    QWidget* errorLine_;
    QLabel* errorIcon_;
    QLabel* errorText_;
    QWidget* noticeLine_;
    QLabel* noticeIcon_;
    QLabel* noticeText_;
};

} // namespace mirelto
