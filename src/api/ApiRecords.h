#pragma once

#include "api/CheckOp.h"
#include "api/RawEnum.h"
#include "json/JSONValue.h"

#include <QHashFunctions>
#include <QRandomGenerator>
#include <QString>
#include <QUuid>

#include <array>
#include <cstring>
#include <optional>

#include <sys/random.h>

namespace mirelto {

// A new random (version 4) UUID in upper-case text, 8-4-4-4-12. Inline, so
// the fuzz targets that build records link without this file's sources.
inline QString newRecordId()
{
    // The kernel's random bytes taken in batches: a request per id (and Qt's
    // system generator, which asks in small pieces) costs a pasted list of
    // many rows a system call each.
    thread_local std::array<quint32, 1024> pool;
    thread_local size_t used = pool.size();
    if (used + 4 > pool.size()) {
        const size_t want = sizeof pool;
        if (getrandom(pool.data(), want, 0) != ssize_t(want))
            QRandomGenerator::system()->fillRange(pool.data(), qsizetype(pool.size()));
        used = 0;
    }
    std::array<uchar, 16> b;
    std::memcpy(b.data(), pool.data() + used, b.size());
    std::memset(pool.data() + used, 0, b.size());
    used += 4;
    b[6] = uchar((b[6] & 0x0F) | 0x40);
    b[8] = uchar((b[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = QLatin1Char(hex[b[i] >> 4]);
        *out++ = QLatin1Char(hex[b[i] & 15]);
    }
    return text;
}


// One key/value row: a query parameter, a header, a form field or a variable.
struct ApiPair {
    QString id;
    QString key;
    // For a file row, the path of the local file whose contents are sent.
    QString value;
    bool enabled = true;
    bool file = false;

    // A new row with a fresh id.
    static ApiPair make(QString key = {}, QString value = {}, bool enabled = true, bool file = false);
    bool isBlank() const { return key.isEmpty() && value.isEmpty(); }

    JSONValue toJSON() const;
    // None only when the value is not an object; every member falls back.
    static std::optional<ApiPair> fromJSON(const JSONValue& value);
    bool operator==(const ApiPair&) const = default;
};

enum class ApiAuthKind { none, bearer, basic, apiKey };
template <>
struct RawValues<ApiAuthKind> {
    static constexpr std::array names = {"none", "bearer", "basic", "apiKey"};
};

// A request's authentication; the fields of every kind are kept at once.
struct ApiAuth {
    ApiAuthKind kind = ApiAuthKind::none;
    QString token;
    QString username;
    QString password;
    QString keyName = QStringLiteral("X-API-Key");
    QString keyValue;
    bool inQuery = false;

    JSONValue toJSON() const;
    static std::optional<ApiAuth> fromJSON(const JSONValue& value);
    bool operator==(const ApiAuth&) const = default;
};

enum class ApiBodyKind { none, json, text, xml, form, multipart };
template <>
struct RawValues<ApiBodyKind> {
    static constexpr std::array names = {"none", "json", "text", "xml", "form", "multipart"};
};
QString apiBodyKindTitle(ApiBodyKind kind);

enum class ApiCheckKind { status, time, header, json, body, validate, schema };
template <>
struct RawValues<ApiCheckKind> {
    static constexpr std::array names = {"status", "time", "header", "json", "body", "validate", "schema"};
};
QString apiCheckKindTitle(ApiCheckKind kind);
// Whether checks of this kind have a path (a header name or a JSON path).
bool apiCheckKindNeedsPath(ApiCheckKind kind);

// One assertion on a response.
struct ApiCheck {
    QString id;
    bool enabled = true;
    ApiCheckKind kind = ApiCheckKind::status;
    QString path;
    CheckOp op = CheckOp::equals;
    QString value;

    static ApiCheck make();
    JSONValue toJSON() const;
    static std::optional<ApiCheck> fromJSON(const JSONValue& value);
    bool operator==(const ApiCheck&) const = default;
};

// Saves a value of a response into a variable.
struct ApiCapture {
    QString id;
    bool enabled = true;
    QString variable;
    // A JSON path into the body, or a header name when fromHeader is set.
    QString path;
    bool fromHeader = false;

    static ApiCapture make();
    JSONValue toJSON() const;
    static std::optional<ApiCapture> fromJSON(const JSONValue& value);
    bool operator==(const ApiCapture&) const = default;
};

// Whether a header carries credentials (Authorization, Proxy-Authorization,
// Cookie; any case, blanks around the name ignored), so its value is kept out
// of plain files.
bool isCredentialHeader(QStringView name);

size_t qHash(const ApiPair& p, size_t seed = 0);
size_t qHash(const ApiAuth& a, size_t seed = 0);
size_t qHash(const ApiCheck& c, size_t seed = 0);
size_t qHash(const ApiCapture& c, size_t seed = 0);

} // namespace mirelto
