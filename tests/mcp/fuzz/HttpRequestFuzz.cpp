// libFuzzer entry point over reading MCP requests off a connection and the
// checks that answer them. Built with clang by McpFuzzTest, and linked into
// tests_mcp so the same checks run on a fixed corpus there.

#include "mcp/HTTPRequest.h"
#include "mcp/McpServer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace mirelto;

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the chunk size, as reads of a socket would split the bytes.
    const qsizetype step = 1 + data[0] % 23;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const std::optional<HTTPRequest> whole = HTTPRequest::parse(bytes);
    HTTPRequestReader reader;
    for (qsizetype at = 0; at < bytes.size() && reader.state() == HTTPRequestReader::State::reading; at += step) {
        const qsizetype wanted = reader.wanted();
        require(wanted > 0, "a reading reader wants bytes");
        reader.append(bytes.sliced(at, std::min(step, bytes.size() - at)));
    }
    const bool complete = reader.state() == HTTPRequestReader::State::complete;
    require(complete == whole.has_value(), "chunked and whole reading agree");
    if (!whole)
        return 0;
    const HTTPRequest& r = reader.request();
    require(r.method == whole->method && r.path == whole->path && r.headers == whole->headers && r.body == whole->body,
            "chunked and whole requests are equal");
    require(r.body.size() <= HTTPRequest::maxBytes, "the body is within the cap");
    require(!r.path.contains(u'?'), "the path has no query");

    for (const auto& [name, value] : r.headers)
        (void)McpServer::isLocal(value);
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
        require(batch || messages->size() == 1, "a single message is one");
    }
    return 0;
}
