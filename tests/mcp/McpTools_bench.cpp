// What the agent tools cost on large captures: get_request on a 10 MiB JSON
// response with redaction on (whole call, and the part on the main thread),
// get_logs of 1000 lines of 20,000 characters, and the size of the default
// get_logs and list_requests answers once 100,000 logs and requests have
// streamed in.

#include "mcp/McpService.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/BenchMain.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace mirelto;

namespace {

// Members are built in the order they are declared, so owned has to stand above store, which binds
// to the object it holds, and defaults above the service made from it.
struct Bench {
    Defaults defaults;
    McpService service {defaults};
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    QUuid conn = QUuid::createUuid();
    QUuid device;

    // The order matters: the hello introduces the connection to the store, which picks the
    // device's id itself, so the id can only be read back afterwards. Requests are later asked for
    // under that id.
    Bench()
    {
        store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", "Bench"}}), false);
        device = store.connToDevice().value(conn);
        service.attach(&store);
    }
    void take(const JSONValue& m) { store.handle(conn, m, false); }
};

// What the agent receives: the reply object written as the server writes it.
qsizetype answerBytes(McpService& service, const QString& tool, const JSONValue& args, double* mainMs = nullptr)
{
    // Only handle() falls inside this timer. A reply may carry a build function for the heavy
    // part; it runs below, after the clock has been read, so mainMs leaves it out while the
    // benchmark's own time includes it.
    QElapsedTimer main;
    main.start();
    // The id makes this a JSON-RPC request and not a notification, so a reply is due.
    std::optional<McpServer::Reply> reply = service.handle(JSONValue::object(
        {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", JSONValue::object({{"name", tool}, {"arguments", args}})}}));
    if (mainMs)
        *mainMs = double(main.nsecsElapsed()) / 1e6;
    // A reply holds either a function that builds the value or the value itself; both end up as
    // the same written bytes.
    const JSONValue built = reply->build ? reply->build() : reply->value;
    return built.write({}).bytes.size();
}

// Builds an array whose compact text is at least the given number of bytes, overshooting by less
// than one item. Zero gives an empty array.
JSONValue bigJsonBody(qsizetype bytes)
{
    JSONArray items;
    qsizetype size = 0;
    for (int i = 0; size < bytes; ++i) {
        // Secrets sit in two places: under the token key of each item, and inside the text of
        // every hundredth note, starting with i = 0.
        JSONValue item = JSONValue::object({{"id", i},
                                            {"title", "A product with a reasonably long title"},
                                            {"token", "secret-" + QString::number(i)},
                                            {"note", i % 100 == 0 ? "Bearer abc" + QString::number(i) : QStringLiteral("in stock")},
                                            {"price", 12.5}});
        // The extra one is for the comma between items.
        size += item.toCompactJson().size() + 1;
        items.push_back(std::move(item));
    }
    return JSONValue(std::move(items));
}

void BM_GetRequestTenMiBJson(benchmark::State& state)
{
    Bench b;
    // 10 << 20 is 10,485,760 bytes. The body is built and sent before the loop, so neither step is
    // timed.
    const QString body = QString::fromUtf8(bigJsonBody(10 << 20).toCompactJson());
    b.take(JSONValue::object({{"t", "net.start"}, {"id", "big"}, {"url", "https://api.test/list?token=x"}}));
    b.take(JSONValue::object({{"t", "net.end"}, {"id", "big"}, {"status", 200}, {"body", body}}));
    // The tool's request id is the device's id, a colon and the id the app sent, here "big". The
    // same "big" joins net.start to net.end above.
    const JSONValue args = JSONValue::object({{"id", uuidText(b.device) + ":big"}});
    double mainMs = 0;
    double worstMain = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = answerBytes(b.service, QStringLiteral("get_request"), args, &mainMs);
        // Keeps the slowest run, since a single long stall of the main thread is what a user would
        // notice and an average would hide.
        worstMain = std::max(worstMain, mainMs);
    }
    state.counters["answer_bytes"] = double(bytes);
    state.counters["main_thread_ms_worst"] = worstMain;
    std::printf("get_request, 10 MiB JSON body, redaction on: answer %lld bytes, main-thread part at most %.2f ms\n",
                (long long)bytes, worstMain);
}
// A set count spares the library its trial runs, each of which would call the function again and
// repeat the costly setup and the printed line.
BENCHMARK(BM_GetRequestTenMiBJson)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GetLogsThousandLongLines(benchmark::State& state)
{
    Bench b;
    for (int i = 0; i < 5000; ++i) {
        QString line = QStringLiteral("line %1 ").arg(i);
        line += QString(20000 - line.size(), u'x');
        b.take(JSONValue::object({{"t", "log"}, {"msg", line}}));
    }
    const JSONValue args = JSONValue::object({{"limit", 1000}});
    double mainMs = 0;
    double worstMain = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = answerBytes(b.service, QStringLiteral("get_logs"), args, &mainMs);
        worstMain = std::max(worstMain, mainMs);
    }
    state.counters["answer_bytes"] = double(bytes);
    std::printf("get_logs, limit 1000 of 5000 lines of 20,000 characters: answer %lld bytes, main-thread part at most %.2f ms\n",
                (long long)bytes, worstMain);
}
BENCHMARK(BM_GetLogsThousandLongLines)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DefaultAnswersAfterAStream(benchmark::State& state)
{
    Bench b;
    // Each round sends three messages, 300,000 in all. The request ids differ, so these are
    // 100,000 separate requests and not updates of one.
    for (int i = 0; i < 100000; ++i) {
        b.take(JSONValue::object({{"t", "log"}, {"level", "info"}, {"msg", QStringLiteral("GET /api/items/%1 took 12 ms").arg(i)}}));
        b.take(JSONValue::object({{"t", "net.start"}, {"id", QString::number(i)}, {"url", QStringLiteral("https://api.test/items/%1?page=2").arg(i)}}));
        b.take(JSONValue::object({{"t", "net.end"}, {"id", QString::number(i)}, {"status", 200}, {"ms", 12.5}, {"size", 512}}));
    }
    qsizetype logs = 0;
    qsizetype requests = 0;
    for (auto _ : state) {
        // Empty arguments leave the limits to the tools' own defaults, which is what the two sizes
        // measure. The time per iteration covers both answers together.
        logs = answerBytes(b.service, QStringLiteral("get_logs"), JSONValue::object());
        requests = answerBytes(b.service, QStringLiteral("list_requests"), JSONValue::object());
    }
    state.counters["get_logs_bytes"] = double(logs);
    state.counters["list_requests_bytes"] = double(requests);
    std::printf("after 100,000 logs and requests: default get_logs %lld bytes, default list_requests %lld bytes\n",
                (long long)logs, (long long)requests);
}
BENCHMARK(BM_DefaultAnswersAfterAStream)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return mirelto::test::runBenchmarks(argc, argv);
}
