#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace mirelto::UTF8 {

// The text of bytes that are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); none for any other bytes. A leading
// byte-order mark is kept as a character.
std::optional<QString> strict(QByteArrayView bytes);

} // namespace mirelto::UTF8
