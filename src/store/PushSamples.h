#pragma once

#include "json/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <vector>

namespace mirelto {

// A named push payload the app offers for testing.
struct PushSample {
    QString name;
    // JSON text, pretty-printed when it is JSON.
    QString payload;

    // Name, U+001F, payload.
    QString id() const { return name + QChar(0x1F) + payload; }

    // The samples of a "list" field; malformed elements are skipped.
    static std::vector<PushSample> list(const JSONValue* value);
    // A JSON object or array text pretty-printed with sorted keys; any other
    // text unchanged.
    static QString pretty(const QString& text);

    bool operator==(const PushSample&) const = default;
};

struct WebVital {
    double value = 0;
    QString rating;
    // The page element behind the value.
    QString target;

    bool operator==(const WebVital&) const = default;
};

// The web vitals of one page.
struct WebVitals {
    std::map<QString, WebVital> metrics;
    qint64 longTasks = 0;
    double longTaskMs = 0;
    qint64 interactions = 0;
    QString url;
    QDateTime date;

    static WebVitals from(const JSONValue& message);

    bool operator==(const WebVitals&) const = default;
};

} // namespace mirelto
