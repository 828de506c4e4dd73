#pragma once

#include "json/JSONValue.h"

#include <QString>
#include <QStringView>

namespace mirelto::ShareMask {

// Every hidden value becomes exactly this, whatever its length.
QString maskText();

// True for header names that carry credentials (authorization, cookies, API keys).
bool isSensitiveHeader(QStringView name);
// True for JSON keys, query and form names that name a secret.
bool isSensitiveKey(QStringView key);

// The value of a header found sensitive, with its secret replaced; the
// authentication scheme word and cookie names stay readable.
QString header(const QString& name, const QString& value);
// The URL with its user-info password, secret query and fragment values and
// JWT-looking runs replaced.
QString url(const QString& url);
// A request or response body with its secrets replaced; JSON comes back
// pretty-printed with sorted keys.
QString body(const QString& text);

struct MaskedBody {
    QString text;
    // The text was written by our JSON writer (pretty, sorted keys).
    bool json = false;
};
// The same as body(), saying whether the result is written JSON.
MaskedBody maskBody(const QString& text);

// Every JWT-looking run replaced by the mask text.
QString jwt(const QString& text);
// The tree with every string below a sensitive key (or anywhere, when `hide`
// is set) and every number below one replaced by the mask text.
JSONValue masked(const JSONValue& value, bool hide);

// The part of a tree (masked as `masked` does, when `mask` is set) whose
// pretty text begins with the first `lines` lines of the whole tree's, and
// how many lines the whole tree's pretty text has. A card shows a few
// hundred lines of a body of megabytes: only those values are copied,
// masked and written.
struct Head {
    JSONValue value;
    qsizetype totalLines = 1;
};
Head head(const JSONValue& value, qsizetype lines, bool mask);

} // namespace mirelto::ShareMask
