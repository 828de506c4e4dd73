#pragma once

#include "api/ApiTiming.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace mirelto {

// The outcome of one check on a response.
struct ApiCheckResult {
    // The id of the check it reports on.
    QString id;
    QString title;
    bool ok = false;
    QString actual;

    bool operator==(const ApiCheckResult&) const = default;
};

// One received response, or the failure to get one.
struct ApiResponse {
    // 0 when no HTTP response came back.
    int status = 0;
    std::vector<std::pair<QString, QString>> headers;
    QByteArray data;
    double ms = 0;
    // The final address after redirects, else the one the request went to.
    QString url;
    std::optional<QString> error;
    std::optional<ApiTiming> timing;
    std::vector<ApiCheckResult> checks;
    QStringList captured;
    QDateTime date;

    // The media type of the first Content-Type header, lower-cased, without
    // parameters; empty when there is none.
    QString mime() const;
    // Whether the body is shown and checked as text: by its declared type,
    // else by whether its first 4096 bytes are UTF-8.
    bool isText() const;
    // The body as UTF-8, each invalid sequence as U+FFFD.
    QString text() const;
    // "404 Not Found"; "ERR" below 1.
    QString statusText() const;

    // Compares status, data, ms, error, date, checks and the headers as the
    // ordered list of name-and-value texts; url, timing and captured are
    // left out.
    friend bool operator==(const ApiResponse& a, const ApiResponse& b);
};

// Whether the bytes are UTF-8. With `cut`, the bytes are the start of a
// longer text, so a sequence that the cut leaves unfinished counts as valid.
bool isUtf8(QByteArrayView bytes, bool cut = false);

// The bytes as text, each invalid sequence (its longest valid beginning, or
// one byte) as one U+FFFD.
QString decodeUtf8(QByteArrayView bytes);

// The reason phrase of a status code with every word capitalised ("Not
// Found"); a code missing from the table gets its class's phrase.
QString httpReasonPhrase(int status);

} // namespace mirelto
