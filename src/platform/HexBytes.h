#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace mirelto::HexBytes {

// One text per byte, each exactly two lower-case hexadecimal digits, in order.
// Shared by binary database values and the Base64 tool's binary preview.
QStringList texts(QByteArrayView bytes);

// The same pairs as one text, without separators.
QString text(QByteArrayView bytes);

} // namespace mirelto::HexBytes
