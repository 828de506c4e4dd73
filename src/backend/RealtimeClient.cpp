/*
 * Keeps one live connection, either a WebSocket or a server-sent event stream, together with its
 * form, snippets and message log. open() drops the previous transport, checks the URL and headers
 * and starts the new one; its callbacks compare their socket or task id with socket_ or stream_,
 * so late ones from a replaced connection are ignored. Endings reported by the transport meet in
 * closed(), which may schedule another open(). Incoming messages wait in pending_ and reach
 * messages_ in batches. Form edits go through edit(), which schedules a delayed save, and header
 * credentials are restored once BackendSecrets has loaded.
 */
#include "backend/RealtimeClient.h"

#include "backend/BackendFiles.h"
#include "backend/BackendSecrets.h"
#include "backend/BackendStateSave.h"
#include "backend/HeaderFields.h"
#include "backend/StrictJSON.h"
#include "localisation/FeatureStrings.h"
#include "panels/TurnCoalescer.h"
#include "platform/HttpEngine.h"
#include "store/JSONValue.h"
#include "updater/Telemetry.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <array>
#include <cstring>
#include <memory>

namespace mirelto {

namespace {

const QString stateScope = RealtimeFiles::folder + QLatin1Char('/') + RealtimeFiles::state;

// A version 4 UUID from the fast generator: a flood of messages must not
// cost a system call each, and these ids only tell entries apart.
QUuid entryId()
{
    std::array<quint32, 4> words;
    QRandomGenerator::global()->fillRange(words.data(), words.size());
    std::array<char, 16> bytes;
    std::memcpy(bytes.data(), words.data(), bytes.size());
    // Sets the version and variant bits: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes
    // 0xBF.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// Header names are case-insensitive, so any spelling the user types has to match.
bool isSubprotocolHeader(const QString& name)
{
    return name.compare(QLatin1String("Sec-WebSocket-Protocol"), Qt::CaseInsensitive) == 0;
}

} // namespace

RealtimeClient::RealtimeClient(HttpEngine* engine, BackendSecrets* secrets, QObject* parent)
    : QObject(parent), engine_(engine), secrets_(secrets ? secrets : &BackendSecrets::shared()),
      logLater_(new TurnCoalescer([this] { flushLog(); }, this))
{
    messages_.setByteBudget(logByteBudget, [](const RealtimeMessage& m) { return m.bytes(); });
    // Has to exist before secretsLoaded() can run, since that calls into it.
    save_ = new BackendStateSave(*secrets_, saveDelayMs, [this] { saveState(); }, this);
    handshakeTimer_.setSingleShot(true);
    // Covers a handshake that never finishes. The state test keeps a late timeout from ending a
    // connection that is already up.
    connect(&handshakeTimer_, &QTimer::timeout, this, [this] {
        if (socket_ && state_ == State::connecting)
            closed(HttpEngine::errorText(HttpError::timedOut));
    });
    // Fills headers_ and keptSecrets_, which secretsLoaded() needs, so it comes before the secrets
    // are hooked up.
    load();
    // Without a keyring the log says that credential headers last only this run.
    const auto keyringNotice = [this] {
        if (const UserNotice& n = secrets_->notice(); !n.text.isEmpty())
            log(UserNotice::joined({n}));
    };
    connect(secrets_, &BackendSecrets::noticeChanged, this, keyringNotice);
    keyringNotice();
    // Connected before load() is called, so a signal emitted from inside that call is not missed.
    // Secrets that are already loaded are applied directly.
    connect(secrets_, &BackendSecrets::loaded, this, &RealtimeClient::secretsLoaded);
    if (secrets_->isLoaded())
        secretsLoaded();
    else
        secrets_->load();
}

RealtimeClient::~RealtimeClient()
{
    // Writes a pending save while the fields it reads still exist.
    save_->flush();
    if (socket_) {
        // Cut off first, or the signals of abort() would reach socketEnded() in an object that is
        // being destroyed.
        socket_->disconnect(this);
        socket_->abort();
    }
}

HttpEngine& RealtimeClient::engine() { return engine_ ? *engine_ : HttpEngine::shared(); }

// Files.

void RealtimeClient::load()
{
    // Assigns the fields directly rather than through edit(), so loading emits no change signals
    // and schedules no save. A state that does not parse leaves the defaults untouched.
    const QString stateNotice = BackendFiles::load(RealtimeFiles::folder, RealtimeFiles::state, [this](const JSONValue& v) {
        std::optional<RealtimeState> state = RealtimeState::fromJSON(v);
        if (!state)
            return false;
        url_ = state->url;
        headers_ = std::move(state->headers);
        // Read from the raw JSON and held until secretsLoaded() uses it up.
        keptSecrets_ = ApiKeptSecrets::read(v);
        proto_ = state->proto;
        autoReconnect_ = state->autoReconnect;
        draft_ = state->draft;
        return true;
    });
    if (!stateNotice.isEmpty())
        log(stateNotice);
    const QString snippetsNotice =
        BackendFiles::load(RealtimeFiles::folder, RealtimeFiles::snippets, [this](const JSONValue& v) {
            auto list = RealtimeSnippet::listFromJSON(v);
            if (list)
                snippets_ = std::move(*list);
            return list.has_value();
        });
    if (!snippetsNotice.isEmpty())
        log(snippetsNotice);
}

void RealtimeClient::secretsLoaded()
{
    // The exchange leaves keptSecrets_ empty, so a repeated call passes no names. Restoring comes
    // before save_ is told, so a save it then lets through sees the restored header values.
    if (secrets_->restore(stateScope, headers_, std::exchange(keptSecrets_, {})))
        Q_EMIT headersChanged();
    save_->secretsLoaded();
}

bool RealtimeClient::headerLost(const ApiPair& row) const
{
    return secrets_->lost(stateScope, row);
}

void RealtimeClient::scheduleSave() { save_->schedule(); }

void RealtimeClient::flush() { save_->flush(); }

// Runs as the callback of save_. The JSON is made by secrets_ rather than from the state directly,
// because it decides how header credentials are stored. stateSaved is emitted even when writing
// failed; the log then holds the reason.
void RealtimeClient::saveState()
{
    RealtimeState state;
    state.url = url_;
    state.headers = headers_;
    state.proto = proto_;
    state.autoReconnect = autoReconnect_;
    state.draft = draft_;
    if (const QString notice = BackendFiles::saveOrNotice(secrets_->stateJSON(stateScope, state),
                                                          RealtimeFiles::folder, RealtimeFiles::state);
        !notice.isEmpty())
        log(notice);
    Q_EMIT stateSaved();
}

void RealtimeClient::writeSnippets()
{
    if (const QString notice = BackendFiles::saveOrNotice(recordsToJSON(snippets_), RealtimeFiles::folder, RealtimeFiles::snippets); !notice.isEmpty())
        log(notice);
}

// Fields.

template <typename T>
void RealtimeClient::edit(T& field, T value, void (RealtimeClient::*changed)())
{
    // The signal is emitted after the assignment, so a slot that reads the field sees the new
    // value. An equal value emits nothing but still schedules a save.
    if (field != value) {
        field = std::move(value);
        Q_EMIT(this->*changed)();
    }
    // Whoever edits, the form is saved a moment after the last edit.
    scheduleSave();
}

void RealtimeClient::setUrl(const QString& text) { edit(url_, text, &RealtimeClient::urlChanged); }

void RealtimeClient::setHeaders(std::vector<ApiPair> rows)
{
    edit(headers_, std::move(rows), &RealtimeClient::headersChanged);
}

void RealtimeClient::setProto(RealtimeProtocol proto) { edit(proto_, proto, &RealtimeClient::protoChanged); }

void RealtimeClient::setAutoReconnect(bool on) { edit(autoReconnect_, on, &RealtimeClient::autoReconnectChanged); }

void RealtimeClient::setDraft(const QString& text) { edit(draft_, text, &RealtimeClient::draftChanged); }

// Unlike the form fields, snippets are written at once, and the signal is emitted even for an
// equal list.
void RealtimeClient::setSnippets(std::vector<RealtimeSnippet> list)
{
    snippets_ = std::move(list);
    writeSnippets();
    Q_EMIT snippetsChanged();
}

void RealtimeClient::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

// The log.

void RealtimeClient::append(RealtimeDirection direction, const QString& text, const QString& event,
                            const QString& eventID, bool binary)
{
    // Entries keep arrival order: incoming ones still waiting go first.
    flushLog();
    messages_.append(RealtimeMessage {entryId(), direction, QDateTime::currentMSecsSinceEpoch(), text, event, eventID,
                                      binary});
}

void RealtimeClient::receive(QString text, QString event, QString eventID, bool binary)
{
    // The id and time are taken on arrival, not when the batch is written, so waiting does not
    // shift the timestamps.
    pending_.push_back(RealtimeMessage {entryId(), RealtimeDirection::incoming, QDateTime::currentMSecsSinceEpoch(),
                                        std::move(text), std::move(event), std::move(eventID), binary});
    // More than the log holds would only be dropped again.
    if (qsizetype(pending_.size()) > logLimit)
        pending_.erase(pending_.begin(), pending_.begin() + (qsizetype(pending_.size()) - logLimit));
    logLater_->request();
}

void RealtimeClient::flushLog()
{
    // The queue is about to be emptied, so a flush already requested would have nothing to do.
    logLater_->cancel();
    if (pending_.empty())
        return;
    // pending_ is emptied before the append, so a flush triggered from within it cannot add the
    // same messages twice.
    messages_.appendAll(std::exchange(pending_, {}));
}

void RealtimeClient::clearMessages()
{
    // The waiting queue goes too; otherwise the next flush would bring back messages that arrived
    // before the clear.
    logLater_->cancel();
    pending_.clear();
    messages_.clear();
}

// Connections.

void RealtimeClient::open()
{
    // Opening while connected replaces the connection. The new generation makes a reconnect timer
    // left from the previous one do nothing.
    teardown();
    ++generation_;

    // Variables are resolved on each open, reconnects included. The resolved text is kept apart so
    // that an error shows it before the scheme is swapped.
    const QString typed = vars_.resolve(url_.trimmed());
    QString text = typed;
    if (proto_ == RealtimeProtocol::ws) {
        if (text.startsWith(QLatin1String("http://")))
            text.replace(0, 7, QStringLiteral("ws://"));
        if (text.startsWith(QLatin1String("https://")))
            text.replace(0, 8, QStringLiteral("wss://"));
    }
    // Strict parsing rejects a malformed address instead of quietly repairing it into a different
    // one.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = proto_ == RealtimeProtocol::ws ? (scheme == u"ws" || scheme == u"wss")
                                                        : (scheme == u"http" || scheme == u"https");
    if (text.isEmpty() || !url.isValid() || !allowed) {
        log(BL::t(L10nText::of("Invalid URL: {1}", typed), L10nText::of("Некорректный URL: {1}", typed)));
        return;
    }

    HttpHeaders headers;
    for (const ApiPair& row : secrets_->sendable(stateScope, headers_)) {
        if (!row.enabled || row.key.isEmpty())
            continue;
        const QString name = vars_.resolve(row.key);
        const QString value = vars_.resolve(row.value);
        // A line break would end the field early and smuggle in another.
        if (!HttpEngine::isToken(name.toUtf8()) || !HttpEngine::isFieldValue(value)) {
            // One bad header stops the whole attempt. This happens before the state becomes
            // connecting, so no reconnect is scheduled.
            log(BL::t(L10nText::of("Invalid header: {1}", name), L10nText::of("Некорректный заголовок: {1}", name)));
            return;
        }
        setHeaderField(headers, name, value);
    }

    // Comes before the transport starts, because closed() ignores failures while the state is
    // disconnected and the handshake timer acts only while connecting.
    setState(State::connecting);
    const QString shown = url.toString(QUrl::FullyEncoded);
    log(BL::t(L10nText::of("Connecting to {1}", shown), L10nText::of("Подключение к {1}", shown)));
    const QString proto = proto_ == RealtimeProtocol::sse ? QStringLiteral("sse") : QStringLiteral("ws");
    Telemetry::shared().track(QStringLiteral("backend.realtime.connect"), JSONValue::object({{"proto", proto}}));

    if (proto_ == RealtimeProtocol::sse)
        openStream(url, std::move(headers));
    else
        openSocket(url, headers);
}

// Drops whichever transport is running but neither changes state_ nor logs; that is left to the
// callers. With nothing running it just resets the parser.
void RealtimeClient::teardown()
{
    handshakeTimer_.stop();
    if (QWebSocket* socket = socket_.data()) {
        // The pointer is cleared and the signals are cut before closing, so the close does not
        // come back through socketEnded().
        socket_ = nullptr;
        socket->disconnect(this);
        // Only an open socket can say goodbye; any other is simply dropped.
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->close(QWebSocketProtocol::CloseCodeNormal);
        else
            socket->abort();
        // Deletion is deferred because this can run inside one of the socket's own signals, by way
        // of socketEnded() and closed().
        socket->deleteLater();
    }
    // stream_ is zeroed before the cancel, so streamDone() discards the cancellation as stale.
    if (const quint64 task = std::exchange(stream_, 0))
        engine().cancel(task);
    // A fresh parser forgets a half-received event, while the last event ID is carried over for
    // the next request to send.
    SSEParser fresh(parser_.limit());
    fresh.setLastEventID(parser_.lastEventID());
    parser_ = std::move(fresh);
}

void RealtimeClient::disconnect()
{
    // Set first: it keeps closed() from scheduling a reconnect and disarms one that is already
    // waiting. During that wait the state is already disconnected, so nothing more is logged.
    userClosed_ = true;
    teardown();
    if (state_ != State::disconnected) {
        setState(State::disconnected);
        log(BL::t("Disconnected", "Отключено"));
    }
}

void RealtimeClient::send(const QString& text)
{
    if (proto_ == RealtimeProtocol::sse || !socket_ || state_ != State::connected || text.isEmpty())
        return;
    const QString resolved = vars_.resolve(text);
    // The message is logged before any error, so the error line follows the text it belongs to.
    // Text that resolves to nothing sends 0 bytes and is not treated as a failure.
    const qint64 sent = socket_->sendTextMessage(resolved);
    append(RealtimeDirection::outgoing, resolved);
    if (sent <= 0 && !resolved.isEmpty())
        log(socket_->errorString());
}

void RealtimeClient::closed(const QString& reason)
{
    // The first report of an ending wins. Qt may signal both an error and a disconnect for one
    // socket, and the second must not log again or start another timer.
    if (state_ == State::disconnected)
        return;
    setState(State::disconnected);
    log(reason.isEmpty() ? BL::t("Connection closed", "Соединение закрыто") : reason);
    teardown();
    if (!autoReconnect_ || userClosed_)
        return;
    // If generation 4 ends and the user opens generation 5 during the wait, the timer finds the
    // numbers differ and leaves the new connection alone.
    const int generation = generation_;
    log(BL::t("Reconnecting in 2 s", "Переподключение через 2 с"));
    QTimer::singleShot(reconnectDelayMs, this, [this, generation] {
        if (generation_ == generation && !userClosed_ && state_ == State::disconnected)
            open();
    });
}

// WebSocket.

void RealtimeClient::openSocket(const QUrl& url, const std::vector<std::pair<QString, QString>>& headers)
{
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
    QNetworkRequest request(url);
    QStringList subprotocols;
    // Subprotocols go through the handshake options instead of a raw header. "chat, v2,," yields
    // "chat" and "v2".
    for (const auto& [name, value] : headers) {
        if (isSubprotocolHeader(name)) {
            for (const QString& part : value.split(u',', Qt::SkipEmptyParts))
                if (const QString p = part.trimmed(); !p.isEmpty())
                    subprotocols.push_back(p);
            continue;
        }
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    }
    QWebSocketHandshakeOptions options;
    options.setSubprotocols(subprotocols);

    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket != socket_)
            return;
        handshakeTimer_.stop();
        setState(State::connected);
        const QString chosen = socket->subprotocol();
        log(chosen.isEmpty() ? BL::t("Connected", "Подключено")
                             : BL::t("Connected", "Подключено") + QStringLiteral(" · ") + chosen);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == socket_)
            receive(text);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& bytes) {
        if (socket != socket_)
            return;
        // Stateless decoding reports a character cut off at the end as an error instead of holding
        // it for more input. Bytes that are not UTF-8 are shown as Base64, so FF 00 appears as
        // "/wA=".
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        if (decoder.hasError())
            text = QString::fromLatin1(bytes.toBase64());
        receive(std::move(text), {}, {}, true);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { socketEnded(socket); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket] { socketEnded(socket); });

    // Assigned before open(), because the handlers ignore signals from a socket that is not
    // socket_.
    socket_ = socket;
    handshakeTimer_.start(handshakeTimeoutMs);
    socket->open(request, options);
}

void RealtimeClient::socketEnded(QWebSocket* socket)
{
    if (socket != socket_)
        return;
    // A dropped or refused connection carries a socket error (which Qt may
    // report before or after the end); a close frame leaves none.
    if (socket->error() != QAbstractSocket::UnknownSocketError) {
        closed(socket->errorString());
        return;
    }
    // Code 1000 with the reason "bye" reads "Closed with code 1000 · bye".
    QString reason = BL::t(L10nText::of("Closed with code {1}", int(socket->closeCode())),
                           L10nText::of("Закрыто с кодом {1}", int(socket->closeCode())));
    if (!socket->closeReason().isEmpty())
        reason += QStringLiteral(" · ") + socket->closeReason();
    closed(reason);
}

// Event streams.

void RealtimeClient::openStream(const QUrl& url, std::vector<std::pair<QString, QString>> headers)
{
    setHeaderField(headers, QStringLiteral("Accept"), QStringLiteral("text/event-stream"));
    setHeaderField(headers, QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
    // Tells the server which event arrived last, so that it can resume from there after a
    // reconnect.
    if (!parser_.lastEventID().isEmpty())
        setHeaderField(headers, QStringLiteral("Last-Event-ID"), parser_.lastEventID());

    HttpRequest request;
    request.url = url.toString(QUrl::FullyEncoded);
    request.headers = std::move(headers);
    request.timeout = streamIdleTimeout;
    request.totalTimeout = streamTotalTimeout;
    request.followRedirects = true;
    request.verifyTls = true;

    // The engine gives the id only once the request is on its way.
    auto id = std::make_shared<quint64>(0);
    HttpHandlers handlers;
    handlers.response = [this, id](const HttpResult& head) {
        QString contentType;
        for (const auto& [name, value] : head.headers)
            if (name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
                contentType = value;
        streamHead(*id, head.status, contentType);
    };
    handlers.data = [this, id](const QByteArray& bytes) { streamData(*id, bytes); };
    handlers.finished = [this, id](const HttpResult& result) {
        streamDone(*id, result.ok(), result.error == HttpError::cancelled, result.errorText);
    };
    *id = engine().send(std::move(request), this, std::move(handlers));
    // From here the id held by the handlers equals stream_ for as long as this request is the
    // current one. The code counts on handlers running after send() has returned, since until then
    // their id is 0.
    stream_ = *id;
    streamAllowed_ = false;
    streamRefused_ = false;
}

void RealtimeClient::streamHead(quint64 task, int status, const QString& contentType)
{
    // A response to a replaced request is cancelled so that it does not go on downloading.
    if (task != stream_ || stream_ == 0) {
        engine().cancel(task);
        return;
    }
    // Any 2xx status opens the gate for streamData(). The line logged reads like "Connected · HTTP
    // 200 · text/event-stream".
    if (status >= 200 && status <= 299) {
        setState(State::connected);
        QString text = BL::t("Connected", "Подключено") + QStringLiteral(" · HTTP ") + QString::number(status);
        if (!contentType.isEmpty())
            text += QStringLiteral(" · ") + contentType;
        log(text);
        streamAllowed_ = true;
        return;
    }
    log(QStringLiteral("HTTP ") + QString::number(status));
    // Set before the cancel, so streamDone() sees it even if it is called from inside. It is
    // streamDone() that then ends the connection, which may lead to a reconnect.
    streamRefused_ = true;
    engine().cancel(task);
}

void RealtimeClient::streamData(quint64 task, const QByteArray& bytes)
{
    // The body of a refused response, such as an error page, must not reach the event parser.
    if (task != stream_ || !streamAllowed_)
        return;
    std::vector<SSEEvent> events = parser_.feed(bytes);
    const std::vector<qsizetype> drops = parser_.takeDropPositions();
    const qint64 mib = parser_.limit() >> 20;
    // A position counts the events that came before the drop: with two events, 1 is logged between
    // them and 2 after both. That is why the loop runs one step past the last event.
    size_t drop = 0;
    // Each drop is logged where it happened among the events.
    for (size_t i = 0; i <= events.size(); ++i) {
        for (; drop < drops.size() && size_t(drops[drop]) <= i; ++drop)
            log(BL::t(L10nText::of("An event over {1} MiB was dropped", mib),
                      L10nText::of("Событие больше {1} МиБ отброшено", mib)));
        if (i < events.size())
            receive(std::move(events[i].data), std::move(events[i].event), std::move(events[i].id));
    }
}

void RealtimeClient::streamDone(quint64 task, bool ok, bool cancelled, const QString& error)
{
    if (task != stream_ || stream_ == 0)
        return;
    // The task is over, so it is cleared before closed() runs teardown(), which would otherwise
    // cancel it.
    stream_ = 0;
    // A refused response ends by our cancel, even when its short body was
    // complete before the cancel arrived.
    if (streamRefused_) {
        closed(HttpEngine::errorText(HttpError::cancelled));
        return;
    }
    if (ok) {
        // An empty reason makes closed() log the plain "Connection closed". A server that ends its
        // stream normally is still reconnected to when autoReconnect_ is on.
        closed(QString());
        return;
    }
    if (cancelled && userClosed_)
        return;
    closed(error);
}

} // namespace mirelto
