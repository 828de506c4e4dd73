#include "store/AppStore.h"

#include "e2e/TestCenter.h"
#include "store/Wire.h"

#include <chrono>

namespace mirelto {

using Wire::text;

// Every kind an app may send. The eight kinds that only add to a list are
// dropped while recording is paused; completions, snapshots and declarations
// still apply, so a request that started before the pause still completes.
// A kind not in the table changes nothing in the store; the test centre
// still sees it (its own "test.result" and "test.event" arrive that way).
const QHash<QString, AppStore::Kind>& AppStore::kinds()
{
    static const QHash<QString, Kind> table = [] {
        QHash<QString, Kind> t;
        auto add = [&t](const char* kind, bool dropped, Handler handler) {
            t.insert(QString::fromLatin1(kind), Kind{dropped, handler});
        };
        add("log", true, &AppStore::takeLog);
        add("net.start", true, &AppStore::takeNetStart);
        add("net.update", false, &AppStore::takeNetUpdate);
        add("net.end", false, &AppStore::takeNetEnd);
        add("bp.hit", false, &AppStore::takeBreakHit);
        add("state", false, &AppStore::takeState);
        add("state.patch", false, &AppStore::takeStatePatch);
        add("redux.action", true, &AppStore::takeAction);
        add("perf", false, &AppStore::takePerf);
        add("plugin", false, &AppStore::takePlugin);
        add("plugin.event", true, &AppStore::takePluginEvent);
        add("plugin.data", false, &AppStore::takePluginData);
        add("plugin.clear", false, &AppStore::takePluginClear);
        add("error", false, &AppStore::takeError);
        add("storage", false, &AppStore::takeStorage);
        add("cache", false, &AppStore::takeCache);
        add("cache.file", false, &AppStore::takeCacheFile);
        add("layout", false, &AppStore::takeLayout);
        add("db.list", false, &AppStore::takeDbList);
        add("db.result", false, &AppStore::takeDbResult);
        add("ws.open", false, &AppStore::takeWsOpen);
        add("ws.state", false, &AppStore::takeWsState);
        add("ws.frame", true, &AppStore::takeWsFrame);
        add("nav", false, &AppStore::takeNav);
        add("nav.event", true, &AppStore::takeNavEvent);
        add("query.list", false, &AppStore::takeQueryList);
        add("vitals", false, &AppStore::takeVitals);
        add("analytics", true, &AppStore::takeAnalytics);
        add("nlog.status", false, &AppStore::takeNativeLogStatus);
        add("nlog", true, &AppStore::takeNativeLog);
        add("push.samples", false, &AppStore::takePushSamples);
        add("commands", false, &AppStore::takeCommands);
        add("result", false, &AppStore::takeResult);
        return t;
    }();
    return table;
}

void AppStore::handle(const QUuid& conn, const JSONValue& message, bool secure)
{
    const JSONValue* t = message.find(u"t");
    if (!t || !t->isString())
        return;
    const QString kind = t->toString();
    if (kind == u"hello") {
        hello(conn, message, secure);
        return;
    }
    const auto dev = connToDevice_.constFind(conn);
    if (dev == connToDevice_.constEnd())
        return;
    const QUuid device = *dev;
    if (!replaying_)
        tests_->receive(device, kind, message);
    const auto it = kinds().constFind(kind);
    if (it == kinds().constEnd())
        return;
    if (it->droppedWhilePaused && paused_)
        return;
    if (it->handler)
        (this->*(it->handler))(device, message);
}

void AppStore::record(const QUuid& conn, const JSONValue& message)
{
    // Replayed messages are already in the file they came from; messages of
    // connections that never said "hello" have no device to be saved under.
    if (replaying_)
        return;
    const auto dev = connToDevice_.constFind(conn);
    if (dev == connToDevice_.constEnd())
        return;
    const double now =
        std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
    journal_.append(JournalEntry{uuidText(conn), *dev, now, message});
}

QDateTime AppStore::date(const JSONValue* value)
{
    return Wire::date(value);
}

std::map<QString, QString> AppStore::strings(const JSONValue* value)
{
    std::map<QString, QString> result;
    if (!value || !value->isObject())
        return result;
    for (const auto& [key, v] : value->toObject()) {
        switch (v.type()) {
        case JSONValue::Type::String:
            result.emplace(key, v.toString());
            break;
        case JSONValue::Type::Null:
            result.emplace(key, QStringLiteral("null"));
            break;
        case JSONValue::Type::Array:
        case JSONValue::Type::Object:
            result.emplace(key, QString::fromUtf8(v.toPrettyJson()));
            break;
        default:
            result.emplace(key, v.preview());
            break;
        }
    }
    return result;
}

void AppStore::takeLog(const QUuid& device, const JSONValue& message)
{
    logs_.append(LogEntry::make(device, date(message.find(u"ts")), text(message, u"level", QStringLiteral("log")),
                                text(message, u"msg"), QString()));
}

void AppStore::takeNativeLog(const QUuid& device, const JSONValue& message)
{
    const std::vector<JSONValue> entries = Wire::list(message.find(u"entries"));
    // Lines that the cap would drop at once are not built at all, so a huge
    // batch costs no more than a full list.
    const size_t first = entries.size() > size_t(logsCap) ? entries.size() - size_t(logsCap) : 0;
    std::vector<LogEntry> lines;
    lines.reserve(entries.size() - first);
    for (size_t i = first; i < entries.size(); ++i) {
        const JSONValue& entry = entries[i];
        const QString tag = text(entry, u"tag");
        const QString msg = text(entry, u"msg");
        lines.push_back(LogEntry::make(device, date(entry.find(u"ts")), NativeLevel::map(text(entry, u"level")),
                                       tag.isEmpty() ? msg : u'[' + tag + QStringLiteral("] ") + msg,
                                       QStringLiteral("native")));
    }
    logs_.appendAll(std::move(lines));
}

void AppStore::takeNativeLogStatus(const QUuid& device, const JSONValue& message)
{
    NativeLogState state;
    state.running = Wire::boolean(message.find(u"running"));
    state.error = text(message, u"error");
    nativeLogs_[device] = state;
    Q_EMIT nativeLogsChanged(device);
}

void AppStore::takeError(const QUuid& device, const JSONValue& message)
{
    errors_.append(ErrorEntry::make(device, date(message.find(u"ts")), text(message, u"kind", QStringLiteral("error")),
                                    text(message, u"name", QStringLiteral("Error")), text(message, u"msg"),
                                    text(message, u"stack")));
}

void AppStore::takeAnalytics(const QUuid& device, const JSONValue& message)
{
    analytics_.append(AnalyticsEvent::make(device, date(message.find(u"ts")),
                                           text(message, u"provider", QStringLiteral("?")),
                                           text(message, u"kind", QStringLiteral("event")), text(message, u"name"),
                                           message.value(u"params")));
}

} // namespace mirelto
