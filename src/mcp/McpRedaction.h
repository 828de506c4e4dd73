#pragma once

#include "store/EventRecords.h"
#include "json/JSONValue.h"

#include <QRegularExpression>
#include <QString>

namespace mirelto::McpRedaction {

// The patterns, compiled once and shared by every caller and thread.
const QRegularExpression& sensitiveHeader();
const QRegularExpression& sensitiveKey();
const QRegularExpression& bearer();
const QRegularExpression& queryPair();

// The text that replaces a secret.
inline const QString& redacted()
{
    static const QString text = QStringLiteral("[redacted]");
    return text;
}

// Each returns its input unchanged when `on` is false; callers pass the
// setting as it stood when the tool was called.
HeaderMap headers(const HeaderMap& headers, bool on);
// Replaces the scalar values under sensitive keys and runs the text
// patterns over every other string; containers are walked whatever their key.
JSONValue json(const JSONValue& value);
// JSON text is redacted as JSON (written back compact); other text through
// the query-pair and bearer patterns.
QString text(const QString& text, bool on);
// The two text patterns alone.
QString textPatterns(const QString& text);
// Sensitive query items and a user-information password of a URL.
QString url(const QString& url, bool on);

} // namespace mirelto::McpRedaction
