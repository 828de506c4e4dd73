#include "store/AppStore.h"

#include "network/HeaderText.h"
#include "store/DisplayHelpers.h"
#include "store/Wire.h"
#include "ui/Pretty.h"

namespace mirelto {

using Wire::text;
using Wire::textIfGiven;

namespace {

// The newest captured request of the device with the message's "id"; an
// update or end names the request it completes that way.
template <typename Requests>
std::optional<qsizetype> newestRequestRow(const Requests& requests, const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = textIfGiven(message.find(u"id"));
    if (!id)
        return std::nullopt;
    const QString key = NetEntry::makeId(device, *id);
    return requests.findLast([&](const NetEntry& e) { return e.id == key; });
}

JSONValue objectOrEmpty(const JSONValue& message, QStringView key)
{
    const JSONValue* v = message.find(key);
    return v && v->isObject() ? *v : JSONValue::object();
}

} // namespace

void AppStore::takeNetStart(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = textIfGiven(message.find(u"id"));
    if (!id)
        return;
    NetEntry e;
    e.id = NetEntry::makeId(device, *id);
    e.device = device;
    e.method = text(message, u"method", QStringLiteral("GET")).toUpper();
    e.url = text(message, u"url");
    e.started = date(message.find(u"ts"));
    e.requestHeaders = strings(message.find(u"headers"));
    e.requestBody = text(message, u"body");
    e.rule = ruleAction(message);
    e.operation = GraphQL::operation(e.requestBody);
    requests_.append(std::move(e));
}

void AppStore::takeNetUpdate(const QUuid& device, const JSONValue& message)
{
    const auto row = newestRequestRow(requests_, device, message);
    if (!row)
        return;
    NetEntry e = requests_[*row];
    if (auto method = textIfGiven(message.find(u"method")))
        e.method = method->toUpper();
    if (auto url = textIfGiven(message.find(u"url")))
        e.url = *url;
    // Any value replaces the headers, so a value that is not an object clears them.
    if (const JSONValue* headers = message.find(u"headers"))
        e.requestHeaders = strings(headers);
    if (auto body = textIfGiven(message.find(u"body")))
        e.requestBody = *body;
    requests_.replace(*row, std::move(e));
}

void AppStore::takeNetEnd(const QUuid& device, const JSONValue& message)
{
    const auto row = newestRequestRow(requests_, device, message);
    if (!row)
        return;
    NetEntry e = requests_[*row];
    e.status = Wire::integerIfGiven(message.find(u"status"));
    e.responseHeaders = strings(message.find(u"headers"));
    e.responseBody = text(message, u"body");
    e.durationMs = Wire::numberIfGiven(message.find(u"ms"));
    e.size = Wire::integerIfGiven(message.find(u"size"));
    if (auto error = textIfGiven(message.find(u"error")); error && !error->isEmpty())
        e.error = *error;
    e.done = true;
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
    hit.status = Wire::integer(response, u"status", 200);
    hit.responseHeaders = HeaderText::format(strings(response.find(u"headers")));
    hit.responseBody = Pretty::json(text(response, u"body"));

    const QString identity = hit.id();
    std::erase_if(breaks_, [&](const BreakHit& h) { return h.id() == identity; });
    breaks_.push_back(std::move(hit));
    Q_EMIT breaksChanged();

    // A device holding ever more requests lets its oldest through unchanged
    // rather than leaving it held with no way to answer it.
    const auto held = std::count_if(breaks_.begin(), breaks_.end(), [&](const BreakHit& h) { return h.device == device; });
    if (held > breaksPerDevice) {
        const auto oldest = std::find_if(breaks_.begin(), breaks_.end(), [&](const BreakHit& h) { return h.device == device; });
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
    std::erase_if(sockets_, [&](const WsConnection& s) { return s.id == key; });
    WsConnection s;
    s.id = key;
    s.device = device;
    s.url = text(message, u"url");
    s.opened = date(message.find(u"ts"));
    sockets_.push_back(std::move(s));

    const auto own = std::count_if(sockets_.begin(), sockets_.end(), [&](const WsConnection& x) { return x.device == device; });
    if (own > socketsPerDevice) {
        auto victim = std::find_if(sockets_.begin(), sockets_.end(), [&](const WsConnection& x) {
            return x.device == device && x.state != u"open" && x.state != u"connecting";
        });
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
    if (auto state = textIfGiven(message.find(u"state")))
        s->state = *state;
    if (auto code = Wire::integerIfGiven(message.find(u"code")))
        s->code = *code;
    if (auto reason = textIfGiven(message.find(u"reason")); reason && !reason->isEmpty())
        s->reason = *reason;
    Q_EMIT socketsChanged();
}

void AppStore::takeWsFrame(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> id = textIfGiven(message.find(u"id"));
    if (!id)
        return;
    const QString key = NetEntry::makeId(device, *id);
    WsFrame frame = WsFrame::make(key, device, date(message.find(u"ts")), text(message, u"dir") == u"out",
                                  text(message, u"data"), Wire::boolean(message, u"binary"),
                                  Wire::numberIfGiven(message.find(u"size")));
    const double size = frame.size;
    wsFrames_.append(std::move(frame));
    WsConnection* s = findSocket(sockets_, key);
    if (!s)
        return;
    if (s->state == u"connecting")
        s->state = QStringLiteral("open");
    s->frames += 1;
    s->bytes += size;
    Q_EMIT socketsChanged();
}

} // namespace mirelto
