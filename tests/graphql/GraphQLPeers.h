/*
 * Runs the project's Node scripts for tests, either as a server that stays up or as a single
 * question and answer. GraphQLServer starts its process, reads one line of JSON from it to learn
 * the port, and builds addresses from that port until stop() or the destructor ends the process.
 * askGraphQLJs() runs a script once per call and parses what it wrote. Both pass the module
 * directory to node through NODE_PATH and give up before starting node when there is none. They
 * report trouble differently: start() returns false and leaves the text in error(), while
 * askGraphQLJs() records a test failure itself.
 */
#pragma once

#include "json/JSONValue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <memory>

namespace mirelto::test {

// tests/graphql/graphql_server.js (graphql-js behind graphql-http) on a free
// loopback port, started by the test and stopped by its pid.
class GraphQLServer {
public:
    GraphQLServer() = default;
    ~GraphQLServer() { stop(); }
    // The destructor kills the child process, so exactly one object may own it.
    GraphQLServer(const GraphQLServer&) = delete;
    GraphQLServer& operator=(const GraphQLServer&) = delete;

    bool start()
    {
        const QString modules = npmModules(&error_);
        if (modules.isEmpty())
            return false;
        process_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NODE_PATH"), modules);
        process_->setProcessEnvironment(env);
        // Keeps standard error out of the stream that carries the port line; it is read only for
        // the failure message.
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        process_->start(nodeProgram(), {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/graphql/graphql_server.js")});
        if (!process_->waitForStarted(20000)) {
            error_ = QStringLiteral("node did not start: ") + process_->errorString();
            return false;
        }
        QByteArray line;
        // The line may arrive in pieces, so output is gathered until a line break is seen. The 30
        // seconds apply to each wait, not to the whole loop.
        while (!line.contains('\n')) {
            if (!process_->waitForReadyRead(30000)) {
                error_ = QStringLiteral("graphql_server.js printed no port: ")
                    + QString::fromUtf8(process_->readAllStandardError());
                return false;
            }
            line += process_->readAllStandardOutput();
        }
        const JSONParseResult parsed = JSONValue::parseUtf8(line.trimmed());
        // Port 0 doubles as the mark of failure: output that does not parse as JSON gives 0, and
        // start() then returns false.
        port_ = parsed ? quint16(parsed.value->value(u"port").toDouble()) : 0;
        if (!port_)
            error_ = QStringLiteral("graphql_server.js printed ") + QString::fromUtf8(line);
        return port_ != 0;
    }

    void stop()
    {
        if (process_ && process_->state() != QProcess::NotRunning) {
            // Waiting after the kill lets the process end before its QProcess is destroyed. A
            // second stop() finds no process and does nothing.
            process_->kill();
            process_->waitForFinished(10000);
        }
        process_.reset();
    }

    quint16 port() const { return port_; }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
    const QString& error() const { return error_; }

private:
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    QString error_;
};

// Runs tests/graphql/graphql_peer.js (graphql-js as a judge) with one JSON
// request; gives its JSON answer, or null after reporting a failure.
inline JSONValue askGraphQLJs(const JSONValue& request)
{
    QString why;
    const QString modules = npmModules(&why);
    if (modules.isEmpty()) {
        ADD_FAILURE() << why.toStdString();
        return {};
    }
    const ProcessResult r =
        run(nodeProgram(), {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/graphql/graphql_peer.js")}, 60000,
            request.toCompactJson(), {QStringLiteral("NODE_PATH=") + modules});
    if (!r.finished || r.exitCode != 0) {
        ADD_FAILURE() << "graphql_peer.js failed: " << r.err.constData();
        return {};
    }
    const JSONParseResult parsed = JSONValue::parseUtf8(r.out);
    if (!parsed) {
        // Only the first 2,000 bytes are shown, so a runaway script cannot flood the test log.
        ADD_FAILURE() << "graphql_peer.js wrote no JSON: " << r.out.left(2000).constData();
        return {};
    }
    return *parsed.value;
}

} // namespace mirelto::test
