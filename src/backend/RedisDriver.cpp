/*
 * Talks to a Redis server over one TCP stream and turns its replies into result tables and a key
 * list. connect() must succeed first: it opens the stream and logs in, and until then pipeline()
 * answers with an error. Requests from execute(), tree() and the login steps all pass through
 * pipeline(), which writes encoded commands in batches and has readReplies() collect the answers
 * in the same order, so a reply belongs to a command by position alone. An error reply from the
 * server is an ordinary value here; callers test isError() or show it, while a failed DBResult
 * means the exchange itself broke.
 */
#include "backend/RedisDriver.h"

#include "localisation/FeatureStrings.h"
#include "utilities/Utf8.h"

#include <algorithm>
#include <chrono>

namespace mirelto {

namespace {

DBError notConnected()
{
    return {BL::t("Not connected", "Нет подключения")};
}

DBError brokenReply()
{
    return {BL::t("Broken reply from the server", "Повреждённый ответ сервера")};
}

// Tests one UTF-16 unit, so a CR LF pair counts as two line ends; commands() skips the empty line
// between them.
bool isLineEnd(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool hasLineEnd(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), isLineEnd);
}

// Reads a whole number, or nothing for text that is no number or does not fit 64 bits.
// toLongLong() tolerates surrounding spaces, so they are refused separately: "42" is read, " 42"
// is not. The empty check has to stay ahead of front() and back().
std::optional<qint64> decimal(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    return v;
}

// Moves the first reply out of the vector, leaving that element spent. With no reply it gives a
// null bulk value, so the caller needs no check of its own.
RESPValue firstOr(std::vector<RESPValue>& replies)
{
    return replies.empty() ? RESPValue::bulk(std::nullopt) : std::move(replies.front());
}

} // namespace

RedisDriver::RedisDriver(DBConnection connection, QString password)
    : connection_(std::move(connection))
    , password_(std::move(password))
    , cancel_(std::make_shared<DBCancel>())
{
}

RedisDriver::~RedisDriver() = default;

void RedisDriver::cancel()
{
    // Touches only the shared cancel object, which the stream received when it was built, and not
    // stream_ itself.
    cancel_->fire();
}

void RedisDriver::close()
{
    // The socket is closed; Redis needs no QUIT.
    stream_.reset();
}

DBResult<DBDone> RedisDriver::connect()
{
    // Taken before the stream opens, so opening and login share one allowance of connectSeconds:
    // the time open() uses is no longer there for AUTH, SELECT and PING.
    const auto deadline = TCPStream::Clock::now()
        + std::chrono::duration_cast<TCPStream::Clock::duration>(std::chrono::duration<double>(connectSeconds));
    auto stream = std::make_unique<TCPStream>(connection_.host, connection_.port,
                                              TCPStream::Options {connection_.tls, false}, cancel_);
    auto opened = stream->open(connectSeconds);
    if (!opened.ok())
        return opened.error();
    // Stored before the login because command() reaches the socket through stream_. An earlier
    // stream is replaced only once the new one has opened.
    stream_ = std::move(stream);
    stream_->setDeadline(deadline);
    auto step = [&]() -> DBResult<DBDone> {
        // AUTH takes either the password alone or user and password, in that order. A user name
        // without a password sends no AUTH at all.
        if (!password_.isEmpty()) {
            Command auth {"AUTH"};
            if (!connection_.user.isEmpty())
                auth << connection_.user.toUtf8();
            auth << password_.toUtf8();
            auto r = command(auth);
            if (!r.ok())
                return r.error();
            if (r.value().isError())
                return DBError {r.value().line};
        }
        // A new Redis connection starts in database 0, so SELECT is needed only for another one.
        if (connection_.redisDB != 0) {
            auto r = command({"SELECT", QByteArray::number(connection_.redisDB)});
            if (!r.ok())
                return r.error();
            if (r.value().isError())
                return DBError {r.value().line};
        }
        // Shows that the server really takes commands. If it wants a password and none was set,
        // the error reply comes here and connect() fails, not the first command typed later.
        auto r = command({"PING"});
        if (!r.ok())
            return r.error();
        if (r.value().isError())
            return DBError {r.value().line};
        return DBDone {};
    };
    auto done = step();
    // A login that failed or ran out of time keeps no socket open.
    if (!done.ok())
        stream_.reset();
    else
        stream_->setDeadline(std::nullopt);
    return done;
}

// A pipeline of one. A server error still arrives as a successful result holding an error value,
// so callers look at both ok() and isError().
DBResult<RESPValue> RedisDriver::command(const Command& command)
{
    auto replies = pipeline({command});
    if (!replies.ok())
        return replies.error();
    return firstOr(replies.value());
}

// Returns exactly one reply per command, in command order, or an error without the replies read so
// far. A missing connection is reported even for an empty list.
DBResult<std::vector<RESPValue>> RedisDriver::pipeline(const std::vector<Command>& commands)
{
    if (!stream_)
        return notConnected();
    std::vector<RESPValue> replies;
    if (commands.empty())
        return replies;
    replies.reserve(commands.size());
    // Commands go out in batches, the next ones written while the server
    // answers those before, so neither side waits long for the other.
    constexpr size_t batch = 1000;
    constexpr size_t lag = 2;
    QByteArray out;
    for (size_t from = 0; from < commands.size(); from += batch) {
        // The buffer keeps its room from one batch to the next.
        out.truncate(0);
        const size_t to = std::min(commands.size(), from + batch);
        for (size_t i = from; i < to; ++i)
            RESP::encodeInto(out, commands[i]);
        auto sent = stream_->write(out);
        if (!sent.ok())
            return sent.error();
        // Reading trails writing. With 3500 commands the batches start at 0, 1000, 2000 and 3000;
        // the first two are only written, after the third replies are read up to 1000, after the
        // fourth up to 2000. The read below the loop takes the remaining 1500.
        if (from >= batch * lag) {
            auto read = readReplies(replies, from - batch * (lag - 1));
            if (!read.ok())
                return read.error();
        }
    }
    auto read = readReplies(replies, commands.size());
    if (!read.ok())
        return read.error();
    return replies;
}

// `until` is the total size `replies` should reach, not a number to add, so replies read by
// earlier calls count towards it. Values already buffered are used up before the socket is read
// again.
DBResult<DBDone> RedisDriver::readReplies(std::vector<RESPValue>& replies, size_t until)
{
    while (replies.size() < until) {
        auto r = reader_.read(stream_->buffer());
        switch (r.outcome) {
        case RESPReader::Outcome::value:
            replies.push_back(std::move(r.value));
            // Only a complete value is removed from the buffer. After an incomplete one the bytes
            // stay, and fill() adds to them before the next try.
            stream_->consume(r.next);
            continue;
        case RESPReader::Outcome::malformed:
            // Nothing after it can be told apart: the connection is dropped.
            stream_.reset();
            return brokenReply();
        case RESPReader::Outcome::incomplete:
            // Leaves the switch, not the loop, so control goes on to fill().
            break;
        }
        auto filled = stream_->fill();
        if (!filled.ok())
            return filled.error();
    }
    return DBDone {};
}

// Splits typed text into one argument list per line, dropping blank lines and those whose first
// argument starts with #. For example, "GET a", "# note" and "PING" on three lines give two
// commands.
std::vector<QStringList> RedisDriver::commands(const QString& text)
{
    std::vector<QStringList> out;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a line end is taken too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineEnd(text[i]))
            continue;
        if (i > start) {
            QStringList args = RESP::split(text.mid(start, i - start));
            if (!args.isEmpty() && !args.front().startsWith(QLatin1Char('#')))
                out.push_back(std::move(args));
        }
        start = i + 1;
    }
    return out;
}

// Runs the typed lines as one pipeline. An error reply to one command does not stop the others: it
// becomes that command's table.
DBResult<std::vector<DBResultSet>> RedisDriver::execute(const QString& text)
{
    const std::vector<QStringList> typed = commands(text);
    std::vector<DBResultSet> results;
    if (typed.empty())
        return results;
    std::vector<Command> sent;
    sent.reserve(typed.size());
    for (const QStringList& args : typed) {
        Command c;
        c.reserve(args.size());
        for (const QString& a : args)
            c << a.toUtf8();
        sent.push_back(std::move(c));
    }
    const auto start = std::chrono::steady_clock::now();
    auto replies = pipeline(sent);
    if (!replies.ok())
        return replies.error();
    // Time of the whole pipeline, given alike to every result; single commands are not timed.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    results.reserve(typed.size());
    for (size_t i = 0; i < typed.size(); ++i) {
        DBResultSet r = table(typed[i], replies.value()[i]);
        // The tag is at most the first three arguments: "LRANGE k 0 199" is tagged "LRANGE k 0".
        r.tag = typed[i].mid(0, 3).join(QLatin1Char(' '));
        r.ms = ms;
        results.push_back(std::move(r));
    }
    return results;
}

// Picks one of three layouts: two named columns for replies known to be pairs, a numbered list for
// arrays whose elements all have text, and otherwise one cell with the displayed reply. Empty
// arrays, errors and nested arrays without text of their own end up in the last.
DBResultSet RedisDriver::table(const QStringList& command, const RESPValue& reply)
{
    DBResultSet r;
    const QString name = command.isEmpty() ? QString() : command.front().toUpper();
    const bool list = reply.kind == RESPValue::Kind::array && reply.elements && !reply.elements->empty();
    // Pairs need an even count; an odd one falls through to the layouts below. Six HGETALL
    // elements make three rows.
    if (list && reply.elements->size() % 2 == 0) {
        QStringList columns;
        if (name == QStringLiteral("HGETALL"))
            columns = {QStringLiteral("field"), QStringLiteral("value")};
        else if (name == QStringLiteral("CONFIG"))
            columns = {QStringLiteral("parameter"), QStringLiteral("value")};
        else if (name == QStringLiteral("ZRANGE")
                 && std::any_of(command.cbegin() + 1, command.cend(),
                                [](const QString& a) { return a.toUpper() == QStringLiteral("WITHSCORES"); }))
            columns = {QStringLiteral("member"), QStringLiteral("score")};
        if (!columns.isEmpty()) {
            r.columns = columns;
            const auto& e = *reply.elements;
            r.rows.reserve(e.size() / 2);
            for (size_t i = 0; i + 1 < e.size(); i += 2)
                r.rows.push_back({e[i].text(), e[i + 1].text()});
            return r;
        }
    }
    if (list && std::all_of(reply.elements->cbegin(), reply.elements->cend(),
                            [](const RESPValue& v) { return v.text().has_value(); })) {
        r.columns = {QStringLiteral("#"), QStringLiteral("value")};
        const auto& e = *reply.elements;
        r.rows.reserve(e.size());
        for (size_t i = 0; i < e.size(); ++i)
            r.rows.push_back({QString::number(i), e[i].text()});
        return r;
    }
    r.columns = {QStringLiteral("reply")};
    r.rows.push_back({reply.display()});
    return r;
}

// Lists matching keys in three passes: SCAN gathers the names, sorting removes repeats, and one
// pipeline asks for the type and remaining life of every key. A filter without * or ? matches
// anywhere in the name, so "user" becomes "*user*".
DBResult<std::vector<DBTreeNode>> RedisDriver::tree(const QString& filter)
{
    QByteArray pattern = "*";
    if (!filter.isEmpty())
        pattern = filter.contains(QLatin1Char('*')) || filter.contains(QLatin1Char('?'))
                    ? filter.toUtf8()
                    : "*" + filter.toUtf8() + "*";
    // Keys as the server's bytes, so TYPE and PTTL name exactly them.
    std::vector<QByteArray> keys;
    QByteArray cursor = "0";
    for (;;) {
        auto reply = command({"SCAN", cursor, "MATCH", pattern, "COUNT", "500"});
        if (!reply.ok())
            return reply.error();
        const RESPValue& r = reply.value();
        if (r.isError())
            return DBError {r.line};
        // A reply of another shape ends the scan, and the keys found so far are still listed.
        if (r.kind != RESPValue::Kind::array || !r.elements || r.elements->size() != 2)
            break;
        const RESPValue& next = (*r.elements)[0];
        cursor = next.kind == RESPValue::Kind::bulk && next.bytes ? *next.bytes
                                                                  : next.text().value_or(QStringLiteral("0")).toUtf8();
        const RESPValue& batch = (*r.elements)[1];
        if (batch.kind == RESPValue::Kind::array && batch.elements) {
            for (const RESPValue& k : *batch.elements) {
                if (k.kind == RESPValue::Kind::bulk && k.bytes)
                    keys.push_back(*k.bytes);
                else if (auto t = k.text())
                    keys.push_back(t->toUtf8());
            }
        }
        // The scan is over when the cursor returns to 0, not when a batch is empty, since SCAN may
        // return empty batches midway. The key limit is tested after a whole batch, so the list
        // can run somewhat past treeKeys.
        if (cursor == "0" || keys.size() >= size_t(treeKeys))
            break;
    }

    struct Key {
        QByteArray bytes;
        QString name;
        bool utf8 = false;
    };
    std::vector<Key> named;
    // SCAN may return the same key more than once. Sorting the raw bytes puts repeats side by side
    // for unique().
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    named.reserve(keys.size());
    for (QByteArray& k : keys) {
        const auto text = Utf8::strict(k);
        Key key;
        key.utf8 = text.has_value();
        // The name is made from k before its bytes are moved away on the next line.
        key.name = RESPValue::bulk(k).text().value_or(QString());
        key.bytes = std::move(k);
        named.push_back(std::move(key));
    }
    // Different byte keys can show the same name; the stable sort leaves those in byte order.
    std::stable_sort(named.begin(), named.end(), [](const Key& a, const Key& b) { return a.name < b.name; });

    std::vector<DBTreeNode> leaves;
    if (named.empty())
        return leaves;
    std::vector<Command> asked;
    asked.reserve(named.size() * 2);
    for (const Key& k : named) {
        asked.push_back({"TYPE", k.bytes});
        asked.push_back({"PTTL", k.bytes});
    }
    auto replies = pipeline(asked);
    if (!replies.ok())
        return replies.error();
    leaves.reserve(named.size());
    for (size_t i = 0; i < named.size(); ++i) {
        // Two commands were sent per key, so key i has its TYPE at 2i and its PTTL at 2i + 1: key
        // 3 uses replies 6 and 7.
        const QString type = replies.value()[2 * i].text().value_or(QString());
        const auto left = decimal(replies.value()[2 * i + 1].text().value_or(QString()));
        DBTreeNode leaf;
        leaf.id = named[i].name;
        leaf.name = named[i].name;
        leaf.icon = icon(type);
        leaf.detail = type;
        // PTTL answers -1 for a key without expiry and -2 for one that is gone, and neither gets a
        // TTL note.
        if (left && *left >= 0)
            leaf.detail += QStringLiteral(" · TTL ") + ttl(*left);
        // A key that is not UTF-8, or that holds a line end no quoting can
        // write on one line, cannot be typed back: it has no query.
        if (named[i].utf8 && !std::any_of(leaf.name.cbegin(), leaf.name.cend(), [](QChar c) {
                return isLineEnd(c) && c != u'\n' && c != u'\r';
            }))
            leaf.query = viewCommand(leaf.name, type);
        leaves.push_back(std::move(leaf));
    }
    return leaves;
}

QString RedisDriver::icon(const QString& type)
{
    if (type == QStringLiteral("hash"))
        return QStringLiteral("list.bullet.rectangle");
    if (type == QStringLiteral("list"))
        return QStringLiteral("list.number");
    if (type == QStringLiteral("set"))
        return QStringLiteral("circle.grid.2x2");
    if (type == QStringLiteral("zset"))
        return QStringLiteral("chart.bar");
    if (type == QStringLiteral("stream"))
        return QStringLiteral("water.waves");
    return QStringLiteral("textformat");
}

// Shows the largest unit that fits, rounded down: 59999 gives "59s", 60000 gives "1m", 90000000
// gives "1d". Less than a second shows as "0s".
QString RedisDriver::ttl(qint64 ms)
{
    const qint64 s = ms / 1000;
    if (ms <= 59999)
        return QString::number(s) + QLatin1Char('s');
    if (ms <= 3599999)
        return QString::number(s / 60) + QLatin1Char('m');
    if (ms <= 86399999)
        return QString::number(s / 3600) + QLatin1Char('h');
    return QString::number(s / 86400) + QLatin1Char('d');
}

// Makes a key fit as one argument of a typed command. An empty key becomes a pair of quotes, since
// bare it would vanish from the line.
QString RedisDriver::quote(const QString& key)
{
    const bool plain = !key.isEmpty() && !hasLineEnd(key)
                    && std::none_of(key.cbegin(), key.cend(), [](QChar c) {
                           // A tab separates arguments too, so it is quoted.
                           return c == u' ' || c == u'\t' || c == u'"' || c == u'\'' || c == u'\\';
                       });
    if (plain)
        return key;
    QString out = key;
    // Backslashes are doubled first; done later, this would also double the ones the following
    // replacements put in.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    out.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Builds the command that shows a key's content, in forms table() knows: HGETALL and ZRANGE with
// WITHSCORES come back as pairs. Range ends are inclusive, so 0 199 asks for at most 200 elements,
// while hashes and sets are read whole. A type not listed here falls back to GET.
QString RedisDriver::viewCommand(const QString& key, const QString& type)
{
    const QString k = quote(key);
    if (type == QStringLiteral("hash"))
        return QStringLiteral("HGETALL ") + k;
    if (type == QStringLiteral("list"))
        return QStringLiteral("LRANGE ") + k + QStringLiteral(" 0 199");
    if (type == QStringLiteral("set"))
        return QStringLiteral("SMEMBERS ") + k;
    if (type == QStringLiteral("zset"))
        return QStringLiteral("ZRANGE ") + k + QStringLiteral(" 0 199 WITHSCORES");
    if (type == QStringLiteral("stream"))
        return QStringLiteral("XRANGE ") + k + QStringLiteral(" - + COUNT 100");
    return QStringLiteral("GET ") + k;
}

} // namespace mirelto
