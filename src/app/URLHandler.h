#pragma once

#include <QString>

namespace mirelto {

class Account;

namespace URLHandler {

// A "mirelto" link opened from outside becomes the account's pending share
// link and asks for the shares sheet; any other text is ignored. True when
// the link was taken.
bool open(const QString& url, Account& account);

} // namespace URLHandler

} // namespace mirelto
