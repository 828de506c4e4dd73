#pragma once

#include "json/JSONValue.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace mirelto::test {

// An independent WebSocket client (Python's websockets and cryptography
// packages) that plays one or several apps on the debug link.
class StorePeer {
public:
    struct Event {
        QString op;
        QString name;
        JSONValue msg;
        bool sealed = false;
        QString text;
    };

    explicit StorePeer(quint16 port);
    ~StorePeer();

    // Each waits for the peer to confirm and returns false (with the peer's
    // reason in error()) when it does not.
    bool open(const QString& name, bool secure = false);
    bool send(const QString& name, const JSONValue& message);
    bool burst(const QString& name, const JSONValue& message, int count, const QString& field);
    bool close(const QString& name);
    // From now on answers every frame of kind `on` with `reply`, the fields
    // `copy` taken from the frame, after `delayMs`; a null reply stops it.
    bool answer(const QString& name, const QString& on, const JSONValue& reply, const QStringList& copy = {},
                int delayMs = 0);
    // Sends the messages in order, each the given milliseconds after the one before.
    bool script(const QString& name, const std::vector<std::pair<JSONValue, int>>& steps);
    // From now on the link answers every "db.query" with a "db.result" made
    // by running its SQL on an in-memory SQLite database set up by `setup`.
    bool answerQueries(const QString& name, const QString& setup);

    // Every message the desktop wrote to this link so far, in order.
    std::vector<Event> received(const QString& name) const;
    // Waits until a received message of the link satisfies `pred`.
    std::optional<Event> waitFor(const QString& name, const std::function<bool(const Event&)>& pred,
                                 int timeoutMs = 10000);
    // Waits for the message of kind `t` that comes after `nth` others of that kind.
    std::optional<Event> waitForKind(const QString& name, const QString& t, int nth = 0, int timeoutMs = 10000);
    bool closedByServer(const QString& name) const;
    QString error() const { return error_; }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    void command(const JSONValue& cmd);
    bool waitOp(const QString& op, const QString& name, int timeoutMs = 20000);
    void readLines();

    quint16 port_;
    QProcess process_;
    QByteArray buffer_;
    std::vector<Event> events_;
    size_t consumed_ = 0;
    QString error_;
};

} // namespace mirelto::test
