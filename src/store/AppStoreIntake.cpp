/*
 * Turns messages from connected apps into changes of the store in two steps. digest() looks up the
 * kind and, where the table names a draft, reads the fields before the device is known; take()
 * then finds the connection's device and either calls the kind's handler with the tree or passes
 * the draft to apply(). While an intake scope is open, new records wait in pending vectors, which
 * flushIntake() moves to the lists together. Apart from "hello", a message counts only once its
 * connection is tied to a device. record() separately keeps the text of messages in the journal.
 */
#include "store/AppStore.h"

#include "store/IntakeDigest.h"
#include "json/JSONTape.h"
#include "store/Wire.h"

#include <chrono>
#include <cstring>

namespace mirelto {

using Wire::text;

// Every kind an app may send. The eight kinds that only add to a list are
// dropped while recording is paused; completions, snapshots and declarations
// still apply, so a request that started before the pause still completes.
// A kind not in the table changes nothing in the store; the test centre
// still sees it (its own "test.result" and "test.event" arrive that way).
const QHash<QString, AppStore::Kind>& AppStore::kinds()
{
    // Built on first use, and only once even if several threads arrive together. It is not changed
    // afterwards, which is why kindOf() may hand out and remember pointers into it.
    static const QHash<QString, Kind> table = [] {
        QHash<QString, Kind> t;
        // A handler works on the tree, so the draft stays none, and that is what makes digest()
        // ask for a tree.
        auto add = [&t](const char* kind, bool dropped, Handler handler) {
            t.insert(QString::fromLatin1(kind), Kind{dropped, handler, Draft::none});
        };
        // The null handler sends take() on to apply(), and the draft value picks the reader in
        // digest().
        auto read = [&t](const char* kind, bool dropped, Draft draft) {
            t.insert(QString::fromLatin1(kind), Kind{dropped, nullptr, draft});
        };
        read("log", true, Draft::log);
        read("net.start", true, Draft::netStart);
        // Updates and ends find their request by id, so when the start was dropped by a pause and
        // no row has that id, they change nothing.
        read("net.update", false, Draft::netUpdate);
        read("net.end", false, Draft::netEnd);
        add("bp.hit", false, &AppStore::takeBreakHit);
        add("state", false, &AppStore::takeState);
        add("state.patch", false, &AppStore::takeStatePatch);
        add("redux.action", true, &AppStore::takeAction);
        add("perf", false, &AppStore::takePerf);
        add("plugin", false, &AppStore::takePlugin);
        add("plugin.event", true, &AppStore::takePluginEvent);
        add("plugin.data", false, &AppStore::takePluginData);
        add("plugin.clear", false, &AppStore::takePluginClear);
        // Errors are recorded even while paused, though they too only add to a list.
        read("error", false, Draft::error);
        add("storage", false, &AppStore::takeStorage);
        add("cache", false, &AppStore::takeCache);
        add("cache.file", false, &AppStore::takeCacheFile);
        add("layout", false, &AppStore::takeLayout);
        add("db.list", false, &AppStore::takeDbList);
        add("db.result", false, &AppStore::takeDbResult);
        add("ws.open", false, &AppStore::takeWsOpen);
        add("ws.state", false, &AppStore::takeWsState);
        read("ws.frame", true, Draft::wsFrame);
        add("nav", false, &AppStore::takeNav);
        add("nav.event", true, &AppStore::takeNavEvent);
        add("query.list", false, &AppStore::takeQueryList);
        add("vitals", false, &AppStore::takeVitals);
        read("analytics", true, Draft::analytics);
        add("nlog.status", false, &AppStore::takeNativeLogStatus);
        read("nlog", true, Draft::nativeLog);
        add("push.samples", false, &AppStore::takePushSamples);
        add("commands", false, &AppStore::takeCommands);
        add("result", false, &AppStore::takeResult);
        return t;
    }();
    return table;
}

const AppStore::Kind* AppStore::kindOf(const QString& kind)
{
    // The same few kinds come in every message: a small per-thread memo of
    // recent ones, holding its own copy of each text, spares hashing them.
    struct Slot {
        char16_t text[16];
        // No text has a length of -1, so a slot not yet filled cannot match.
        qsizetype size = -1;
        const Kind* entry = nullptr;
    };
    // One set of slots per thread, so they need no lock.
    thread_local Slot recent[16];
    const qsizetype n = kind.size();
    // An empty text has no first or last character to pick a slot with, and one over 16 does not
    // fit, so both go straight to the table. The longest kinds in the table, such as
    // "push.samples", have 12.
    if (n == 0 || n > 16) {
        const auto it = kinds().constFind(kind);
        return it == kinds().constEnd() ? nullptr : &*it;
    }
    const char16_t* text = reinterpret_cast<const char16_t*>(kind.constData());
    // Length, first and last character choose one of 16 slots. For "log" that is 3 * 31 + 108 +
    // 103 = 304, and 304 & 15 is slot 0. Kinds that share a slot merely push each other out, as
    // the text is compared below.
    Slot& slot = recent[(size_t(n) * 31 + text[0] + text[n - 1]) & 15];
    // The length is compared first, so memcmp reads only characters that were written to the slot.
    if (slot.size == n && std::memcmp(slot.text, text, size_t(n) * sizeof(char16_t)) == 0)
        return slot.entry;
    const auto it = kinds().constFind(kind);
    // An unknown kind is remembered too, as null, so its repeats are also spared the lookup.
    const Kind* entry = it == kinds().constEnd() ? nullptr : &*it;
    std::memcpy(slot.text, text, size_t(n) * sizeof(char16_t));
    slot.size = n;
    slot.entry = entry;
    return entry;
}

namespace {

// The readers of the kinds that only add records take the message either as
// a tree (JSONValue) or on the tape (JSONTapeValue), which read alike.
template <typename V>
LogEntry logOf(const V& message)
{
    // The device is not known while digesting; the null id stands in until apply() sets the real
    // one.
    return LogEntry::make(QUuid(), Wire::date(message.find(u"ts")),
                          text(message.find(u"level"), QStringLiteral("log")), text(message.find(u"msg")), QString());
}

template <typename V>
std::vector<LogEntry> nativeLogsOf(const V& message)
{
    const std::vector<V> entries = Wire::list(message.find(u"entries"));
    // Lines that the cap would drop at once are not built at all, so a huge
    // batch costs no more than a full list.
    const size_t first = entries.size() > size_t(AppStore::logsCap) ? entries.size() - size_t(AppStore::logsCap) : 0;
    std::vector<LogEntry> lines;
    // Each entry from first on makes one line, so this is exact. With a cap of 1000 and 1200
    // entries, first is 200 and the newest 1000 are built, taking the batch to be in order of
    // time.
    lines.reserve(entries.size() - first);
    for (size_t i = first; i < entries.size(); ++i) {
        const V& entry = entries[i];
        const QString tag = text(entry.find(u"tag"));
        const QString msg = text(entry.find(u"msg"));
        // Tag "wifi" and message "up" give "[wifi] up"; without a tag the message stands alone.
        // The last argument sets these lines apart from those of logOf(), which passes an empty
        // text.
        lines.push_back(LogEntry::make(QUuid(), Wire::date(entry.find(u"ts")), NativeLevel::map(text(entry.find(u"level"))),
                                       tag.isEmpty() ? msg : u'[' + tag + QStringLiteral("] ") + msg,
                                       QStringLiteral("native")));
    }
    return lines;
}

template <typename V>
ErrorEntry errorOf(const V& message)
{
    return ErrorEntry::make(QUuid(), Wire::date(message.find(u"ts")),
                            text(message.find(u"kind"), QStringLiteral("error")),
                            text(message.find(u"name"), QStringLiteral("Error")), text(message.find(u"msg")),
                            text(message.find(u"stack")));
}

template <typename V>
AnalyticsEvent analyticsOf(const V& message)
{
    return AnalyticsEvent::make(QUuid(), Wire::date(message.find(u"ts")),
                                text(message.find(u"provider"), QStringLiteral("?")),
                                text(message.find(u"kind"), QStringLiteral("event")), text(message.find(u"name")),
                                message.value(u"params"));
}

} // namespace

// Reads as much as can be read without the device. It gives a digest for every message: one
// without a text "t" has no kind and is ignored by take(), and one of an unknown kind has no entry
// and gets no further than the recorder.
template <typename V>
std::unique_ptr<AppStore::Digest> AppStore::digest(const V& message)
{
    auto d = std::make_unique<Digest>();
    const auto t = message.find(u"t");
    if (!t || !t->isString()) {
        d->needsTree = false;
        return d;
    }
    d->hasKind = true;
    d->kind = t->toString();
    // A "hello" is not in the table. take() knows it by its name before it looks at the entry, so
    // none is set here.
    if (d->kind == u"hello")
        return d;
    d->entry = kindOf(d->kind);
    // Without an entry it is read by nothing but the test centre, which
    // makes the tree when it wants it.
    d->needsTree = d->entry && d->entry->draft == Draft::none;
    if (!d->entry)
        return d;
    switch (d->entry->draft) {
    case Draft::none:
        break;
    case Draft::log:
        d->draft = logOf(message);
        break;
    case Draft::nativeLog:
        d->draft = nativeLogsOf(message);
        break;
    case Draft::error:
        d->draft = errorOf(message);
        break;
    case Draft::analytics:
        d->draft = analyticsOf(message);
        break;
    case Draft::netStart:
    case Draft::netUpdate:
    case Draft::netEnd:
    case Draft::wsFrame:
        readNetwork(message, *d);
        break;
    }
    return d;
}

// The template's body is in this file, so both forms must be instantiated here for callers
// elsewhere.
template std::unique_ptr<AppStore::Digest> AppStore::digest(const JSONValue&);
template std::unique_ptr<AppStore::Digest> AppStore::digest(const JSONTapeValue&);

std::unique_ptr<AppStore::Digest> AppStore::digest(const DecodedMessage& message)
{
    // One of the two has to be set: without a tape, the tree is dereferenced.
    return message.tape ? digest(*message.tape) : digest(*message.tree);
}

std::unique_ptr<AppStore::Digest> AppStore::digest(const LinkMessage& message)
{
    // A tree that is already there is used as it is. Otherwise the text goes onto a tape, which
    // spares building a tree for kinds read into a draft; if the tape cannot be made, the tree is
    // the fallback.
    if (!message.hasTree()) {
        const JSONTapeValue root = JSONTapeValue::parse(message.text());
        if (root)
            return digest(root);
    }
    return digest(message.tree());
}

void AppStore::handle(const QUuid& conn, const JSONValue& message, bool secure)
{
    // Opened before take(), because apply() puts several sorts of record into the pending vectors
    // and relies on a flush to follow.
    IntakeScope scope(*this);
    const LinkMessage m(message);
    take(conn, m, secure, *digest(message));
}

void AppStore::handle(const QUuid& conn, const LinkMessage& message, bool secure)
{
    IntakeScope scope(*this);
    take(conn, message, secure, *digest(message));
}

void AppStore::take(const QUuid& conn, const LinkMessage& message, bool secure, Digest& d)
{
    if (!d.hasKind)
        return;
    // Has to come before the device lookup, since a connection saying "hello" may not have a
    // device yet.
    if (d.kind == u"hello") {
        hello(conn, message.tree(), secure);
        return;
    }
    const auto dev = connToDevice_.constFind(conn);
    if (dev == connToDevice_.constEnd())
        return;
    const QUuid device = *dev;
    // The recorder comes before the checks below, so it also receives unknown kinds and messages a
    // pause will drop. Replayed messages are kept from it.
    if (!replaying_ && recorder_)
        recorder_->receive(device, d.kind, message);
    if (!d.entry)
        return;
    if (d.entry->droppedWhilePaused && paused_)
        return;
    if (d.entry->handler)
        (this->*(d.entry->handler))(device, message.tree());
    else
        apply(device, d);
}

// The type held by the draft decides what happens. A draft that was never filled, as when a
// network message has no id, matches no branch and changes nothing.
void AppStore::apply(const QUuid& device, Digest& d)
{
    auto& draft = d.draft;
    if (auto* log = std::get_if<LogEntry>(&draft)) {
        log->device = device;
        appendLog(std::move(*log));
    } else if (auto* lines = std::get_if<std::vector<LogEntry>>(&draft)) {
        if (lines->empty())
            return;
        for (LogEntry& line : *lines)
            line.device = device;
        // Same rule as appendLog(): inside a scope the batch queues behind lines already waiting,
        // so the order of arrival is kept.
        if (intakeDepth_ > 0) {
            pendingLogs_.insert(pendingLogs_.end(), std::make_move_iterator(lines->begin()),
                                std::make_move_iterator(lines->end()));
        } else {
            logs_.appendAll(std::move(*lines));
        }
    } else if (auto* error = std::get_if<ErrorEntry>(&draft)) {
        error->device = device;
        // Unlike logs, errors, analytics and requests go to the pending vectors without a look at
        // intakeDepth_, so the caller must have a scope open.
        pendingErrors_.push_back(std::move(*error));
    } else if (auto* event = std::get_if<AnalyticsEvent>(&draft)) {
        event->device = device;
        pendingAnalytics_.push_back(std::move(*event));
    } else if (auto* request = std::get_if<NetEntry>(&draft)) {
        // Two apps may both call a request "1", so the device is put in front before the id is
        // used in the shared list.
        request->id = idOf(device, request->id);
        request->device = device;
        pendingRequests_.push_back(std::move(*request));
    } else if (auto* update = std::get_if<NetUpdate>(&draft)) {
        applyNetUpdate(device, *update);
    } else if (auto* end = std::get_if<NetEnd>(&draft)) {
        applyNetEnd(device, *end);
    } else if (auto* frame = std::get_if<FrameDraft>(&draft)) {
        applyFrame(device, *frame);
    }
}

void AppStore::appendLog(LogEntry entry)
{
    if (intakeDepth_ > 0)
        pendingLogs_.push_back(std::move(entry));
    else
        logs_.append(std::move(entry));
}

QString AppStore::idOf(const QUuid& device, const QString& appId)
{
    // The prefix of the last device is kept, as messages tend to come in runs from one device. The
    // empty check covers the first call, when a null device would equal the unset idDevice_. The
    // result must match NetEntry::makeId(), which makes the socket keys that frames are looked up
    // by.
    if (device != idDevice_ || idPrefix_.isEmpty()) {
        idDevice_ = device;
        idPrefix_ = uuidText(device) + u':';
    }
    return idPrefix_ + appId;
}

namespace {

template <typename T>
void appendPending(CappedList<T>& list, std::vector<T>& pending)
{
    if (pending.empty())
        return;
    list.appendAll(std::move(pending));
    // A vector that was moved from may hold anything, so it is emptied explicitly before the next
    // batch.
    pending.clear();
}

} // namespace

void AppStore::flushIntake()
{
    // Only the outermost scope flushes; a clear inside one flushes first.
    appendPending(logs_, pendingLogs_);
    appendPending(requests_, pendingRequests_);
    appendPending(errors_, pendingErrors_);
    appendPending(analytics_, pendingAnalytics_);
    appendPending(wsFrames_, pendingFrames_);
    appendPending(journal_, pendingJournal_);
    // However many frames came in, the sockets are signalled once per flush, after the frames are
    // in their list. The flag is reset first, so that a frame taken in during the signal can set
    // it again.
    if (socketsDirty_) {
        socketsDirty_ = false;
        Q_EMIT socketsChanged();
    }
}

void AppStore::record(const QUuid& conn, const LinkMessage& message)
{
    // Replayed messages are already in the file they came from; messages of
    // connections that never said "hello" have no device to be saved under.
    if (replaying_)
        return;
    // takeLinkEvent() calls this after take(), so a "hello" that has just tied its connection to a
    // device can itself be recorded.
    const auto dev = connToDevice_.constFind(conn);
    if (dev == connToDevice_.constEnd())
        return;
    // Wall-clock milliseconds since the Unix epoch; the double keeps the fraction.
    const double now =
        std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (conn != journalConn_ || journalConnText_.isEmpty()) {
        journalConn_ = conn;
        journalConnText_ = uuidText(conn);
    }
    // The text is kept whole and the kind is not looked at, so messages dropped by a pause are
    // still in the journal.
    JournalEntry entry{journalConnText_, *dev, now, message.text()};
    if (intakeDepth_ > 0)
        pendingJournal_.push_back(std::move(entry));
    else
        journal_.append(std::move(entry));
}

QDateTime AppStore::date(const JSONValue* value)
{
    return Wire::date(value);
}

namespace {

QString stringOf(const JSONValue& v)
{
    // Text goes in bare, without JSON quotes, so the text "null" and the value null read alike.
    switch (v.type()) {
    case JSONValue::Type::String:
        return v.toString();
    case JSONValue::Type::Null:
        return QStringLiteral("null");
    case JSONValue::Type::Array:
    case JSONValue::Type::Object:
        return QString::fromUtf8(v.toPrettyJson());
    default:
        return v.preview();
    }
}

} // namespace

std::map<QString, QString> AppStore::strings(const JSONValue* value)
{
    std::map<QString, QString> result;
    // A missing value or one that is no object gives an empty map, so callers can pass the result
    // of find() unchecked.
    if (!value || !value->isObject())
        return result;
    for (const auto& [key, v] : value->toObject())
        result.emplace(key, stringOf(v));
    return result;
}

std::map<QString, QString> AppStore::strings(const JSONTapeValue& value)
{
    std::map<QString, QString> result;
    // Of equal keys the last counts, as in the tree.
    value.forEachMember([&](QString key, const JSONTapeValue& v) {
        // Text is read straight from the tape; other values are made into a tree value first, so
        // that stringOf() words them the same for both forms.
        result.insert_or_assign(std::move(key), v.isString() ? v.toString() : stringOf(v.toValue()));
    });
    return result;
}

void AppStore::takeNativeLogStatus(const QUuid& device, const JSONValue& message)
{
    NativeLogState state;
    state.running = Wire::boolean(message.find(u"running"));
    state.error = text(message, u"error");
    // The state is built afresh and replaces the old one whole, so an earlier error does not
    // outlive a status that has none.
    nativeLogs_[device] = state;
    Q_EMIT nativeLogsChanged(device);
}

} // namespace mirelto
