#pragma once

#include "store/EventRecords.h"
#include "json/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

// What the request card shows.
struct ShareOptions {
    bool mask = true;
    bool headers = true;
    bool requestBody = true;
    bool responseBody = true;
    // "Everything": all headers and longer body excerpts.
    bool full = false;

    bool operator==(const ShareOptions&) const = default;
};

// One body excerpt of the card, already cut into lines.
struct ShareCode {
    QStringList lines;
    // Lines of the body left out.
    qsizetype hidden = 0;
    bool json = false;

    // Pretty-prints JSON (sorted keys), keeps the first `limit` lines, draws
    // tabs as four blanks and cuts lines of over 150 characters.
    static ShareCode make(const QString& text, qsizetype limit);
    // The same for a text known to be JSON already written by our writer.
    static ShareCode makeWritten(const QString& text, bool json, qsizetype limit);
    // The same for a parsed body, masked first when `mask` is set; writes
    // only what the kept lines show. Empty when the tree cannot be written.
    static std::optional<ShareCode> makeTree(const JSONValue& tree, bool mask, qsizetype limit);
    // The same for the text of a body, read without building its whole
    // tree. Empty when the text is not JSON, or when only its tree can say
    // (see ShareExcerpt::head): take makeTree of its tree then.
    static std::optional<ShareCode> makeJSON(const QString& text, bool mask, qsizetype limit);

    bool operator==(const ShareCode&) const = default;
};

struct ShareHeader {
    QString name;
    QString value;
    // The value was replaced by masking.
    bool masked = false;

    bool operator==(const ShareHeader&) const = default;
};

// The content of one request card: everything its drawing and its file name
// read. Built afresh for every render from a captured request.
struct ShareModel {
    QString method;
    QString url;
    std::optional<qint64> status;
    QString statusText;
    bool isError = false;
    QString duration;
    QString size;
    QString typeLabel;
    std::optional<QString> operation;
    std::optional<QString> error;
    std::optional<QString> rule;
    QString app;
    QDateTime date;
    bool masked = false;
    std::vector<ShareHeader> requestHeaders;
    std::vector<ShareHeader> responseHeaders;
    qsizetype moreRequestHeaders = 0;
    qsizetype moreResponseHeaders = 0;
    std::optional<ShareCode> requestBody;
    std::optional<ShareCode> responseBody;
    QString requestType;

    static const QStringList& requestPriority();
    static const QStringList& responsePriority();
    // The standard reason phrase of a status code, or empty.
    static QString reason(qint64 status);

    static ShareModel make(const NetEntry& entry, const ShareOptions& options, const QString& app);

    // "200 OK", "418", or the status text of a request without a status.
    QString statusLine() const;
    // One plain file name: "mirelto-<method>-<last path segment>-<status>.png".
    QString fileName() const;

    struct Picked {
        std::vector<ShareHeader> headers;
        qsizetype more = 0;
    };
    // The headers the card shows, by priority and then name; `limit` < 0
    // keeps them all.
    static Picked pick(const HeaderMap& headers, const QStringList& priority, const ShareOptions& options,
                       qsizetype limit);
};

} // namespace mirelto
