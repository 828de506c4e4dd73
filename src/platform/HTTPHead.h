#pragma once

#include "platform/HTTPEngine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <utility>
#include <vector>

namespace mirelto {

// The head of an HTTP response as libcurl hands it over, one line at a time:
// the status line (which starts the head of every response of a request
// again: a 1xx, a redirect hop, the final one), the fields and the empty line
// that ends it. A repeated name is one field, its values joined by ", ",
// spelled as first seen; an obsolete folded line continues the field before.
class HTTPHead {
public:
    enum class Line { status, field, end, trailer, tooLarge };

    // More than `limit` bytes in the head of one response is a hostile or
    // broken server.
    explicit HTTPHead(qsizetype limit = 256 << 10) : limit_(limit) { }

    // Reads one line, as given with its line break; once it says tooLarge,
    // the transfer is to stop.
    Line take(QByteArrayView line);

    // The status of the current response; 0 when its status line has none.
    int status() const { return status_; }
    bool ended() const { return ended_; }
    bool tooLarge() const { return tooLarge_; }
    const std::vector<std::pair<QByteArray, QByteArray>>& fields() const { return fields_; }
    bool has(const QByteArray& lowerName) const { return index_.contains(lowerName); }
    // The fields as text: UTF-8 where they are, otherwise Latin-1 (the old
    // default of HTTP), so no byte is lost.
    HTTPHeaders text() const;

private:
    qsizetype limit_;
    int status_ = 0;
    std::vector<std::pair<QByteArray, QByteArray>> fields_;
    QHash<QByteArray, size_t> index_;
    size_t last_ = 0;
    qsizetype bytes_ = 0;
    bool ended_ = false;
    bool tooLarge_ = false;
};

} // namespace mirelto
