#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace mirelto::ApiURL {

// The absolute URL that a typed address stands for, as the text to send:
// trimmed, with "http://" in front when it names no scheme, and
// percent-encoded where it does not parse as it is. None when it still does
// not parse or has no host.
std::optional<QString> make(const QString& text);

// The (name, value) pairs of a URL text's query as written: nothing decoded,
// nothing trimmed, the fragment left out, empty pieces dropped.
std::vector<std::pair<QString, QString>> query(const QString& text);

} // namespace mirelto::ApiURL
