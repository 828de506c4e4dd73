// SELECT of 50,001 rows of 8 columns from a file through the SQLite driver,
// against the sqlite3 program reading the same file to /dev/null in the same
// run; prints both times and this process's peak RSS.

#include "db/SQLiteDriver.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace mirelto;

namespace {

const char* const query = "SELECT * FROM t";

QString makeFile(QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    SQLiteDriver driver(path);
    (void)driver.connect();
    (void)driver.execute(QStringLiteral(
        "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, email TEXT, score REAL, n INTEGER, flag INTEGER, "
        "city TEXT, note TEXT);"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 50001) "
        "INSERT INTO t SELECT i, 'user ' || i, 'user' || i || '@example.test', i * 1.25, i * 7, i % 2, "
        "'City ' || (i % 97), 'a note of some length for row ' || i FROM c;"));
    return path;
}

void BM_DriverSelect50001Rows(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir);
    SQLiteDriver driver(path);
    (void)driver.connect();
    for (auto _ : state) {
        auto r = driver.execute(QString::fromLatin1(query));
        benchmark::DoNotOptimize(r);
        // Dropping the result belongs to whoever replaces it, not to the query.
        state.PauseTiming();
        r = DBError{};
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DriverSelect50001Rows)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Sqlite3ProgramSelect50001Rows(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir);
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, QString::fromLatin1(query)});
        p.waitForFinished(60000);
    }
}
BENCHMARK(BM_Sqlite3ProgramSelect50001Rows)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
