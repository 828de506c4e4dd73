/*
 * Formats sizes through a locale built on first use and kept.
 */
#include "ui/ByteSize.h"

#include <QLocale>

namespace mirelto::ByteSize {

QString format(qint64 bytes)
{
    static const QLocale locale;
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace mirelto::ByteSize
