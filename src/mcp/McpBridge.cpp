#include "mcp/McpBridge.h"

#include "platform/Defaults.h"
#include "platform/HTTPEngine.h"
#include "json/JSONValue.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace mirelto::McpBridge {

namespace {

constexpr double requestSeconds = 30;

bool blankLine(const QByteArray& line)
{
    for (char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

QByteArray errorLine(const JSONValue& id, const QString& message)
{
    return JSONValue::object({{QStringLiteral("jsonrpc"), JSONValue("2.0")},
                              {QStringLiteral("id"), id},
                              {QStringLiteral("error"),
                               JSONValue::object({{QStringLiteral("code"), JSONValue(-32000)},
                                                  {QStringLiteral("message"), JSONValue(message)}})}})
        .toCompactJson();
}

// The endpoint's own refusals (401, 400) carry "id" null; a line that had an
// id gets them with its id, so the agent is not left waiting.
QByteArray withLineId(const QByteArray& body, const JSONValue& id)
{
    JSONParseResult parsed = JSONValue::parseUtf8(body);
    if (!parsed || !parsed.value->isObject())
        return body;
    const JSONValue& reply = *parsed.value;
    const JSONValue* replyId = reply.find(u"id");
    if (!replyId || !replyId->isNull() || !reply.contains(u"error") || reply.contains(u"result"))
        return body;
    JSONValue fixed = reply;
    fixed.insert(QStringLiteral("id"), id);
    const JSONWriteResult written = fixed.write({});
    return written.ok ? written.bytes : body;
}

QByteArray trimmedWhite(const QByteArray& text)
{
    return text.trimmed();
}

// Writes one whole line to standard output; an agent that has gone away
// (a closed pipe) ends the process quietly.
void writeLine(const QByteArray& text)
{
    QByteArray line = text;
    line.append('\n');
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(0);
        }
        data += n;
        left -= n;
    }
}

void toStandardError(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const QByteArray text = message.toLocal8Bit() + '\n';
    (void)!::write(STDERR_FILENO, text.constData(), size_t(text.size()));
}

// Reads standard input on a thread of its own, one line at a time: the next
// line is read only once the main thread is done with the current one.
class LineReader {
public:
    // `line` gets each line (without its end) and whether it was too long to keep.
    std::function<void(QByteArray line, bool oversized)> line;
    std::function<void()> ended;

    void start()
    {
        thread_ = std::thread([this] { loop(); });
        thread_.detach();
    }
    // The main thread is done with the line it was given.
    void done()
    {
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        wake_.notify_one();
    }

private:
    void loop()
    {
        QByteArray current;
        bool oversized = false;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (!oversized && current.endsWith('\r'))
                    current.chop(1);
                if (!current.isEmpty() || oversized)
                    hand(current, oversized);
                ended();
                return;
            }
            qsizetype from = 0;
            while (from < n) {
                const char* nl = static_cast<const char*>(std::memchr(buffer + from, '\n', size_t(n - from)));
                const qsizetype end = nl ? qsizetype(nl - buffer) : qsizetype(n);
                if (!oversized) {
                    current.append(buffer + from, end - from);
                    if (current.size() > maxLineBytes + 1) {
                        oversized = true;
                        current.clear();
                        current.squeeze();
                    }
                }
                if (!nl) {
                    from = n;
                    break;
                }
                if (!oversized && current.endsWith('\r'))
                    current.chop(1);
                hand(current, oversized);
                current.clear();
                oversized = false;
                from = end + 1;
            }
        }
    }
    void hand(const QByteArray& text, bool oversized)
    {
        oversized = oversized || text.size() > maxLineBytes;
        {
            std::lock_guard lock(mutex_);
            busy_ = true;
        }
        line(text, oversized);
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !busy_; });
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool busy_ = false;
};

} // namespace

Settings Settings::read(const Defaults& defaults)
{
    Settings s;
    s.enabled = defaults.boolean(QStringLiteral("mcp.enabled")).value_or(false);
    const std::optional<double> port = defaults.number(QStringLiteral("mcp.port"));
    if (port && std::isfinite(*port) && std::floor(*port) == *port && std::fabs(*port) < 9e15)
        s.port = qint64(*port);
    s.token = defaults.string(QStringLiteral("mcp.token")).value_or(QString());
    return s;
}

QString Settings::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/mcp").arg(port);
}

std::optional<JSONValue> lineId(const QByteArray& line)
{
    const JSONParseResult parsed = JSONValue::parseUtf8(line);
    if (!parsed || !parsed.value->isObject())
        return std::nullopt;
    if (const JSONValue* id = parsed.value->find(u"id"))
        return *id;
    return std::nullopt;
}

std::optional<QByteArray> answer(const QByteArray& line, const Settings& settings, const std::optional<QByteArray>& body,
                                 const QString& failure)
{
    // No address can carry a negative port: such a line gets no answer.
    if (settings.enabled && settings.port < 0)
        return std::nullopt;
    const std::optional<JSONValue> id = lineId(line);
    const bool hasId = id && !id->isNull();
    QString error;
    if (!settings.enabled) {
        error = QStringLiteral("Turn on the MCP server in MirelTo settings");
    } else if (body) {
        if (!body->isEmpty()) {
            const QByteArray text = QString::fromUtf8(*body).toUtf8();
            return trimmedWhite(hasId ? withLineId(text, *id) : text);
        }
    } else {
        error = failure.isEmpty() ? QStringLiteral("MirelTo is not running")
                                  : QStringLiteral("MirelTo is not running: ") + failure;
    }
    if (error.isEmpty() || !hasId)
        return std::nullopt;
    return errorLine(*id, error);
}

int run(int argc, char** argv)
{
    // Qt's messages would otherwise share the channel of the replies on some
    // set-ups; they all go to standard error.
    qInstallMessageHandler(toStandardError);
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("MirelTo"));
    const Settings settings = Settings::read(Defaults::standard());

    LineReader reader;
    QObject* context = &app;
    reader.line = [&](QByteArray line, bool oversized) {
        QMetaObject::invokeMethod(
            context,
            [&, line = std::move(line), oversized] {
                if (oversized) {
                    std::fprintf(stderr, "mirelto --mcp: a line over %lld bytes was dropped\n", (long long)maxLineBytes);
                    reader.done();
                    return;
                }
                if (blankLine(line)) {
                    reader.done();
                    return;
                }
                if (!settings.enabled || settings.port < 0) {
                    if (const std::optional<QByteArray> out = answer(line, settings, std::nullopt, QString()))
                        writeLine(*out);
                    reader.done();
                    return;
                }
                HTTPEngineRequest request;
                request.method = "POST";
                request.url = settings.url();
                request.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + settings.token},
                                   {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
                request.body = line;
                request.timeout = requestSeconds;
                request.totalTimeout = requestSeconds;
                request.followRedirects = false;
                HTTPEngine::shared().send(request, context, [&, line](const HTTPResult& result) {
                    const std::optional<QByteArray> body =
                        result.ok() ? std::optional<QByteArray>(result.body) : std::nullopt;
                    if (const std::optional<QByteArray> out = answer(line, settings, body, result.errorText))
                        writeLine(*out);
                    reader.done();
                });
            },
            Qt::QueuedConnection);
    };
    reader.ended = [&] { QMetaObject::invokeMethod(context, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection); };
    reader.start();
    const int status = app.exec();
    // The reader thread may still be parked; leave without running it down.
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace mirelto::McpBridge
