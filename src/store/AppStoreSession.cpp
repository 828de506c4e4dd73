#include "store/AppStore.h"

#include "localisation/L10n.h"

#include <QSet>

#include <algorithm>

#include <chrono>

namespace mirelto {

namespace {

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The connection key of a saved element: a string as it is, any other value
// in its text form, so that "1" and 1 share a connection; none is the empty text.
QString connectionKey(const JSONValue* c)
{
    if (!c)
        return QString();
    return c->isString() ? c->toString() : c->preview();
}

} // namespace

void AppStore::setSessionError(const QString& text)
{
    if (sessionError_ == text)
        return;
    sessionError_ = text;
    Q_EMIT sessionErrorChanged();
}

std::optional<QByteArray> AppStore::sessionData() const
{
    QSet<QUuid> inView;
    for (const Device& d : devices_) {
        if (matches(d.id))
            inView.insert(d.id);
    }
    JSONArray messages;
    for (const JournalEntry& e : journal_) {
        if (!inView.contains(e.device))
            continue;
        messages.push_back(JSONValue::object(
            {{QStringLiteral("c"), e.conn}, {QStringLiteral("at"), e.at}, {QStringLiteral("m"), e.message}}));
    }
    const JSONValue file = JSONValue::object({{QStringLiteral("format"), QStringLiteral("mirelto-session")},
                                              {QStringLiteral("version"), 2},
                                              {QStringLiteral("saved"), nowMs()},
                                              {QStringLiteral("messages"), JSONValue(std::move(messages))}});
    JSONWriteResult written = file.write(JSONWriteOptions{});
    if (!written.ok)
        return std::nullopt;
    return std::move(written.bytes);
}

std::optional<QString> AppStore::loadSession(const QByteArray& bytes, const QString& name)
{
    const JSONParseResult parsed = JSONValue::parseUtf8(bytes);
    if (!parsed || !parsed.value->isObject())
        return L10n::tr("The file is not valid JSON", "Файл не JSON");
    const JSONValue& file = *parsed.value;
    const JSONValue* format = file.find(u"format");
    const JSONValue* messages = file.find(u"messages");
    if (!format || !format->isString() || format->toString() != u"mirelto-session" || !messages
        || !messages->isArray())
        return L10n::tr("This is not a MirelTo session file", "Это не файл сессии MirelTo");

    // Loading over a shown session keeps the live apps parked by the first load.
    if (!session_)
        parkLiveLinks();
    connToDevice_.clear();
    deviceToConn_.clear();
    if (!devices_.empty()) {
        devices_.clear();
        Q_EMIT devicesChanged();
    }
    setSelectedDevice(std::nullopt);
    setPaused(false);
    clearAll();
    journal_.clear();
    replaying_ = true;

    QHash<QString, QUuid> connections;
    for (const JSONValue& element : messages->toArray()) {
        if (!element.isObject())
            continue;
        const JSONValue* m = element.find(u"m");
        if (!m || !m->isObject())
            continue;
        QUuid& conn = connections[connectionKey(element.find(u"c"))];
        if (conn.isNull())
            conn = QUuid::createUuid();
        const JSONValue* at = element.find(u"at");
        if (at && !m->find(u"ts")) {
            // The intake dates items from "ts"; the receipt time stands in.
            JSONValue dated = *m;
            dated.mutableObject()[QStringLiteral("ts")] = *at;
            handle(conn, dated, true);
        } else {
            handle(conn, *m, true);
        }
    }

    replaying_ = false;
    connToDevice_.clear();
    deviceToConn_.clear();
    for (Device& d : devices_)
        d.connected = false;
    if (!devices_.empty())
        Q_EMIT devicesChanged();
    bool socketsTouched = false;
    for (WsConnection& s : sockets_) {
        if (s.state == u"open" || s.state == u"connecting") {
            s.state = QStringLiteral("closed");
            socketsTouched = true;
        }
    }
    if (socketsTouched)
        Q_EMIT socketsChanged();
    if (!breaks_.empty()) {
        breaks_.clear();
        Q_EMIT breaksChanged();
    }

    const JSONValue* saved = file.find(u"saved");
    QDateTime date = QDateTime::currentDateTimeUtc();
    if (saved && saved->isNumber() && saved->toDouble() > 0) {
        // Clamped to the range a date can hold before it becomes an integer.
        const double ms = std::min(saved->toDouble(), 8.64e15);
        date = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
    }
    session_ = SessionInfo{name, date};
    Q_EMIT sessionChanged();
    setSessionError(QString());
    return std::nullopt;
}

void AppStore::parkLiveLinks()
{
    if (deviceToConn_.isEmpty()) {
        parked_.reset();
        return;
    }
    ParkedLinks links;
    for (const Device& d : devices_) {
        if (deviceToConn_.contains(d.id))
            links.devices.push_back(d);
    }
    links.connToDevice = connToDevice_;
    links.deviceToConn = deviceToConn_;
    parked_ = std::move(links);
}

void AppStore::restoreLiveLinks()
{
    if (!parked_)
        return;
    ParkedLinks links = std::move(*parked_);
    parked_.reset();
    devices_ = std::move(links.devices);
    connToDevice_ = std::move(links.connToDevice);
    deviceToConn_ = std::move(links.deviceToConn);
    Q_EMIT devicesChanged();
    // Rules changed while the session was shown reached no app.
    broadcastRules();
}

bool AppStore::closedWhileParked(const QUuid& conn)
{
    if (!parked_)
        return false;
    const auto it = parked_->connToDevice.constFind(conn);
    if (it == parked_->connToDevice.constEnd())
        return false;
    const QUuid device = *it;
    parked_->connToDevice.erase(it);
    if (parked_->deviceToConn.value(device) == conn) {
        parked_->deviceToConn.remove(device);
        std::erase_if(parked_->devices, [&](const Device& d) { return d.id == device; });
    }
    return true;
}

} // namespace mirelto
