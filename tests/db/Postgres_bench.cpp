// SELECT * of a 1,000,000-row table (int8, text, numeric, timestamptz, bool)
// through the PostgreSQL driver, once keeping every row and once with the
// app's row cap, against psql reading the same table to /dev/null in the same
// run; prints the times and the peak RSS of this process and of psql (the
// process figure is a high-water mark: run one benchmark alone to read it).

#include "db/PostgresDriver.h"
#include "support/Services.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

using namespace mirelto;

namespace {

const char* const query = "SELECT * FROM big";

// One server and table for the whole run; made by the first benchmark.
test::PostgresServer& server()
{
    static std::unique_ptr<test::PostgresServer> pg = [] {
        auto s = std::make_unique<test::PostgresServer>();
        if (!s->start()) {
            std::fprintf(stderr, "PostgreSQL did not start: %s\n", qPrintable(s->error()));
            std::abort();
        }
        bool ok = false;
        const QByteArray out = s->psqlLocal(QStringLiteral(
            "CREATE TABLE big AS SELECT i::int8 AS id, 'customer name ' || i AS name, (i * 1.25)::numeric AS amount, "
            "timestamptz '2026-01-01 00:00:00+00' + i * interval '1 second' AS at, i % 2 = 0 AS flag "
            "FROM generate_series(1, 1000000) i"), &ok);
        if (ok)
            s->psqlLocal(QStringLiteral("VACUUM ANALYZE big"), &ok);
        if (!ok) {
            std::fprintf(stderr, "The table was not made: %s\n", out.constData());
            std::abort();
        }
        return s;
    }();
    return *pg;
}

DBConnection connection()
{
    DBConnection c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = server().port();
    c.user = server().user();
    c.database = server().database();
    return c;
}

void driverSelect(benchmark::State& state, int rowCap, qsizetype budget)
{
    PostgresDriver driver(connection(), server().password(), rowCap, budget);
    if (!driver.connect().ok()) {
        state.SkipWithError("connect failed");
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        auto r = driver.execute(QString::fromLatin1(query));
        if (!r.ok() || r.value().size() != 1) {
            state.SkipWithError("the query failed");
            break;
        }
        rows = r.value()[0].rows.size();
        benchmark::DoNotOptimize(r);
        // Dropping the result belongs to whoever replaces it, not to the query.
        state.PauseTiming();
        r = DBError {};
        state.ResumeTiming();
    }
    driver.close();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["rows"] = double(rows);
    state.counters["peakRSS_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_DriverSelectMillionRowsAppCap(benchmark::State& state)
{
    driverSelect(state, PostgresDriver::appRowCap, PostgresDriver::resultBudget);
}
BENCHMARK(BM_DriverSelectMillionRowsAppCap)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DriverSelectMillionRowsKeepingAll(benchmark::State& state)
{
    driverSelect(state, INT_MAX, std::numeric_limits<qsizetype>::max());
}
BENCHMARK(BM_DriverSelectMillionRowsKeepingAll)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// psql over TCP with the password, as the driver logs in; waited for with
// wait4 so its own peak RSS is known.
void BM_PsqlSelectMillionRows(benchmark::State& state)
{
    const QByteArray psql = (server().binDir() + QStringLiteral("/psql")).toLocal8Bit();
    const QByteArray port = QByteArray::number(server().port());
    const QByteArray user = server().user().toLocal8Bit();
    const QByteArray database = server().database().toLocal8Bit();
    const QByteArray password = "PGPASSWORD=" + server().password().toLocal8Bit();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(const_cast<char*>(password.constData()));
    env.push_back(const_cast<char*>("PGSSLMODE=disable"));
    env.push_back(nullptr);
    const char* argv[] = {psql.constData(), "-X", "-A", "-t", "-o", "/dev/null", "-h", "127.0.0.1", "-p",
                          port.constData(), "-U", user.constData(), "-d", database.constData(), "-c", query, nullptr};
    long peakKB = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), env.data()) != 0) {
            state.SkipWithError("psql did not start");
            break;
        }
        int status = 0;
        rusage usage {};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("psql failed");
            break;
        }
        peakKB = std::max(peakKB, usage.ru_maxrss);
    }
    state.counters["peakRSS_MB"] = double(peakKB) / 1024.0;
}
BENCHMARK(BM_PsqlSelectMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
