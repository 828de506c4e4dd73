#pragma once

#include "utilities/UtilityResult.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace mirelto::URLCoding {

// The characters left as they are: ASCII letters, digits and "-", ".", "_", "~".
bool isUnreserved(char32_t c);

// Every UTF-8 byte of a character outside the unreserved set as "%XX".
QString encode(QStringView text);

// "+" as a space, then "%XX" in either case as a byte; none when a "%" is
// not followed by two hexadecimal digits or the bytes are not UTF-8.
std::optional<QString> decode(QStringView text);

// The query items of the trimmed text read as a URL reference, in order;
// names and values percent-decoded with "+" kept, a missing "=" giving an
// empty value. Characters a URL may not hold are taken as if encoded, so any
// text with a "?" before its "#" has a query.
KeyValueList queryItems(QStringView text);

// What the URL tool's output box shows.
UtilityResult output(const QString& input, bool decode, const QString& lang);
UtilityResult output(const QString& input, bool decode);

} // namespace mirelto::URLCoding
