// Parse and write speed of JSONValue on typical link messages: a state
// snapshot of nested records, and a captured response with a large body.

#include "json/JSONValue.h"

#include <benchmark/benchmark.h>

namespace {

using mirelto::JSONValue;

// A "state" message of about `bytes` bytes: a list of user records.
QByteArray stateMessage(qsizetype bytes)
{
    // The prefix leaves the root object, the state object and the users array open; the closing
    // text after the loop ends them in reverse order.
    QByteArray out = R"({"t":"state","store":"redux","ts":1700000000000.5,"state":{"session":{"token":"abc/def","expires":1700003600000},"users":[)";
    // The size is checked before a record is added, so the text overshoots bytes by at most one
    // record and the closing. If bytes is smaller than the prefix, the list stays empty and the
    // message is still valid JSON.
    for (int i = 0; out.size() < bytes; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"id":%1,"name":"User %1 \u00e9\u00e8","email":"user%1@example.test","active":%2,)"
                              R"("score":%3,"tags":["a","b\/c","d\n"],"address":{"city":"Z\u00fcrich","zip":"80%1","geo":[47.37,8.54]},)"
                              R"("big":9007199254740993,"note":null})")
                   .arg(i)
                   .arg(i % 2 ? "true" : "false")
                   .arg(i * 0.25)
                   .toUtf8();
    }
    out += "]}}";
    return out;
}

// A "net.end" message whose body is one long escaped JSON text.
QByteArray responseMessage(qsizetype bytes)
{
    // Built apart from the envelope because its length is written again as size. Inner quotes are
    // escaped, so the whole body is one JSON string and its trailing comma does no harm.
    QByteArray body;
    for (int i = 0; body.size() < bytes; ++i)
        body += QStringLiteral(R"({\"item\":%1,\"title\":\"Caf\u00e9 \\\"%1\\\"\",\"url\":\"https:\/\/x.test\/%1\"},)").arg(i).toUtf8();
    return R"({"t":"net.end","id":"42","status":200,"headers":{"Content-Type":"application/json"},"body":")" + body
        + R"(","ms":12.5,"size":)" + QByteArray::number(body.size()) + "}";
}

void parse(benchmark::State& state, const QByteArray& message)
{
    // Only the loop is timed; the message is built before it.
    for (auto _ : state) {
        auto r = JSONValue::parseUtf8(message);
        // Without this the compiler could drop a parse whose result nobody reads.
        benchmark::DoNotOptimize(r);
    }
    // Counted in message bytes, which makes runs of different sizes comparable as bytes per
    // second.
    state.SetBytesProcessed(qint64(state.iterations()) * message.size());
}

void write(benchmark::State& state, const QByteArray& message, bool pretty)
{
    // Parsed once, outside the timed loop. The result is dereferenced without a test, so the
    // message has to be valid JSON.
    const JSONValue v = *JSONValue::parseUtf8(message).value;
    qint64 written = 0;
    for (auto _ : state) {
        const QByteArray out = pretty ? v.toPrettyJson() : v.toCompactJson();
        // Sums what was written, since the output need not be as long as the message it was parsed
        // from.
        written += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(written);
}

// Times compact(), which gives a QString instead of bytes; no byte count is set, so only the time
// is reported.
void cell(benchmark::State& state, const QByteArray& message)
{
    const JSONValue v = *JSONValue::parseUtf8(message).value;
    for (auto _ : state) {
        const QString text = v.compact();
        benchmark::DoNotOptimize(text);
    }
}

constexpr qsizetype MiB = 1024 * 1024;

// The library may call this several times while it looks for an iteration count; the static makes
// the message once and keeps that work out of later calls.
void BM_ParseState(benchmark::State& s) { static const QByteArray m = stateMessage(s.range(0) * MiB); parse(s, m); }
void BM_ParseResponse(benchmark::State& s) { static const QByteArray m = responseMessage(s.range(0) * MiB); parse(s, m); }
void BM_WriteCompactState(benchmark::State& s) { static const QByteArray m = stateMessage(s.range(0) * MiB); write(s, m, false); }
void BM_WritePrettyState(benchmark::State& s) { static const QByteArray m = stateMessage(s.range(0) * MiB); write(s, m, true); }
void BM_WriteCompactResponse(benchmark::State& s) { static const QByteArray m = responseMessage(s.range(0) * MiB); write(s, m, false); }
void BM_CellTextState(benchmark::State& s) { static const QByteArray m = stateMessage(s.range(0) * MiB); cell(s, m); }

// The statics above are per function, so each size gets its own registration.
#define SIZES(name)                                                                                                   \
    BENCHMARK(name)->Arg(1)->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK(name##32)->Arg(32)->Unit(benchmark::kMillisecond)

// SIZES passes 32 here, so the message is about 33554432 bytes.
void BM_ParseState32(benchmark::State& s) { static const QByteArray m = stateMessage(s.range(0) * MiB); parse(s, m); }
void BM_ParseResponse32(benchmark::State& s) { static const QByteArray m = responseMessage(s.range(0) * MiB); parse(s, m); }
void BM_WriteCompactState32(benchmark::State& s) { static const QByteArray m = stateMessage(s.range(0) * MiB); write(s, m, false); }
void BM_WritePrettyState32(benchmark::State& s) { static const QByteArray m = stateMessage(s.range(0) * MiB); write(s, m, true); }
void BM_WriteCompactResponse32(benchmark::State& s) { static const QByteArray m = responseMessage(s.range(0) * MiB); write(s, m, false); }
void BM_CellTextState32(benchmark::State& s) { static const QByteArray m = stateMessage(s.range(0) * MiB); cell(s, m); }

// Registers BM_ParseState with 1 and BM_ParseState32 with 32; a name given to SIZES needs a twin
// function ending in 32, or it does not compile.
SIZES(BM_ParseState);
SIZES(BM_ParseResponse);
SIZES(BM_WriteCompactState);
SIZES(BM_WritePrettyState);
SIZES(BM_WriteCompactResponse);
SIZES(BM_CellTextState);

} // namespace

// Registered into bench_store; its main() is in AppStore_bench.cpp.
