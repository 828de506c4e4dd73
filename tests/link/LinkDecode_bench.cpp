// Messages per second that one link connection decodes on one thread:
// WebSocket framing, unmasking and JSON decoding of the flood mix.

#include "link/LinkConnection.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace mirelto;

namespace {

// Builds one complete text message as a client sends it: 0x81 is the final-frame bit plus the text
// opcode, and 0x80 in the second byte says the payload is masked. Two length forms are written, so
// a payload must stay within 65535 bytes; mix() formats its messages into a 1024-byte buffer.
QByteArray maskedFrame(const QByteArray& payload)
{
    QByteArray f;
    f.append(char(0x81));
    const qsizetype n = payload.size();
    if (n < 126) {
        f.append(char(0x80 | n));
    } else {
        // 126 says that two length bytes follow, high byte first: 300 bytes become 0x01 0x2c.
        f.append(char(0x80 | 126));
        f.append(char(n >> 8));
        f.append(char(n & 0xff));
    }
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    f.append(mask, 4);
    for (qsizetype i = 0; i < n; ++i)
        f.append(char(payload[i] ^ mask[i % 4]));
    return f;
}

QByteArray mix(int count)
{
    // The backslashes stay in the text because this JSON is pasted inside the string value "body",
    // where a bare quote would end the string.
    std::string body = "{\\\"items\\\":[";
    for (int i = 0; i < 8; ++i) {
        char item[96];
        snprintf(item, sizeof item, "%s{\\\"id\\\":%d,\\\"name\\\":\\\"item %d\\\",\\\"price\\\":%g}", i ? "," : "", i, i,
                 i * 1.5);
        body += item;
    }
    body += "]}";
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        char buf[1024];
        switch (i % 4) {
        case 0:
        case 1:
            snprintf(buf, sizeof buf, R"({"t":"log","level":"info","msg":"request %d of app 1 done","ts":%lld})", i,
                     1700000000000ll + i);
            break;
        case 2:
            snprintf(buf, sizeof buf,
                     R"({"t":"net.start","id":"1-%d","method":"GET","url":"https://api.example.test/items?page=%d","ts":%lld,"headers":{"Accept":"application/json"}})",
                     i, i, 1700000000000ll + i);
            break;
        default:
            // i - 1 pairs this end with the start just before it: message 2 starts "1-2" and
            // message 3 ends "1-2".
            snprintf(buf, sizeof buf,
                     R"({"t":"net.end","id":"1-%d","status":200,"ms":12,"headers":{"Content-Type":"application/json"},"body":"%s","ts":%lld})",
                     i - 1, body.c_str(), 1700000000000ll + i);
            break;
        }
        out += maskedFrame(QByteArray(buf));
    }
    return out;
}

void BM_LinkDecode(benchmark::State& state)
{
    constexpr int count = 20000;
    const QByteArray frames = mix(count);
    const QByteArray upgrade = "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    qint64 messages = 0;
    for (auto _ : state) {
        // A fresh connection per pass, because the stream begins with an upgrade request; the
        // handshake is therefore part of the measured time.
        LinkConnection link(0x2000000);
        link.write = [](QByteArray) {};
        link.message = [&](const DecodedMessage& m, bool) { messages += !m.text.isEmpty(); };
        link.feed(upgrade);
        // Cutting at 64 KiB ignores frame boundaries, so the link has to carry partial frames over
        // to the next call.
        for (qsizetype at = 0; at < frames.size(); at += 65536)
            link.feed(QByteArrayView(frames).sliced(at, std::min<qsizetype>(65536, frames.size() - at)));
    }
    state.SetItemsProcessed(messages);
}
BENCHMARK(BM_LinkDecode)->Unit(benchmark::kMillisecond);

} // namespace
