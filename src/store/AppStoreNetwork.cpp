/*
 * Follows the requests, breakpoint hits and sockets of an app. readNetwork() fills the drafts of
 * request and frame messages; the apply methods later match them by id, looking for a request
 * first among those still pending and then in requests_. Breakpoint hits and socket opens and
 * states come through handlers instead, and change breaks_ and sockets_ at once. Frames only mark
 * the sockets as changed, and flushIntake() sends that signal.
 */
#include "store/AppStore.h"

#include "platform/HeaderText.h"
#include "store/DisplayHelpers.h"
#include "store/IntakeDigest.h"
#include "json/JSONTape.h"
#include "store/Wire.h"
#include "ui/Pretty.h"

namespace mirelto {

using Wire::text;
using Wire::textIfGiven;

namespace {

JSONValue objectOrEmpty(const JSONValue& message, QStringView key)
{
    const JSONValue* v = message.find(key);
    // A missing key or a value of another type becomes an empty object, so the caller can look up
    // fields without testing first.
    return v && v->isObject() ? *v : JSONValue::object();
}

} // namespace

template <typename V>
void AppStore::readNetwork(const V& message, Digest& d)
{
    // Every one of these kinds names its request or socket; without an "id"
    // it changes nothing.
    const std::optional<QString> id = textIfGiven(message.find(u"id"));
    // The draft is left unfilled here, and apply() then finds nothing to do.
    if (!id)
        return;
    // digest() must have set d.entry before calling this.
    const Draft kind = d.entry->draft;
    if (kind == Draft::netStart) {
        NetEntry e;
        e.id = *id;
        e.method = text(message.find(u"method"), QStringLiteral("GET")).toUpper();
        e.url = text(message.find(u"url"));
        e.started = Wire::date(message.find(u"ts"));
        e.requestHeaders = strings(message.find(u"headers"));
        e.requestBody = text(message.find(u"body"));
        e.rule = ruleAction(message);
        // Works on the body set above, so it has to come after it.
        e.operation = GraphQL::operation(e.requestBody);
        d.draft = std::move(e);
    } else if (kind == Draft::netUpdate) {
        NetUpdate u;
        u.id = *id;
        // An update carries only what changed. Each field stays unset unless it was sent, and
        // applyNetUpdate() leaves the request's own value alone for those.
        if (auto method = textIfGiven(message.find(u"method")))
            u.method = method->toUpper();
        u.url = textIfGiven(message.find(u"url"));
        // Tested apart, because strings() turns missing headers into an empty map, which would
        // then wipe those the request already has.
        if (const auto headers = message.find(u"headers"))
            u.headers = strings(headers);
        u.body = textIfGiven(message.find(u"body"));
        d.draft = std::move(u);
    } else if (kind == Draft::netEnd) {
        NetEnd e;
        e.id = *id;
        e.status = Wire::integerIfGiven(message.find(u"status"));
        e.headers = strings(message.find(u"headers"));
        e.body = text(message.find(u"body"));
        e.ms = Wire::numberIfGiven(message.find(u"ms"));
        e.size = Wire::integerIfGiven(message.find(u"size"));
        // An empty error text counts as no error.
        if (auto error = textIfGiven(message.find(u"error")); error && !error->isEmpty())
            e.error = *error;
        d.draft = std::move(e);
    } else if (kind == Draft::wsFrame) {
        FrameDraft f;
        f.id = *id;
        // Socket and device stay blank until applyFrame() knows them. Only the exact text "out"
        // gives true for the direction; any other, or none, gives false.
        f.frame = WsFrame::make(QString(), QUuid(), Wire::date(message.find(u"ts")), text(message.find(u"dir")) == u"out",
                                text(message.find(u"data")), Wire::boolean(message.find(u"binary")),
                                Wire::numberIfGiven(message.find(u"size")));
        d.draft = std::move(f);
    }
}

template void AppStore::readNetwork(const JSONValue&, Digest&);
template void AppStore::readNetwork(const JSONTapeValue&, Digest&);

NetEntry* AppStore::pendingRequest(const QString& id)
{
    // Searched from the newest, so if an id was used twice in one batch the later request is
    // found. The pointer holds only until pendingRequests_ grows or is flushed.
    for (auto it = pendingRequests_.rbegin(); it != pendingRequests_.rend(); ++it) {
        if (it->id == id)
            return &*it;
    }
    return nullptr;
}

void AppStore::applyNetUpdate(const QUuid& device, NetUpdate& u)
{
    const QString key = idOf(device, u.id);
    // Moves the values out of the update, so it may run only once; the return after the pending
    // case sees to that.
    auto change = [&](NetEntry& e) {
        if (u.method)
            e.method = std::move(*u.method);
        if (u.url)
            e.url = std::move(*u.url);
        if (u.headers)
            e.requestHeaders = std::move(*u.headers);
        if (u.body)
            e.requestBody = std::move(*u.body);
    };
    // The newest request of that id: one appended in this batch first.
    if (NetEntry* waiting = pendingRequest(key)) {
        change(*waiting);
        return;
    }
    const auto row = requests_.findLast([&](const NetEntry& e) { return e.id == key; });
    // The request may never have been listed, or the cap may have pushed it out; the update is
    // then ignored.
    if (!row)
        return;
    // Changed in a copy and handed back through replace(), so the list itself carries out the
    // change instead of having a row altered behind its back.
    NetEntry e = requests_[*row];
    change(e);
    requests_.replace(*row, std::move(e));
}

void AppStore::applyNetEnd(const QUuid& device, NetEnd& end)
{
    const QString key = idOf(device, end.id);
    // Unlike an update, an end overwrites status, headers, body, duration and size even where the
    // message lacked them. Only the error is kept when none was sent. The values are moved out, so
    // this too may run only once.
    auto complete = [&](NetEntry& e) {
        e.status = end.status;
        e.responseHeaders = std::move(end.headers);
        e.responseBody = std::move(end.body);
        e.durationMs = end.ms;
        e.size = end.size;
        if (end.error)
            e.error = std::move(end.error);
        e.done = true;
    };
    if (NetEntry* waiting = pendingRequest(key)) {
        complete(*waiting);
        return;
    }
    const auto row = requests_.findLast([&](const NetEntry& e) { return e.id == key; });
    if (!row)
        return;
    NetEntry e = requests_[*row];
    complete(e);
    requests_.replace(*row, std::move(e));
}

void AppStore::takeBreakHit(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = textIfGiven(message.find(u"id"));
    if (!id)
        return;
    const JSONValue request = objectOrEmpty(message, u"request");
    const JSONValue response = objectOrEmpty(message, u"response");
    BreakHit hit;
    hit.device = device;
    hit.requestId = *id;
    hit.phase = text(message, u"phase", QStringLiteral("request"));
    hit.method = text(request, u"method", QStringLiteral("GET"));
    hit.url = text(request, u"url");
    hit.requestHeaders = HeaderText::format(strings(request.find(u"headers")));
    hit.requestBody = text(request, u"body");
    // A hit without a response, or with one lacking a status, starts from 200.
    hit.status = Wire::integer(response, u"status", 200);
    hit.responseHeaders = HeaderText::format(strings(response.find(u"headers")));
    hit.responseBody = Pretty::json(text(response, u"body"));

    const QString identity = hit.id();
    // A hit that comes again with the same identity replaces the earlier one and moves to the
    // back, where it counts as the newest. The identity is taken before the hit is moved away.
    std::erase_if(breaks_, [&](const BreakHit& h) { return h.id() == identity; });
    breaks_.push_back(std::move(hit));
    Q_EMIT breaksChanged();

    // A device holding ever more requests lets its oldest through unchanged
    // rather than leaving it held with no way to answer it.
    const auto held = std::count_if(breaks_.begin(), breaks_.end(), [&](const BreakHit& h) { return h.device == device; });
    // A message adds at most one hit, so one is let go per message. New hits go to the back, so
    // the first of this device is its oldest.
    if (held > breaksPerDevice) {
        const auto oldest = std::find_if(breaks_.begin(), breaks_.end(), [&](const BreakHit& h) { return h.device == device; });
        // Passed as a copy, so it stays whole even if resume() takes the element out of breaks_.
        resume(BreakHit(*oldest), false);
    }

    if (attention_)
        attention_();
}

void AppStore::takeWsOpen(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = textIfGiven(message.find(u"id"));
    if (!id)
        return;
    const QString key = NetEntry::makeId(device, *id);
    // An app may use an id again; the earlier connection goes, and its counts with it, which keeps
    // ids unique for findSocket().
    std::erase_if(sockets_, [&](const WsConnection& s) { return s.id == key; });
    WsConnection s;
    s.id = key;
    s.device = device;
    s.url = text(message, u"url");
    s.opened = date(message.find(u"ts"));
    sockets_.push_back(std::move(s));

    const auto own = std::count_if(sockets_.begin(), sockets_.end(), [&](const WsConnection& x) { return x.device == device; });
    if (own > socketsPerDevice) {
        // The oldest socket that is neither open nor connecting goes first. With a limit of 3 and
        // four sockets held, open, closed, open and connecting, the second is removed.
        auto victim = std::find_if(sockets_.begin(), sockets_.end(), [&](const WsConnection& x) {
            return x.device == device && x.state != u"open" && x.state != u"connecting";
        });
        // If all are live, the device's oldest goes. Since own is above the limit the device has
        // at least one socket, so this search finds one and erase gets a valid position.
        if (victim == sockets_.end())
            victim = std::find_if(sockets_.begin(), sockets_.end(), [&](const WsConnection& x) { return x.device == device; });
        sockets_.erase(victim);
    }
    Q_EMIT socketsChanged();
}

namespace {

// Socket ids are unique in the list (an open removes its namesakes), so the
// newest end, where live sockets are, is searched first.
WsConnection* findSocket(std::vector<WsConnection>& sockets, const QString& key)
{
    for (auto it = sockets.rbegin(); it != sockets.rend(); ++it) {
        if (it->id == key)
            return &*it;
    }
    return nullptr;
}

} // namespace

void AppStore::takeWsState(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = textIfGiven(message.find(u"id"));
    if (!id)
        return;
    WsConnection* s = findSocket(sockets_, NetEntry::makeId(device, *id));
    if (!s)
        return;
    // Only fields that were sent are changed, and an empty reason does not wipe one given before.
    if (auto state = textIfGiven(message.find(u"state")))
        s->state = *state;
    if (auto code = Wire::integerIfGiven(message.find(u"code")))
        s->code = *code;
    if (auto reason = textIfGiven(message.find(u"reason")); reason && !reason->isEmpty())
        s->reason = *reason;
    Q_EMIT socketsChanged();
}

void AppStore::applyFrame(const QUuid& device, FrameDraft& f)
{
    const QString key = idOf(device, f.id);
    WsFrame& frame = f.frame;
    frame.socket = key;
    frame.device = device;
    // Read now, because the frame is moved away on the next line and its size is still needed for
    // the socket's total.
    const double size = frame.size;
    // The frame is kept even if its socket is not in the list; only the counting below needs the
    // socket.
    pendingFrames_.push_back(std::move(frame));
    WsConnection* s = findSocket(sockets_, key);
    if (!s)
        return;
    // Frames show that the connection is up, so the socket need not wait for a state message.
    // Other states are left alone, so a late frame does not reopen a closed socket.
    if (s->state == u"connecting")
        s->state = QStringLiteral("open");
    s->frames += 1;
    s->bytes += size;
    // The signal waits for flushIntake(), so a burst of frames does not send one each.
    socketsDirty_ = true;
}

} // namespace mirelto
