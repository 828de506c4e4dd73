#pragma once

#include "json/JSONValue.h"
#include "store/PushSamples.h"
#include "store/Snapshots.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

// The records the capture store keeps of what the apps report. They are plain
// values compared memberwise; a change is a changed copy put in place of the
// old one. Fields carry the value an app's message gets when it lacks them.

namespace mirelto {

// Header maps of requests: names as the app sent them.
using HeaderMap = std::map<QString, QString>;

// The canonical upper-case text of a device UUID used inside identities.
QString uuidText(const QUuid& id);

// A connected app; one per distinct key, kept across reconnections.
struct Device {
    QUuid id;
    QString key;
    QString app = QStringLiteral("App");
    QString platform;
    QString os;
    QString model;
    QString rn;
    bool connected = true;
    QString sdk;
    bool secure = false;

    // App name, platform, device name and, when not empty, the tab, joined by "|".
    static QString makeKey(const QString& app, const QString& platform, const QString& device, const QString& tab);

    // Display texts.
    QString title() const;
    QString subtitle() const;
    bool isWeb() const;
    static QString platformName(const QString& code);

    bool operator==(const Device&) const = default;
};

struct LogEntry {
    QUuid id;
    QUuid device;
    QDateTime date;
    QString level = QStringLiteral("log");
    QString message;
    // "native" for lines of the app's native log.
    QString source;

    // Draws a new id.
    static LogEntry make(const QUuid& device, const QDateTime& date, const QString& level, const QString& message,
                         const QString& source);

    bool operator==(const LogEntry&) const = default;
};

struct NetEntry {
    // Device UUID text, ":", the app's request id.
    QString id;
    QUuid device;
    QString method = QStringLiteral("GET");
    QString url;
    QDateTime started;
    HeaderMap requestHeaders;
    QString requestBody;
    std::optional<qint64> status;
    HeaderMap responseHeaders;
    QString responseBody;
    std::optional<double> durationMs;
    std::optional<qint64> size;
    std::optional<QString> error;
    bool done = false;
    // The action of the rule the app applied.
    std::optional<QString> rule;
    // GraphQL operation name of the request body.
    std::optional<QString> operation;

    static QString makeId(const QUuid& device, const QString& requestId);

    // Display texts (DisplayHelpers.cpp).
    QString durationText() const;
    QString displayURL() const;
    QString path() const;
    QString curl() const;
    bool isMedia() const;
    QString typeLabel() const;

    bool operator==(const NetEntry&) const = default;
};

struct ErrorEntry {
    QUuid id;
    QUuid device;
    QDateTime date;
    QString kind = QStringLiteral("error");
    QString name = QStringLiteral("Error");
    QString message;
    QString stack;

    static ErrorEntry make(const QUuid& device, const QDateTime& date, const QString& kind, const QString& name,
                           const QString& message, const QString& stack);

    bool operator==(const ErrorEntry&) const = default;
};

// One changed path of a state action.
struct StateChange {
    // Position in the action's changes, from 0.
    qint64 id = 0;
    // Path elements as text joined by ".".
    QString path;
    // Absent when the change carries no old value.
    std::optional<JSONValue> oldValue;
    // Absent when the change is a removal.
    std::optional<JSONValue> newValue;

    bool operator==(const StateChange&) const = default;
};

// One action handled by a state manager of the app.
struct StateAction {
    QUuid id;
    QUuid device;
    QString store = QStringLiteral("redux");
    QDateTime date;
    QString type = QStringLiteral("?");
    JSONValue action;
    double ms = 0;
    std::vector<StateChange> changes;
    bool truncated = false;

    static StateAction make(const QUuid& device, const QString& store, const QDateTime& date, const QString& type,
                            const JSONValue& action, double ms, std::vector<StateChange> changes, bool truncated);
    // The "type" member when the action is an object and that member a string; otherwise "?".
    static QString typeOf(const JSONValue& action);

    bool operator==(const StateAction&) const = default;
};

// A named command of the app or an action of a plugin.
struct CommandInfo {
    QString name;
    QString title;
    bool needsArg = false;

    QString id() const { return name; }

    bool operator==(const CommandInfo&) const = default;
};

// A table panel declared by an app plugin.
struct PluginInfo {
    QString id;
    QString title;
    QString icon;
    QStringList columns;
    std::vector<CommandInfo> actions;

    bool operator==(const PluginInfo&) const = default;
};

// One row a plugin appended to its table.
struct PluginEvent {
    QUuid id;
    QUuid device;
    QDateTime date;
    JSONValue row;

    static PluginEvent make(const QUuid& device, const QDateTime& date, const JSONValue& row);

    bool operator==(const PluginEvent&) const = default;
};

struct WsConnection {
    // Device UUID text, ":", the app's socket id.
    QString id;
    QUuid device;
    QString url;
    QDateTime opened;
    QString state = QStringLiteral("connecting");
    std::optional<qint64> code;
    QString reason;
    qint64 frames = 0;
    double bytes = 0;

    bool operator==(const WsConnection&) const = default;
};

struct WsFrame {
    QUuid id;
    // The id of its WsConnection.
    QString socket;
    QUuid device;
    QDateTime date;
    bool outgoing = false;
    QString data;
    bool binary = false;
    double size = 0;

    // Without a size the frame counts the UTF-8 bytes of its data.
    static WsFrame make(const QString& socket, const QUuid& device, const QDateTime& date, bool outgoing,
                        const QString& data, bool binary, std::optional<double> size);

    bool operator==(const WsFrame&) const = default;
};

struct NavEvent {
    QUuid id;
    QUuid device;
    QDateTime date;
    QString from;
    QString to;

    static NavEvent make(const QUuid& device, const QDateTime& date, const QString& from, const QString& to);

    bool operator==(const NavEvent&) const = default;
};

struct AnalyticsEvent {
    QUuid id;
    QUuid device;
    QDateTime date;
    QString provider = QStringLiteral("?");
    QString kind = QStringLiteral("event");
    QString name;
    JSONValue params;

    static AnalyticsEvent make(const QUuid& device, const QDateTime& date, const QString& provider,
                               const QString& kind, const QString& name, const JSONValue& params);

    bool operator==(const AnalyticsEvent&) const = default;
};

// A sample of the app's JavaScript side.
struct PerfJS {
    QDateTime date;
    double jsFps = 0;
    double jsLag = 0;
    double commits = 0;
    double renderMs = 0;
    std::optional<double> heapMB;
    std::optional<double> domNodes;

    bool operator==(const PerfJS&) const = default;
};

// A sample of the app's native side, measured in the app or by the desktop.
struct PerfNative {
    QDateTime date;
    std::optional<double> cpu;
    std::optional<double> ramMB;
    std::optional<double> uiFps;
    std::optional<double> janky;
    std::optional<double> views;
    std::optional<double> layers;
    std::optional<double> threads;
    std::optional<double> maxFps;
    bool fromApp = false;

    bool operator==(const PerfNative&) const = default;
};

// Renders of one component since the counts were last reset.
struct RenderStat {
    QString name;
    qint64 count = 0;
    double ms = 0;

    QString id() const { return name; }
    bool operator==(const RenderStat&) const = default;
};

// A request or response the app holds at a breakpoint rule.
struct BreakHit {
    QUuid device;
    QString requestId;
    QString phase = QStringLiteral("request");
    QString method = QStringLiteral("GET");
    QString url;
    // "Name: value" lines sorted by name.
    QString requestHeaders;
    QString requestBody;
    qint64 status = 200;
    QString responseHeaders;
    QString responseBody;

    // Device UUID text, ":", request id, ":", phase.
    QString id() const;
    bool operator==(const BreakHit&) const = default;
};

struct NativeLogState {
    bool running = false;
    QString error;

    bool operator==(const NativeLogState&) const = default;
};

// A database the app declares for inspection.
struct DbInfo {
    QString name;
    QString kind;
    QStringList tables;
    QString error;

    QString id() const { return name; }
    bool operator==(const DbInfo&) const = default;
};

struct CacheRoot {
    QString id;
    QString name;
    QString path;
    double size = 0;
    qint64 count = 0;

    bool operator==(const CacheRoot&) const = default;
};

struct CacheFile {
    QString root;
    QString path;
    double size = 0;
    QDateTime modified;
    QString kind = QStringLiteral("other");
    QString owner;

    // Folder id, "/", path; also the key of its preview.
    QString id() const { return root + u'/' + path; }
    // Whether a path names one file inside its folder: not empty (the whole
    // folder), not absolute, and without a ".." segment.
    static bool pathStaysInside(const QString& path);
    bool operator==(const CacheFile&) const = default;
};

// A listing of the app's cache folders.
struct CacheSnapshot {
    std::vector<CacheRoot> roots;
    std::vector<CacheFile> files;
    qint64 total = 0;
    QString error;
    QDateTime date;

    bool operator==(const CacheSnapshot&) const = default;
};

// The content of one cache file the user asked to see.
struct CachePreview {
    QString id;
    QString mime;
    double size = 0;
    // Absent when missing or not valid base64.
    std::optional<QByteArray> data;
    QString error;

    bool operator==(const CachePreview&) const = default;
};

} // namespace mirelto
