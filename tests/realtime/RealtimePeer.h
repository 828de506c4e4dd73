/*
 * Runs a Python peer as a child process for the life of the object and builds the URLs that reach
 * it. The constructor blocks until the peer prints a line of the form "ports <ws> <sse>" or a time
 * limit passes. On failure the ports stay 0 and no exception is thrown, so ok() has to be checked
 * before a URL is used. Later output collects in lines_, from which the stream requests are read
 * back.
 */
#pragma once

#include "json/JSONValue.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

namespace mirelto::test {

// tests/realtime/peers/realtime_peer.py (Python's websockets and an asyncio
// event-stream server) on loopback ports of its own, started by the test and
// stopped by its pid.
class RealtimePeer {
public:
    // With a certificate and key, the WebSocket side speaks TLS.
    explicit RealtimePeer(const QString& cert = {}, const QString& key = {})
    {
        QStringList args {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/realtime/peers/realtime_peer.py")};
        if (!cert.isEmpty())
            args << QStringLiteral("--cert") << cert << QStringLiteral("--key") << key;
        // Only stderr is passed through to the test's own; stdout stays piped, because readLines()
        // takes the ports and requests from it.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"), args);
        if (!process_.waitForStarted(20000)) {
            error_ = QStringLiteral("could not start /usr/bin/python3: ") + process_.errorString();
            return;
        }
        // The condition pulls in new output before testing for a line, and qWaitFor keeps the
        // event loop turning between tries.
        const bool printed = QTest::qWaitFor([this] { return readLines(), !lines_.empty(); }, 30000);
        const QStringList words = printed ? lines_.front().split(u' ') : QStringList();
        if (words.size() == 3 && words[0] == u"ports") {
            wsPort_ = words[1].toUShort();
            ssePort_ = words[2].toUShort();
            // With the ports line removed, lines_ holds only what the peer prints afterwards.
            lines_.erase(lines_.begin());
        } else {
            error_ = QStringLiteral("realtime_peer.py printed no ports");
        }
    }

    ~RealtimePeer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    bool ok() const { return wsPort_ && ssePort_; }
    QString error() const { return error_; }
    quint16 wsPort() const { return wsPort_; }
    quint16 ssePort() const { return ssePort_; }
    QString ws(const QString& path, const QString& scheme = QStringLiteral("ws")) const
    {
        return scheme + QStringLiteral("://127.0.0.1:") + QString::number(wsPort_) + path;
    }
    QString sse(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(ssePort_) + path;
    }

    // The lower-cased headers of every event-stream request so far, in order.
    std::vector<JSONValue> streamRequests()
    {
        // Takes in what has arrived without waiting for more. Lines are kept, so each call returns
        // the full list again.
        readLines();
        std::vector<JSONValue> out;
        for (const QString& line : lines_) {
            if (!line.startsWith(QLatin1String("sse ")))
                continue;
            // The search starts after "sse ". In "sse /a {}" it finds the space at 6, and the JSON
            // starts at 7. A line that does not parse still adds an empty value, which keeps the
            // count equal to the requests.
            const qsizetype json = line.indexOf(u' ', 4);
            const JSONParseResult parsed = JSONValue::parseUtf8(line.mid(json + 1).toUtf8());
            out.push_back(parsed ? *parsed.value : JSONValue());
        }
        return out;
    }

private:
    // Moves whole lines from buffer_ to lines_ and leaves an unfinished tail for the next call.
    // Decoding waits for the line break, so a character split between two reads stays intact.
    void readLines()
    {
        buffer_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            lines_.push_back(QString::fromUtf8(buffer_.left(end)));
            buffer_.remove(0, end + 1);
        }
    }

    QProcess process_;
    QByteArray buffer_;
    std::vector<QString> lines_;
    quint16 wsPort_ = 0;
    quint16 ssePort_ = 0;
    QString error_;
};

} // namespace mirelto::test
