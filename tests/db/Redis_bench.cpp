// 100,000 SET and 100,000 GET through one pipeline of the Redis driver,
// against redis-benchmark -c 1 -P 1000 on the same server in the same run;
// the same pipelines alternating with redis-benchmark run by run; the same
// 100,000 lines typed into execute(); and a tree of 2,500 keys.

#include "db/RedisDriver.h"
#include "support/Services.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace mirelto;

namespace {

constexpr int count = 100000;

test::RedisServer& server()
{
    static std::unique_ptr<test::RedisServer> redis = [] {
        auto s = std::make_unique<test::RedisServer>();
        if (!s->start()) {
            std::fprintf(stderr, "Redis did not start: %s\n", qPrintable(s->error()));
            std::abort();
        }
        return s;
    }();
    return *redis;
}

std::unique_ptr<RedisDriver> connected()
{
    DBConnection c;
    c.kind = DBKind::redis;
    c.host = QStringLiteral("127.0.0.1");
    c.port = server().port();
    auto d = std::make_unique<RedisDriver>(c, QString());
    if (!d->connect().ok())
        std::abort();
    return d;
}

std::vector<RedisDriver::Command> commands(const QByteArray& name)
{
    std::vector<RedisDriver::Command> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The key and value redis-benchmark uses without -r and -d.
        RedisDriver::Command c {name, "key:__rand_int__"};
        if (name == "SET")
            c << "xxx";
        out.push_back(std::move(c));
    }
    return out;
}

void pipelined(benchmark::State& state, const QByteArray& name)
{
    auto d = connected();
    const auto batch = commands(name);
    for (auto _ : state) {
        auto r = d->pipeline(batch);
        if (!r.ok() || r.value().size() != size_t(count))
            state.SkipWithError("the pipeline failed");
        benchmark::DoNotOptimize(r);
    }
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
}

void BM_PipelineSet100k(benchmark::State& state)
{
    pipelined(state, "SET");
}
BENCHMARK(BM_PipelineSet100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PipelineGet100k(benchmark::State& state)
{
    pipelined(state, "GET");
}
BENCHMARK(BM_PipelineGet100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One run of redis-benchmark over the same server and key.
QByteArray redisBenchmark(const QString& tests)
{
    return test::run(QStringLiteral("redis-benchmark"),
                     {"-h", "127.0.0.1", "-p", QString::number(server().port()), "-c", "1", "-P", "1000", "-n",
                      QString::number(count), "-t", tests, "-q"},
                     120000)
        .out;
}

// Its figure of one command from lines like "SET: 912408.75 requests per
// second, p50=…", or 0.
double figure(const QByteArray& out, const char* name)
{
    const QByteArray head = QByteArray(name) + ": ";
    const qsizetype at = out.lastIndexOf(head);
    return at < 0 ? 0 : out.mid(at + head.size()).split(' ').first().toDouble();
}

// redis-benchmark's own figures, printed as counters.
void BM_RedisBenchmarkSetGet100k(benchmark::State& state)
{
    QByteArray out;
    for (auto _ : state)
        out = redisBenchmark(QStringLiteral("set,get"));
    for (const char* name : {"SET", "GET"})
        state.counters[QByteArray(name + QByteArray(" requests/s")).toStdString()] = figure(out, name);
}
BENCHMARK(BM_RedisBenchmarkSetGet100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// On a shared machine the two figures above drift apart with the load of
// the moment: here each of our runs is followed at once by redis-benchmark's
// own, and the ratio of each pair is kept; the median ratio is printed.
void alternating(benchmark::State& state, const QByteArray& name)
{
    auto d = connected();
    const auto batch = commands(name);
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto r = d->pipeline(batch);
        const double ours = count / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!r.ok() || r.value().size() != size_t(count))
            state.SkipWithError("the pipeline failed");
        const double theirs = figure(redisBenchmark(QString::fromLatin1(name.toLower())), name.constData());
        if (theirs > 0)
            ratios.push_back(ours / theirs);
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) {
        state.counters["median ratio"] = ratios[ratios.size() / 2];
        state.counters["lowest ratio"] = ratios.front();
    }
}

void BM_AlternatingSetVsRedisBenchmark(benchmark::State& state)
{
    alternating(state, "SET");
}
BENCHMARK(BM_AlternatingSetVsRedisBenchmark)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_AlternatingGetVsRedisBenchmark(benchmark::State& state)
{
    alternating(state, "GET");
}
BENCHMARK(BM_AlternatingGetVsRedisBenchmark)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_ExecuteTyped100kLines(benchmark::State& state)
{
    auto d = connected();
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("SET key:__rand_int__ xxx\n");
    for (auto _ : state) {
        auto r = d->execute(text);
        if (!r.ok() || r.value().size() != size_t(count))
            state.SkipWithError("the run failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ExecuteTyped100kLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TreeOf2500Keys(benchmark::State& state)
{
    auto d = connected();
    (void)d->command({"FLUSHALL"});
    std::vector<RedisDriver::Command> make;
    for (int i = 0; i < 2500; ++i)
        make.push_back({"SET", "tree:" + QByteArray::number(i), "v", "PX", "600000"});
    (void)d->pipeline(make);
    size_t leaves = 0;
    for (auto _ : state) {
        auto r = d->tree(QString());
        if (!r.ok())
            state.SkipWithError("the tree failed");
        else
            leaves = r.value().size();
    }
    state.counters["leaves"] = double(leaves);
}
BENCHMARK(BM_TreeOf2500Keys)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
