#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace mirelto {

class Defaults;
class JSONValue;

// The "--mcp" mode: forwards each line of standard input to the running
// instance's MCP endpoint and writes each answer back as one line. Standard
// output carries JSON-RPC lines only; every diagnostic goes to standard error.
namespace McpBridge {

// A line longer than this is read through and dropped: the endpoint refuses
// bodies this large.
constexpr qsizetype maxLineBytes = 4 * 1024 * 1024;

struct Settings {
    bool enabled = false;
    // Not clamped: a port above 65535 fails like an absent app; a negative
    // one forms no address, so nothing is sent or written.
    qint64 port = 9798;
    QString token;

    static Settings read(const Defaults& defaults);
    QString url() const;
};

// What to write for one line, given its text and what the endpoint did:
// `body` when it answered (empty for 202), or the transport's `failure` text.
// None when nothing is written. Pure, for tests.
std::optional<QByteArray> answer(const QByteArray& line, const Settings& settings, const std::optional<QByteArray>& body,
                                 const QString& failure);

// The request "id" of a line: its "id" member when the line is a JSON object
// that has one (null included); none otherwise.
std::optional<JSONValue> lineId(const QByteArray& line);

// Runs the bridge until standard input ends; the exit status.
int run(int argc, char** argv);

} // namespace McpBridge

} // namespace mirelto
