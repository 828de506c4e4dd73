#pragma once

#include <QString>

namespace mirelto::ByteSize {

// A file or cache size in decimal units ("1.5 MB"), in the interface locale.
QString format(qint64 bytes);

} // namespace mirelto::ByteSize
