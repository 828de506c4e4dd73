// Fuzz target over reading MCP requests off a connection and the checks that
// answer them.

#include "fuzz/FuzzTarget.h"

#include "mcp/HTTPRequest.h"
#include "mcp/McpServer.h"

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

// Reads the same bytes twice, once whole and once in chunks, and requires the same outcome. A
// complete request then goes through the server's checks, and what they let pass must satisfy the
// conditions at the end.
int request(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the chunk size, as reads of a socket would split the bytes.
    const qsizetype step = 1 + data[0] % 23;
    // The step is between 1 and 23; a leading 0x05 gives chunks of 6 bytes. That byte is not part
    // of the request, so the view starts after it.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const std::optional<HTTPRequest> whole = HTTPRequest::parse(bytes);
    HTTPRequestReader reader;
    // Feeding stops as soon as the reader completes or fails, so bytes after that point are never
    // appended.
    for (qsizetype at = 0; at < bytes.size() && reader.state() == HTTPRequestReader::State::reading; at += step) {
        const qsizetype wanted = reader.wanted();
        require(wanted > 0, "a reading reader wants bytes");
        reader.append(bytes.sliced(at, std::min(step, bytes.size() - at)));
    }
    // A reader that failed and one still waiting for bytes both count as not complete; the whole
    // parse gives no value for either.
    const bool complete = reader.state() == HTTPRequestReader::State::complete;
    require(complete == whole.has_value(), "chunked and whole reading agree");
    if (!whole)
        return 0;
    const HTTPRequest& r = reader.request();
    require(r.method == whole->method && r.path == whole->path && r.headers == whole->headers && r.body == whole->body,
            "chunked and whole requests are equal");
    require(r.body.size() <= HTTPRequest::maxBytes, "the body is within the cap");
    require(!r.path.contains(u'?'), "the path has no query");

    // The results are dropped: this only runs the check over arbitrary header values, to show that
    // it copes with them.
    for (const auto& [name, value] : r.headers)
        (void)McpServer::isLocal(value);
    // An answer here means the request is refused and ends with it; no value means it may go on to
    // its messages.
    const std::optional<McpServer::Answer> answer = McpServer::check(r, "secret");
    if (answer) {
        const QByteArray written = McpServer::write(*answer);
        require(written.startsWith("HTTP/1.1 ") && written.endsWith("\r\n\r\n" + answer->body), "the answer is whole");
        return 0;
    }
    require(r.method == u"POST" && r.path == u"/mcp", "only a POST to /mcp goes on");
    require(r.header(u"authorization") == QStringLiteral("Bearer secret"), "only the right token goes on");
    bool batch = false;
    if (const auto messages = McpServer::messages(r.body, &batch)) {
        for (const JSONValue& m : *messages)
            require(m.isObject(), "every message is an object");
        // A batch may hold another number of messages, but a body that is not a batch must yield
        // exactly one.
        require(batch || messages->size() == 1, "a single message is one");
    }
    return 0;
}

// Each seed starts with the byte that sets the chunk size. A hex escape swallows every hex digit
// after it, so text starting with A to F or a digit can't follow directly: "\x07D" would be one
// escape, which the space in the DELETE seed prevents.
QList<QByteArray> seeds()
{
    const QByteArray body = R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"method":"x"}])";
    return {
        "\x05POST /mcp?x HTTP/1.1\r\nHost: 127.0.0.1:9798\r\nAuthorization: Bearer secret\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body,
        "\x01POST /mcp HTTP/1.1\r\nHost: [::1]:1\r\nOrigin: http://localhost\r\nAuthorization: Bearer secret\r\n"
        "Content-Length: 2\r\n\r\n{}",
        "\x02GET /mcp HTTP/1.1\r\nhost: localhost\r\nauthorization: bearer secret\r\n\r\n",
        "\x03POST /mcp HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
        "\x04POST\r\n\r\n\r\n\r\n",
        "\x07 DELETE  /mcp \r\nHost:localhost\r\nAuthorization: Bearer secret\r\nContent-Length: +0\r\n\r\n",
        "\x09POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer secret\r\nContent-Length: 3\r\n\r\n[[[",
        "\x0bPOST /\xff\xfe HTTP/1.1\r\nHost: \xc3\xa9\r\n\r\n",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"mcp.request", request, seeds}};
}
