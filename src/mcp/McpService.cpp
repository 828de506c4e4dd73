/*
 * Keeps the MCP settings and the call history, runs the server according to them and answers the
 * messages it hands over. The setters save a value, update the member and signal a change;
 * enabling and the port then go through apply, which acts once a store is attached. A message
 * enters at handle, which runs the tool and records the call on the main thread, then returns a
 * function that makes the reply on the server's thread. After shutdown the object lives on without
 * a server, so apply and setToken test for one first.
 */
#include "mcp/McpService.h"

#include "mcp/McpText.h"
#include "platform/Crypto.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <limits>

namespace mirelto {

namespace {

// Names under which settings are already saved: after renaming one, the stored value is no longer
// found and the default applies.
const QString enabledKey = QStringLiteral("mcp.enabled");
const QString portKey = QStringLiteral("mcp.port");
const QString tokenKey = QStringLiteral("mcp.token");
const QString redactKey = QStringLiteral("mcp.redact");
const QString historyKey = QStringLiteral("mcp.history");

// Seconds between 1970-01-01 and 2001-01-01, the epoch of stored dates.
constexpr double referenceEpoch = 978307200.0;

// Gives none for a missing, infinite, fractional or too large number, so that the cast to int is
// defined and the caller can fall back to its default: 8080.0 gives 8080, 8080.5 gives none.
std::optional<int> storedInteger(const Defaults& defaults, const QString& key)
{
    const std::optional<double> n = defaults.number(key);
    if (!n || !std::isfinite(*n) || std::floor(*n) != *n || *n < std::numeric_limits<int>::min()
        || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

// `member` is "result" or "error", as a JSON-RPC reply carries one of the two. The id goes back as
// it came, number or text, so the client can match it.
JSONValue rpcReply(const JSONValue& id, const QString& member, JSONValue content)
{
    return JSONValue::object({{QStringLiteral("jsonrpc"), JSONValue("2.0")},
                              {QStringLiteral("id"), id},
                              {member, std::move(content)}});
}

JSONValue rpcError(const JSONValue& id, int code, const QString& message)
{
    return rpcReply(id, QStringLiteral("error"),
                    JSONValue::object({{QStringLiteral("code"), JSONValue(code)},
                                       {QStringLiteral("message"), JSONValue(message)}}));
}

JSONValue textContent(const QString& text)
{
    return JSONValue::array({JSONValue::object({{QStringLiteral("type"), JSONValue("text")},
                                                {QStringLiteral("text"), JSONValue(text)}})});
}

QString initializeInstructions()
{
    return QStringLiteral("MirelTo is a debugger connected to a running mobile app. Read logs, network traffic, "
                          "errors, state and storage, and create mock, delay or failure rules for requests.");
}

} // namespace

// Wraps a finished value in a function, so that handle treats it like one made later.
McpToolResult McpToolResult::value(JSONValue v)
{
    McpToolResult r;
    r.produce = [v = std::move(v)] { return v; };
    return r;
}

// `produce` runs on the server's thread after handle has returned. It must own what it reads and
// keep away from objects of the main thread.
McpToolResult McpToolResult::later(std::function<JSONValue()> produce)
{
    McpToolResult r;
    r.produce = std::move(produce);
    return r;
}

// Leaves `produce` empty, so the result must be tested for failure before that function is called.
McpToolResult McpToolResult::failure(QString message)
{
    McpToolResult r;
    r.error = McpToolError {std::move(message)};
    return r;
}

// Made on the first call and kept until the process ends. The hook on quitting is connected just
// in that call, so the application object should exist by then.
McpService& McpService::shared()
{
    static McpService* instance = [] {
        auto* service = new McpService(Defaults::standard());
        // Ends the server's thread before the application object goes.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, service, [service] { service->shutdown(); });
        return service;
    }();
    return *instance;
}

// Loads the settings without raising signals and without listening; the server is first started or
// stopped when a store is attached.
McpService::McpService(Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), server_(std::make_unique<McpServer>())
{
    enabled_ = defaults_.boolean(enabledKey).value_or(false);
    port_ = storedInteger(defaults_, portKey).value_or(defaultPort);
    // With nothing stored, redaction is on.
    redact_ = defaults_.boolean(redactKey).value_or(true);
    token_ = defaults_.string(tokenKey).value_or(QString());
    if (token_.isEmpty()) {
        // A failing generator leaves the token empty, which refuses every
        // request rather than accepting a guessable one.
        token_ = randomToken();
        // Saved at once, so that clients set up with this token still match after a restart.
        if (!token_.isEmpty())
            defaults_.setString(tokenKey, token_);
    }
    if (const std::optional<QByteArray> stored = defaults_.data(historyKey)) {
        // A history that cannot be decoded leaves the list empty. The stored bytes stay until the
        // next call overwrites them or clearHistory removes them.
        if (std::optional<std::vector<McpCall>> calls = decodeHistory(*stored))
            history_ = std::move(*calls);
    }
    installCallbacks();
}

McpService::~McpService() = default;

void McpService::installCallbacks()
{
    server_->setToken(token_);
    // The callbacks hold a guarded pointer, which turns null when the service is deleted, instead
    // of a plain `this`.
    QPointer<McpService> self(this);
    server_->onStatus = [self](bool running, const QString& message) {
        if (!self)
            return;
        self->setRunning(running);
        // Status arrives through a queue, so a failed start may be reported after the user has
        // switched the server off; its text is then replaced by an empty one.
        self->setError(self->enabled_ ? message : QString());
    };
    server_->onRequest = [self](const JSONValue& message) -> std::optional<McpServer::Reply> {
        if (!self)
            return std::nullopt;
        return self->handle(message);
    };
}

// Destroying the server waits for its thread and discards status reports still queued, so the
// stopped state is set by hand here.
void McpService::shutdown()
{
    server_.reset();
    setRunning(false);
}

// This is where a server enabled in the stored settings begins to listen, since apply does nothing
// without a store.
void McpService::attach(AppStore* store)
{
    store_ = store;
    apply();
}

AppStore* McpService::store() const
{
    return store_.data();
}

void McpService::apply()
{
    if (!store_ || !server_)
        return;
    // Limits the port to what the server can judge: 70000 becomes 65535, and -5 becomes 0, which
    // the server reports as invalid. Starting while it already listens replaces the listener.
    if (enabled_)
        server_->start(std::clamp(port_, 0, 65535));
    else
        server_->stop();
}

void McpService::setEnabled(bool enabled)
{
    // Saved before the comparison, so that choosing the default value is stored too. apply runs
    // even without a change, which restarts an enabled server.
    defaults_.setBool(enabledKey, enabled);
    const bool changed = enabled_ != enabled;
    enabled_ = enabled;
    if (changed)
        Q_EMIT enabledChanged();
    apply();
}

void McpService::setPort(int port)
{
    defaults_.setNumber(portKey, port);
    const bool changed = port_ != port;
    port_ = port;
    if (changed)
        Q_EMIT portChanged();
    // Every assignment restarts the server, the same number too.
    apply();
}

// Needs no restart: the server reads its token anew for each request it checks.
void McpService::setToken(const QString& token)
{
    defaults_.setString(tokenKey, token);
    if (token_ == token)
        return;
    token_ = token;
    if (server_)
        server_->setToken(token_);
    Q_EMIT tokenChanged();
}

void McpService::setRedact(bool redact)
{
    defaults_.setBool(redactKey, redact);
    if (redact_ == redact)
        return;
    redact_ = redact;
    Q_EMIT redactChanged();
}

void McpService::clearHistory()
{
    // Removed even when the list is empty, because stored bytes that could not be decoded may
    // still be there.
    defaults_.remove(historyKey);
    if (history_.empty())
        return;
    history_.clear();
    Q_EMIT historyChanged();
}

void McpService::setRunning(bool running)
{
    // Moving to another port reports running again with no stop in between, and that must not
    // raise a signal.
    if (running_ == running)
        return;
    running_ = running;
    Q_EMIT runningChanged();
}

void McpService::setError(const QString& error)
{
    if (error_ == error)
        return;
    error_ = error;
    Q_EMIT errorChanged();
}

// Written with the IPv4 address the server binds to; "localhost" may resolve to the IPv6 one,
// where nothing listens.
QString McpService::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/mcp").arg(port_);
}

QString McpService::executablePath()
{
    // Qt can tell the path once an application object exists; without one the bare program name is
    // used.
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return path.isEmpty() ? QStringLiteral("Mirelto") : path;
}

// Built from the present port and token, so text a user copied earlier no longer works after
// either changes. The stdio entry holds neither.
std::vector<McpSetupCommand> McpService::setupCommands() const
{
    const QString u = url();
    const QString t = token_;
    const QString json = QStringLiteral("{\n  \"mcpServers\": {\n    \"mirelto\": {\n      \"url\": \"") + u
        + QStringLiteral("\",\n      \"headers\": { \"Authorization\": \"Bearer ") + t
        + QStringLiteral("\" }\n    }\n  }\n}");
    return {
        {QStringLiteral("claude"), QStringLiteral("Claude Code"),
         QStringLiteral("claude mcp add --transport http mirelto ") + u + QStringLiteral(" --header \"Authorization: Bearer ")
             + t + u'"'},
        {QStringLiteral("codex"), QStringLiteral("Codex"),
         QStringLiteral("export MIRELTO_MCP_TOKEN=") + t + QStringLiteral("\ncodex mcp add mirelto --url ") + u
             + QStringLiteral(" --bearer-token-env-var MIRELTO_MCP_TOKEN")},
        {QStringLiteral("json"), QStringLiteral("Cursor, VS Code"), json},
        {QStringLiteral("stdio"), QStringLiteral("stdio"), u'"' + executablePath() + QStringLiteral("\" --mcp")},
    };
}

// 24 random bytes become 48 hex digits, which need no quoting in a shell, a header or JSON. A
// short result from the generator counts as failure and gives an empty token.
QString McpService::randomToken()
{
    const QByteArray bytes = Crypto::randomBytes(24);
    if (bytes.size() != 24)
        return {};
    return QString::fromLatin1(bytes.toHex());
}

// handle looks a name up here before calling run, so a tool left out of this list is answered as
// unknown even if run could serve it.
const QStringList& McpService::toolNames()
{
    static const QStringList names = {
        QStringLiteral("list_devices"), QStringLiteral("get_logs"),      QStringLiteral("list_requests"),
        QStringLiteral("get_request"),  QStringLiteral("get_errors"),    QStringLiteral("get_state"),
        QStringLiteral("get_storage"),  QStringLiteral("get_overview"),  QStringLiteral("get_navigation"),
        QStringLiteral("list_rules"),   QStringLiteral("create_rule"),   QStringLiteral("delete_rule"),
        QStringLiteral("run_command"),
    };
    return names;
}

// Runs on the main thread. Members of the wrong type are treated as missing: a method that is not
// text becomes empty and ends as "Method not found", and params that are not an object become an
// empty one.
std::optional<McpServer::Reply> McpService::handle(const JSONValue& message)
{
    const JSONValue* idMember = message.find(u"id");
    // Without an id the message is a notification. It is dropped here before its method is read,
    // so a tool call sent that way does not run and leaves no history.
    if (!idMember || idMember->isNull())
        return std::nullopt;
    const JSONValue id = *idMember;
    const JSONValue* methodMember = message.find(u"method");
    const QString method = methodMember && methodMember->isString() ? methodMember->toString() : QString();
    const JSONValue* paramsMember = message.find(u"params");
    const JSONValue params = paramsMember && paramsMember->isObject() ? *paramsMember : JSONValue::object();

    auto result = [&](JSONValue content) {
        return McpServer::Reply {rpcReply(id, QStringLiteral("result"), std::move(content)), {}};
    };

    if (method == u"initialize") {
        // The version the client asks for is returned to it unchanged; the fixed one stands in
        // when it names none.
        const JSONValue* version = params.find(u"protocolVersion");
        return result(JSONValue::object(
            {{QStringLiteral("protocolVersion"),
              version && version->isString() ? *version : JSONValue(QStringLiteral("2025-06-18"))},
             {QStringLiteral("capabilities"),
              JSONValue::object({{QStringLiteral("tools"), JSONValue::object({{QStringLiteral("listChanged"), false}})}})},
             {QStringLiteral("serverInfo"),
              JSONValue::object({{QStringLiteral("name"), JSONValue("mirelto")},
                                 {QStringLiteral("title"), JSONValue("MirelTo")},
                                 {QStringLiteral("version"), JSONValue("0.5.0")}})},
             {QStringLiteral("instructions"), JSONValue(initializeInstructions())}}));
    }
    if (method == u"ping")
        return result(JSONValue::object());
    if (method == u"tools/list")
        return result(JSONValue::object({{QStringLiteral("tools"), toolDefinitions()}}));
    // Resources and prompts are not among the capabilities announced above, but clients that ask
    // anyway get an empty list and no error.
    if (method == u"resources/list")
        return result(JSONValue::object({{QStringLiteral("resources"), JSONValue::array()}}));
    if (method == u"prompts/list")
        return result(JSONValue::object({{QStringLiteral("prompts"), JSONValue::array()}}));
    if (method != u"tools/call")
        return McpServer::Reply {rpcError(id, -32601, QStringLiteral("Method not found: ") + method), {}};

    const JSONValue* nameMember = params.find(u"name");
    const QString name = nameMember && nameMember->isString() ? nameMember->toString() : QString();
    const JSONValue* argsMember = params.find(u"arguments");
    const JSONValue arguments = argsMember && argsMember->isObject() ? *argsMember : JSONValue::object();
    // An unknown name is a protocol error and is not recorded. A known tool that fails gives a
    // normal result marked isError further down, so that the model can read the message.
    if (!toolNames().contains(name))
        return McpServer::Reply {rpcError(id, -32602, QStringLiteral("Unknown tool ") + name), {}};

    // Measures the work on the main thread. What `produce` does later is not part of the recorded
    // time.
    QElapsedTimer timer;
    timer.start();
    const JSONWriteResult argsJson = arguments.write({});
    const QString argsText = argsJson.ok ? QString::fromUtf8(argsJson.bytes) : QStringLiteral("{}");
    McpToolResult outcome = run(name, arguments);

    McpCall call;
    call.id = QUuid::createUuid();
    call.tool = name;
    // Cut to argsCap, because the whole history is saved again after each call.
    call.args = McpText::prefix(argsText, argsCap);
    call.ok = outcome.ok();
    call.ms = timer.elapsed();
    call.date = QDateTime::currentDateTimeUtc();
    record(std::move(call));

    if (!outcome.ok()) {
        return McpServer::Reply {
            rpcReply(id, QStringLiteral("result"),
                     JSONValue::object({{QStringLiteral("content"), textContent(outcome.error->message)},
                                        {QStringLiteral("isError"), true}})),
            {}};
    }
    // The value is made and written on the server's thread: large captured
    // texts are redacted, cut and serialised there, not on the main thread.
    return McpServer::Reply {{}, [id, produce = std::move(outcome.produce)] {
        // The tool's JSON is sent as text inside the reply, so it is written here first, with line
        // breaks for reading, and then escaped as a string when the reply itself is written.
        JSONWriteOptions options;
        options.pretty = true;
        options.spacedColon = false;
        const JSONWriteResult written = produce().write(options);
        const QString text = written.ok ? QString::fromUtf8(written.bytes) : QStringLiteral("null");
        return rpcReply(id, QStringLiteral("result"),
                        JSONValue::object({{QStringLiteral("content"), textContent(text)}}));
    }};
}

// The newest call goes first, so cutting the list at historyCap drops the oldest.
void McpService::record(McpCall call)
{
    history_.insert(history_.begin(), std::move(call));
    if (qsizetype(history_.size()) > historyCap)
        history_.resize(size_t(historyCap));
    const QByteArray stored = encodeHistory(history_);
    // Empty bytes mean that encoding failed, since an empty history would still give "[]". The
    // last good copy is then kept.
    if (!stored.isEmpty())
        defaults_.setData(historyKey, stored);
    Q_EMIT historyChanged();
}

// Dates are stored as seconds from the reference epoch, with milliseconds as the fraction:
// 978307201500 ms is 978307201.5 s and is stored as 1.5. decodeHistory reverses this, so the two
// must change together.
QByteArray McpService::encodeHistory(const std::vector<McpCall>& calls)
{
    JSONArray items;
    items.reserve(calls.size());
    for (const McpCall& c : calls) {
        items.push_back(JSONValue::object({
            {QStringLiteral("id"), JSONValue(c.id.toString(QUuid::WithoutBraces).toUpper())},
            {QStringLiteral("date"), JSONValue(double(c.date.toMSecsSinceEpoch()) / 1000.0 - referenceEpoch)},
            {QStringLiteral("tool"), JSONValue(c.tool)},
            {QStringLiteral("args"), JSONValue(c.args)},
            {QStringLiteral("ok"), JSONValue(c.ok)},
            {QStringLiteral("ms"), JSONValue(c.ms)},
        }));
    }
    JSONWriteResult written = JSONValue(std::move(items)).write({});
    return written.ok ? written.bytes : QByteArray();
}

// Takes all or nothing: one entry with a missing member, a wrong type or a value out of range
// refuses the whole history.
std::optional<std::vector<McpCall>> McpService::decodeHistory(const QByteArray& bytes)
{
    const JSONParseResult parsed = JSONValue::parseUtf8(bytes);
    if (!parsed || !parsed.value->isArray())
        return std::nullopt;
    std::vector<McpCall> calls;
    for (const JSONValue& item : parsed.value->toArray()) {
        const JSONValue* id = item.find(u"id");
        const JSONValue* date = item.find(u"date");
        const JSONValue* tool = item.find(u"tool");
        const JSONValue* args = item.find(u"args");
        const JSONValue* ok = item.find(u"ok");
        const JSONValue* ms = item.find(u"ms");
        if (!id || !id->isString() || !date || !date->isNumber() || !tool || !tool->isString() || !args
            || !args->isString() || !ok || !ok->isBool() || !ms || !ms->isNumber())
            return std::nullopt;
        const QUuid uuid(id->toString());
        const double seconds = date->toDouble();
        const double msValue = ms->toDouble();
        // Text that is no UUID parses to a null one. The limit on seconds keeps the milliseconds
        // near 1e14, far inside qint64, and 9e15 lies below 2^53, up to which a double holds whole
        // numbers exactly. A NaN duration fails the floor comparison and an infinite one the
        // limit.
        if (uuid.isNull() || !std::isfinite(seconds) || std::fabs(seconds) > 1e11 || std::floor(msValue) != msValue
            || std::fabs(msValue) > 9e15)
            return std::nullopt;
        McpCall call;
        call.id = uuid;
        // Rounded, because the sum may land just under a whole millisecond and a plain cast would
        // then lose one.
        call.date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + referenceEpoch) * 1000.0)), Qt::UTC);
        call.tool = tool->toString();
        call.args = args->toString();
        call.ok = ok->toBool();
        call.ms = qint64(msValue);
        calls.push_back(std::move(call));
    }
    // The stored order is newest first, so a list longer than the cap loses its oldest entries.
    if (qsizetype(calls.size()) > historyCap)
        calls.resize(size_t(historyCap));
    return calls;
}

} // namespace mirelto
