/*
 * Keeps the registry of apps in step with their connections, and wires the store to the link
 * server. hello() finds a device by its key or registers a new one, then maps connection and
 * device to each other; closed() undoes the mapping but leaves the device listed, so a returning
 * app gets its old id back. Two hash indexes hold positions in the device list and are checked on
 * use, because the list can change without them. The setters emit a signal just when a value
 * really changes.
 */
#include "store/AppStore.h"

#include "link/DebugServer.h"
#include "localisation/L10n.h"
#include "store/IntakeDigest.h"
#include "store/Wire.h"
#include "service/Telemetry.h"

#include <QPointer>

namespace mirelto {

namespace {

// No value means the app did not send the field, which hello() needs to tell apart from an empty
// text when it updates a known device.
std::optional<QString> helloText(const JSONValue& message, QStringView key)
{
    return AppStore::nameIfGiven(message.find(key));
}

} // namespace

// The server must not be null: start() and the destructor use it unchecked.
AppStore::AppStore(std::unique_ptr<DebugServer> server, quint16 port, QObject* parent)
    : QObject(parent)
    , port_(port)
    , rules_(loadRules(&rulesNotice_))
    , server_(std::move(server))
{
    // The journal holds each message's text, shared with nobody for long.
    journal_.setByteBudget(journalBytes, [](const JournalEntry& e) { return qint64(e.text.size()); });
    // Counts two bytes per unit of length, as UTF-16 text takes. Bodies of 1000 and 3000 with a
    // URL of 50 weigh 2 * 4050 = 8100 bytes.
    requests_.setByteBudget(requestsBytes, [](const NetEntry& e) {
        return 2 * qint64(e.requestBody.size() + e.responseBody.size() + e.url.size());
    });
}

AppStore::~AppStore()
{
    // The server's callbacks hold the store weakly; clearing them first keeps
    // a late post from reaching a half-destroyed store.
    server_->onStatus = nullptr;
    server_->onMessage = nullptr;
    server_->onHandshakeFailed = nullptr;
    server_->onClose = nullptr;
    server_->onBatch = nullptr;
}

void AppStore::start()
{
    if (started_)
        return;
    // Set before the hook runs, so a hook that calls start() again returns at once.
    started_ = true;
    if (startHook_)
        startHook_();

    QPointer<AppStore> self(this);
    // Decoding and the reading that needs no store state happen on the link
    // thread; the main thread takes the batches in within its budget.
    server_->digest = [](const DecodedMessage& message) -> std::unique_ptr<LinkDigest> { return digest(message); };
    // The guard reads null once the store is gone, and the batch is then dropped.
    server_->onBatch = [self](LinkBatch batch) {
        if (self)
            self->takeLinkBatch(std::move(batch));
    };
    // Comes last: the server works on its own thread, so the digest and batch callbacks must be in
    // place before it can deliver anything.
    server_->start(port_);
}

void AppStore::setViewParts(TestCenter* tests, ApiClient* api, NativeSampler* sampler)
{
    tests_ = tests;
    api_ = api;
    sampler_ = sampler;
}

std::optional<QString> AppStore::nameIfGiven(const JSONValue* value)
{
    std::optional<QString> text = Wire::textIfGiven(value);
    // A name of 300 characters becomes its first 256. Names that differ only after that point come
    // out equal, which matters where they serve as keys.
    if (text && text->size() > maxNameLength)
        text->truncate(maxNameLength);
    return text;
}

// Emits no devicesChanged; hello() does that once the new device is in place. The connection maps
// are not touched either, so the device should no longer have a connection.
void AppStore::forgetDevice(const QUuid& device)
{
    if (const Device* gone = deviceWithId(device)) {
        // The indexes follow the list instead of being made again: a peer
        // inventing apps makes one device go for every one that comes.
        const size_t at = size_t(gone - devices_.data());
        // The default at + 1 can never equal at, so an absent key fails the test. An entry that
        // points at another device with the same key is kept too.
        if (deviceIndex_.value(gone->key, at + 1) == at)
            deviceIndex_.remove(gone->key);
        deviceIds_.remove(device);
        devices_.erase(devices_.begin() + qsizetype(at));
        // Positions behind the gap move down by one: with position 2 removed, 3 and 4 become 2 and
        // 3. Without this the indexes would point one device too far.
        for (size_t& i : deviceIndex_) {
            if (i > at)
                --i;
        }
        for (size_t& i : deviceIds_) {
            if (i > at)
                --i;
        }
    }
    if (selectedDevice_ == device)
        setSelectedDevice(std::nullopt);
    // Erasing by key returns how many entries went, so a map that held nothing for the device
    // sends no signal. The signal follows the erase, so listeners already see the entry gone.
    auto forget = [&](auto& map, auto signal) {
        if (map.erase(device) > 0)
            signal();
    };
    forget(nativeLogs_, [&] { Q_EMIT nativeLogsChanged(device); });
    forget(plugins_, [&] { Q_EMIT pluginsChanged(device); });
    // An internal lookup table that no view reads, hence no signal.
    pluginIndex_.erase(device);
    forget(pluginEvents_, [&] { Q_EMIT pluginEventsChanged(device); });
    forget(pluginData_, [&] { Q_EMIT pluginDataChanged(device); });
    forget(commands_, [&] { Q_EMIT commandsChanged(device); });
    forget(states_, [&] { Q_EMIT statesChanged(device); });
    forget(perfJS_, [&] { Q_EMIT perfChanged(device); });
    forget(perfNative_, [&] { Q_EMIT perfChanged(device); });
    forget(renderStats_, [&] { Q_EMIT renderStatsChanged(device); });
    forget(vitals_, [&] { Q_EMIT vitalsChanged(device); });
    forget(storages_, [&] { Q_EMIT storagesChanged(device); });
    forget(caches_, [&] { Q_EMIT cachesChanged(device); });
    forget(layouts_, [&] { Q_EMIT layoutsChanged(device); });
    forget(databases_, [&] { Q_EMIT databasesChanged(device); });
    forget(navs_, [&] { Q_EMIT navsChanged(device); });
    forget(queries_, [&] { Q_EMIT queriesChanged(device); });
    forget(pushSamples_, [&] { Q_EMIT pushSamplesChanged(device); });
    forget(cachePreviews_, [&] { Q_EMIT cachePreviewsChanged(device); });
    forget(dbResults_, [&] { Q_EMIT dbResultsChanged(device); });
    nativeInApp_.erase(device);
}

// Takes an id without checking that the registry knows it.
void AppStore::setSelectedDevice(std::optional<QUuid> device)
{
    if (selectedDevice_ == device)
        return;
    selectedDevice_ = device;
    Q_EMIT selectedDeviceChanged();
}

void AppStore::setPaused(bool paused)
{
    if (paused_ == paused)
        return;
    paused_ = paused;
    Q_EMIT pausedChanged();
}

void AppStore::setRevealRequest(std::optional<QString> id)
{
    // Asking for the same id twice in a row emits nothing; it has to be reset to none in between
    // to be heard again.
    if (revealRequest_ == id)
        return;
    revealRequest_ = std::move(id);
    Q_EMIT revealRequestChanged();
}

QString AppStore::uuidText(const QUuid& id)
{
    // The qualifier picks the namespace function. Without it the name would resolve to this
    // member, which would call itself without end.
    return mirelto::uuidText(id);
}

void AppStore::serverStatus(bool ok, const QString& text)
{
    // Flag and text are compared separately, so a new error text is announced even while the
    // server stays down.
    if (serverOK_ != ok) {
        serverOK_ = ok;
        Q_EMIT serverOKChanged();
    }
    if (serverError_ != text) {
        serverError_ = text;
        Q_EMIT serverErrorChanged();
    }
}

void AppStore::setConnectNotice(const QString& text)
{
    if (connectNotice_ == text)
        return;
    connectNotice_ = text;
    Q_EMIT connectNoticeChanged();
}

void AppStore::notice(const QUuid& device, const QString& level, const QString& text)
{
    // Notices count toward the cap like any line: an app that only ever
    // reconnects must not grow the list without bound.
    appendLog(LogEntry::make(device, QDateTime::currentDateTimeUtc(), level, text, QString()));
}

void AppStore::dropBreaksOf(const QUuid& device)
{
    const auto before = breaks_.size();
    std::erase_if(breaks_, [&](const BreakHit& h) { return h.device == device; });
    if (breaks_.size() != before)
        Q_EMIT breaksChanged();
}

// The result points into devices_, so adding or removing a device invalidates it.
Device* AppStore::deviceWithKey(const QString& key)
{
    // The range test comes first because a remembered position may lie past the end of a list that
    // has shrunk.
    auto valid = [&](size_t i) { return i < devices_.size() && devices_[i].key == key; };
    const auto hit = deviceIndex_.constFind(key);
    if (hit != deviceIndex_.constEnd() && valid(*hit))
        return &devices_[*hit];
    // A miss is final when the index has one entry per device. Otherwise devices may be missing
    // from it, and it is rebuilt before answering.
    if (hit == deviceIndex_.constEnd() && size_t(deviceIndex_.size()) == devices_.size())
        return nullptr;
    // The list changed behind the index (emptied, or reloaded): rebuild it,
    // keeping the first device of each key as the linear search would.
    deviceIndex_.clear();
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (!deviceIndex_.contains(devices_[i].key))
            deviceIndex_.insert(devices_[i].key, i);
    }
    const auto again = deviceIndex_.constFind(key);
    return again != deviceIndex_.constEnd() ? &devices_[*again] : nullptr;
}

const Device* AppStore::deviceWithId(const QUuid& id) const
{
    const auto valid = [&](size_t i) { return i < devices_.size() && devices_[i].id == id; };
    if (size_t(deviceIds_.size()) == devices_.size()) {
        const auto hit = deviceIds_.constFind(id);
        if (hit == deviceIds_.constEnd())
            return nullptr;
        if (valid(*hit))
            return &devices_[*hit];
    }
    // Emptied or changed behind the index: made again, keeping the first
    // device of an id as the linear search would.
    deviceIds_.clear();
    // insert() overwrites, so two devices with one id leave a single entry: 2 devices, 1 entry.
    // The size check below catches that, empties the index and walks the list, which returns the
    // first match. Lookups keep taking this slower way as long as the duplicate stays.
    for (size_t i = 0; i < devices_.size(); ++i)
        deviceIds_.insert(devices_[i].id, i);
    if (size_t(deviceIds_.size()) != devices_.size()) {
        deviceIds_.clear();
        for (size_t i = 0; i < devices_.size(); ++i) {
            if (devices_[i].id == id)
                return &devices_[i];
        }
        return nullptr;
    }
    const auto again = deviceIds_.constFind(id);
    return again != deviceIds_.constEnd() && valid(*again) ? &devices_[*again] : nullptr;
}

void AppStore::hello(const QUuid& conn, const JSONValue& message, bool secure)
{
    // A live app that speaks while a saved session is shown closes that session. During a replay
    // the hellos come from the file itself and must not end it.
    if (session_ && !replaying_)
        closeSession();

    const QString app = helloText(message, u"app").value_or(QStringLiteral("App"));
    const QString platform = helloText(message, u"platform").value_or(QString());
    const QString model = helloText(message, u"device").value_or(QString());
    const QString tab = helloText(message, u"tab").value_or(QString());
    // The tab is part of the key, so two tabs of one app are two devices. The os, rn and sdk texts
    // are not, so an app that updates its SDK remains the same device.
    const QString key = Device::makeKey(app, platform, model, tab);

    Device* found = deviceWithKey(key);
    QUuid deviceId;
    if (!found && qsizetype(devices_.size()) >= devicesKept) {
        // New devices are appended, so the first disconnected one in the list is the one
        // registered earliest, whenever it was last seen. This runs only when no device was found,
        // so found cannot be left dangling.
        const auto oldest = std::find_if(devices_.begin(), devices_.end(), [](const Device& d) { return !d.connected; });
        if (oldest != devices_.end())
            forgetDevice(oldest->id);
    }
    if (!found) {
        Device d;
        d.id = QUuid::createUuid();
        d.key = key;
        d.app = app;
        d.platform = platform;
        d.os = helloText(message, u"os").value_or(QString());
        d.model = model;
        d.rn = helloText(message, u"rn").value_or(QString());
        d.connected = true;
        d.sdk = helloText(message, u"sdk").value_or(QString());
        d.secure = secure;
        deviceId = d.id;
        // The size before the append is the position the new device will take: with 3 devices
        // listed it gets 3.
        deviceIndex_.insert(key, devices_.size());
        // Extended only while it matches the list; otherwise the next deviceWithId() rebuilds it.
        if (size_t(deviceIds_.size()) == devices_.size())
            deviceIds_.insert(d.id, devices_.size());
        devices_.push_back(std::move(d));
    } else {
        Device& d = *found;
        d.connected = true;
        // A field missing from the new hello keeps its earlier value, whereas a new device starts
        // with an empty text.
        if (auto os = helloText(message, u"os"))
            d.os = *os;
        if (auto rn = helloText(message, u"rn"))
            d.rn = *rn;
        if (auto sdk = helloText(message, u"sdk"))
            d.sdk = *sdk;
        d.secure = secure;
        deviceId = d.id;
        // The app came back on a new connection before the old one was seen to close. Unmapping
        // the old one keeps its late closing from marking the device disconnected.
        const auto old = deviceToConn_.constFind(deviceId);
        if (old != deviceToConn_.constEnd() && *old != conn)
            connToDevice_.remove(*old);
    }
    // A connection that spoke for another app before now speaks for this one
    // only: left mapped, the other app would look connected after this
    // connection closes and its commands would reach this app.
    const auto previous = connToDevice_.constFind(conn);
    // The last test makes sure the other device is still spoken for by this connection; if a
    // different one has taken it over, it stays connected.
    if (previous != connToDevice_.constEnd() && *previous != deviceId && deviceToConn_.value(*previous) == conn) {
        const QUuid other = *previous;
        deviceToConn_.remove(other);
        if (Device* x = deviceWithId(other))
            x->connected = false;
    }
    connToDevice_.insert(conn, deviceId);
    deviceToConn_.insert(deviceId, conn);
    Q_EMIT devicesChanged();

    if (secure)
        setConnectNotice(QString());

    // Replayed connections have no app behind them, so nothing is sent or tracked for them.
    if (!replaying_) {
        server_->send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("rules")},
                                         {QStringLiteral("list"), JSONValue(activeRules())}}),
                      conn);
        // Looked up again by id because the append above may have moved the list's storage. The
        // device was registered or found just now, so the result is used unchecked.
        const Device& d = *deviceWithId(deviceId);
        Telemetry::shared().track(QStringLiteral("device.connected"),
                                  JSONValue::object({{QStringLiteral("sdk"), d.sdk},
                                                     {QStringLiteral("platform"), platform}}));
        // An app being sampled that reconnects has to be told to start again on its new
        // connection.
        if (perfDevice_ == deviceId)
            server_->send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("perf.start")}}), conn);
    }

    dropBreaksOf(deviceId);
    notice(deviceId, QStringLiteral("info"), L10n::tr("▸ connected", "▸ подключено"));
    if (!secure && !replaying_) {
        notice(deviceId, QStringLiteral("warn"),
               L10n::tr("▸ This app uses an old MirelTo SDK without encryption. Update the SDK: unencrypted "
                        "connections will stop working in a future version.",
                        "▸ Приложение использует старый MirelTo SDK без шифрования. Обновите SDK: "
                        "незашифрованные подключения перестанут работать в одной из следующих версий."));
    }
}

void AppStore::closed(const QUuid& conn)
{
    const auto it = connToDevice_.constFind(conn);
    // Not a current registration: the connection never said hello, was replaced by a newer one, or
    // is set aside behind a saved session.
    if (it == connToDevice_.constEnd()) {
        closedWhileParked(conn);
        return;
    }
    // Copied before the erase, which invalidates the iterator.
    const QUuid device = *it;
    connToDevice_.erase(it);
    // Another connection speaks for the device now, so it stays connected and its data is left
    // alone.
    if (deviceToConn_.value(device) != conn)
        return;
    deviceToConn_.remove(device);

    Device* d = deviceWithId(device);
    if (d && d->connected) {
        d->connected = false;
        Q_EMIT devicesChanged();
    }
    dropBreaksOf(device);

    bool socketsTouched = false;
    // The app can no longer report these sockets closing, so they are marked here, with one signal
    // for all of them.
    for (WsConnection& s : sockets_) {
        if (s.device == device && (s.state == u"open" || s.state == u"connecting")) {
            s.state = QStringLiteral("closed");
            socketsTouched = true;
        }
    }
    if (socketsTouched)
        Q_EMIT socketsChanged();

    // Reset to a fresh state rather than erased, so the device still has an entry, and announced
    // without comparing.
    nativeLogs_[device] = NativeLogState{};
    Q_EMIT nativeLogsChanged(device);
}

void AppStore::handshakeFailed(bool broken)
{
    // A broken handshake returns before the certificate fetch, which is meant for the case where
    // none is there yet. Either notice goes away when hello() registers a secure connection.
    if (broken) {
        setConnectNotice(L10n::tr("An app tried to connect with a broken secure handshake.",
                                  "Приложение пыталось подключиться с повреждённым защищённым рукопожатием."));
        return;
    }
    if (identityFetch_)
        identityFetch_();
    setConnectNotice(L10n::tr("An app is waiting for a secure connection, but MirelTo has no connection certificate "
                              "yet. Connect to the internet once so MirelTo can get it.",
                              "Приложение ждёт защищённое подключение, но у MirelTo ещё нет сертификата "
                              "подключения. Подключитесь к интернету один раз, чтобы MirelTo его получил."));
}

} // namespace mirelto
