/*
 * Drives a Python child process that holds named WebSocket links, with one JSON value per line in
 * each direction. Commands go to its standard input; its output is parsed by readLines() and
 * appended to events_. The command methods then wait in waitOp(), which moves the consumed_ cursor
 * forward, while received(), waitFor(), waitForKind() and closedByServer() search the whole
 * history and consume nothing. The waiting methods keep Qt's events running, which is what brings
 * new output in.
 */
#include "support/StorePeer.h"

#include <QTest>

namespace mirelto::test {

StorePeer::StorePeer(quint16 port) : port_(port)
{
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments({QStringLiteral(MIRELTO_SOURCE_DIR "/tests/support/store_peer.py")});
    // Standard error stays apart so that Python's own messages cannot break into the JSON lines;
    // waitOp() quotes it when a confirmation does not come.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    process_.start();
    if (!process_.waitForStarted(10000))
        error_ = QStringLiteral("could not start /usr/bin/python3 with tests/support/store_peer.py: ") + process_.errorString();
}

// Closes the child's standard input and gives it 5 s to leave, then kills it and waits up to 2 s
// more. This is done in the body because buffer_ and events_ are destroyed before process_, and
// readLines() writes to both when output arrives.
StorePeer::~StorePeer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

void StorePeer::readLines()
{
    // Output comes in arbitrary pieces, so an unfinished line stays in buffer_ for the next call:
    // of "abc\nde" the line "abc" is parsed now and "de" is kept. A line that is not valid JSON
    // adds no event.
    buffer_ += process_.readAllStandardOutput();
    qsizetype nl;
    while ((nl = buffer_.indexOf('\n')) >= 0) {
        const QByteArray line = buffer_.left(nl);
        buffer_.remove(0, nl + 1);
        const JSONParseResult parsed = JSONValue::parseUtf8(line);
        if (!parsed)
            continue;
        const JSONValue& v = *parsed.value;
        Event e;
        e.op = v.value(u"op").toString();
        e.name = v.value(u"name").toString();
        e.msg = v.value(u"msg");
        e.sealed = v.value(u"sealed").toBool();
        e.text = v.value(u"text").toString();
        events_.push_back(std::move(e));
    }
}

void StorePeer::command(const JSONValue& cmd)
{
    // The bytes may only be queued here; they leave while waitOp() lets Qt handle events. The
    // newline ends the command, so the JSON itself must stay on one line.
    process_.write(cmd.toCompactJson() + '\n');
}

// Finds the next event for `name` that carries `op`, starting at consumed_, and steps past it so
// that one confirmation cannot serve two commands: after a hit at index 4 the next search starts
// at 5. An error event for the same name ends the wait as a failure and puts its text in error_.
bool StorePeer::waitOp(const QString& op, const QString& name, int timeoutMs)
{
    bool found = false;
    (void)QTest::qWaitFor(
        [&] {
            for (size_t i = consumed_; i < events_.size(); ++i) {
                const Event& e = events_[i];
                if (e.name != name)
                    continue;
                if (e.op == op) {
                    consumed_ = i + 1;
                    found = true;
                    return true;
                }
                if (e.op == u"error") {
                    consumed_ = i + 1;
                    error_ = e.text;
                    return true;
                }
            }
            // A child that is no longer running ends the wait early; found is still false, so the
            // call fails without using up the timeout.
            return process_.state() != QProcess::Running;
        },
        timeoutMs);
    if (!found && error_.isEmpty())
        error_ = QStringLiteral("no \"%1\" from the peer for %2; stderr: %3")
                     .arg(op, name, QString::fromUtf8(process_.readAllStandardError()));
    return found;
}

bool StorePeer::open(const QString& name, bool secure)
{
    command(JSONValue::object({{QStringLiteral("op"), QStringLiteral("open")},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("url"), QStringLiteral("ws://127.0.0.1:%1/").arg(port_)},
                               {QStringLiteral("secure"), secure}}));
    return waitOp(QStringLiteral("opened"), name);
}

bool StorePeer::send(const QString& name, const JSONValue& message)
{
    command(JSONValue::object(
        {{QStringLiteral("op"), QStringLiteral("send")}, {QStringLiteral("name"), name}, {QStringLiteral("msg"), message}}));
    return waitOp(QStringLiteral("sent"), name);
}

bool StorePeer::burst(const QString& name, const JSONValue& message, int count, const QString& field)
{
    command(JSONValue::object({{QStringLiteral("op"), QStringLiteral("burst")},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("msg"), message},
                               {QStringLiteral("count"), count},
                               {QStringLiteral("field"), field}}));
    // The op is the same as for send(), but the limit is 120 s in place of the default 20 s.
    return waitOp(QStringLiteral("sent"), name, 120000);
}

bool StorePeer::answer(const QString& name, const QString& on, const JSONValue& reply, const QStringList& copy,
                       int delayMs)
{
    JSONArray fields;
    for (const QString& f : copy)
        fields.push_back(f);
    command(JSONValue::object({{QStringLiteral("op"), QStringLiteral("answer")},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("on"), on},
                               {QStringLiteral("reply"), reply},
                               {QStringLiteral("copy"), JSONValue(std::move(fields))},
                               {QStringLiteral("delayMs"), delayMs}}));
    return waitOp(QStringLiteral("answering"), name);
}

bool StorePeer::script(const QString& name, const std::vector<std::pair<JSONValue, int>>& steps)
{
    JSONArray list;
    for (const auto& [message, delayMs] : steps)
        list.push_back(JSONValue::object({{QStringLiteral("msg"), message}, {QStringLiteral("delayMs"), delayMs}}));
    command(JSONValue::object({{QStringLiteral("op"), QStringLiteral("script")},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("steps"), JSONValue(std::move(list))}}));
    return waitOp(QStringLiteral("sent"), name, 120000);
}

bool StorePeer::close(const QString& name)
{
    command(JSONValue::object({{QStringLiteral("op"), QStringLiteral("close")}, {QStringLiteral("name"), name}}));
    return waitOp(QStringLiteral("closed"), name);
}

bool StorePeer::answerQueries(const QString& name, const QString& setup)
{
    command(JSONValue::object({{QStringLiteral("op"), QStringLiteral("sqlite")},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("setup"), setup}}));
    return waitOp(QStringLiteral("sqlite"), name);
}

std::vector<StorePeer::Event> StorePeer::received(const QString& name) const
{
    std::vector<Event> out;
    for (const Event& e : events_) {
        if (e.op == u"recv" && e.name == name)
            out.push_back(e);
    }
    return out;
}

// Each poll tests the stored messages from the first one on, so one that came before the call
// counts too. The hit is a copy because a later append to events_ may move its elements.
std::optional<StorePeer::Event> StorePeer::waitFor(const QString& name, const std::function<bool(const Event&)>& pred,
                                                   int timeoutMs)
{
    std::optional<Event> hit;
    (void)QTest::qWaitFor(
        [&] {
            for (const Event& e : events_) {
                if (e.op == u"recv" && e.name == name && pred(e)) {
                    hit = e;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return hit;
}

std::optional<StorePeer::Event> StorePeer::waitForKind(const QString& name, const QString& t, int nth, int timeoutMs)
{
    std::optional<Event> hit;
    (void)QTest::qWaitFor(
        [&] {
            // The count starts again on each poll because the scan does too. The comparison with
            // nth comes last in the condition, so only messages of kind `t` raise seen: with nth =
            // 1 the first match compares 0 and moves on, the second compares 1 and is returned.
            int seen = 0;
            for (const Event& e : events_) {
                if (e.op == u"recv" && e.name == name && e.msg.value(u"t").toString() == t && seen++ == nth) {
                    hit = e;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return hit;
}

bool StorePeer::closedByServer(const QString& name) const
{
    for (const Event& e : events_) {
        if (e.op == u"closed" && e.name == name)
            return true;
    }
    return false;
}

} // namespace mirelto::test
