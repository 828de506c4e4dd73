#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mirelto::test {

// A free TCP port on 127.0.0.1 at the time of asking.
quint16 freePort();

// A port on 127.0.0.1 that refuses every connection for the life of the test
// process: bound, never listening, so nothing else can take it.
quint16 closedPort();

// Waits until something accepts TCP connections on 127.0.0.1:port.
bool waitForPort(quint16 port, int timeoutMs);

struct ProcessResult {
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
};

// Runs a program with arguments (no shell) and waits for it, at most timeoutMs.
ProcessResult run(const QString& program, const QStringList& args, int timeoutMs = 30000,
                  const QByteArray& input = {}, const QStringList& extraEnv = {});

// The same while this thread's event loop keeps turning, for programs that
// talk to a server whose work passes through this thread.
ProcessResult runServing(const QString& program, const QStringList& args, const QByteArray& input = {},
                         int timeoutMs = 60000, const QStringList& extraEnv = {});

// The first of the candidates that exists and is executable, else the name
// looked up on PATH; empty when none is found.
QString findProgram(const QString& name, const QStringList& candidates = {});

} // namespace mirelto::test

namespace mirelto::test {

// The node_modules folder of tests/support/package.json, installed into the
// build folder once (and again when the list changes). Test processes that
// start together take turns through a lock file. Empty, with the reason in
// `why`, when node or npm is missing or the install fails.
QString npmModules(QString* why);

// The node program, or empty.
QString nodeProgram();

} // namespace mirelto::test
