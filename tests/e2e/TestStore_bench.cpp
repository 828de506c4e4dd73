// The test store's files: reading 500 tests of 50 steps at start, and saving
// one rename among 500 tests, which the name field does on every keystroke.

#include "e2e/TestCenter.h"
#include "e2e/TestFile.h"
#include "platform/Files.h"

#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <chrono>

using namespace mirelto;

namespace {

// Fills the same text fields in each step whatever its kind, so the files have a realistic bulk.
// The five kinds take turns, which makes ten of each in 50 steps, and the ten request waits also
// carry two checks apiece.
E2ETest sampleTest(int i)
{
    E2ETest t = E2ETest::make(QStringLiteral("Checkout %1").arg(i));
    using Kind = TestStep::Kind;
    const Kind kinds[] = {Kind::mock, Kind::tap, Kind::type, Kind::waitForRequest, Kind::expectState};
    for (int s = 0; s < 50; ++s) {
        TestStep step = TestStep::make(kinds[s % 5]);
        step.url = QStringLiteral("https://api.example.test/v1/cart/%1").arg(s);
        step.body = QStringLiteral("{\"items\":[{\"id\":%1,\"count\":2}]}").arg(s);
        step.testID = QStringLiteral("button-%1").arg(s);
        step.text = QStringLiteral("typed text %1").arg(s);
        step.path = QStringLiteral("cart.items[%1].count").arg(s % 3);
        step.value = QStringLiteral("2");
        if (step.kind == Kind::waitForRequest) {
            step.expectStatus = 200;
            step.checks = {BodyCheck::make(), BodyCheck::make()};
        }
        t.steps.push_back(std::move(step));
    }
    return t;
}

// Writes the files directly, without a centre, and empties the folder first so that the number of
// files is exactly the number asked for.
void writeFixture(int tests)
{
    const QString folder = TestCenter::folder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < tests; ++i) {
        const E2ETest t = sampleTest(i);
        Files::writeAtomically(folder + u'/' + TestCenter::fileName(t.id), TestFile::encode(t), nullptr);
    }
}

void BM_Load500TestsOf50Steps(benchmark::State& state)
{
    writeFixture(500);
    for (auto _ : state) {
        // Built inside the loop because the constructor does the reading; each round loads the
        // folder anew.
        TestCenter center;
        benchmark::DoNotOptimize(center.tests().data());
        if (center.tests().size() != 500)
            state.SkipWithError("not every test was read");
    }
}
BENCHMARK(BM_Load500TestsOf50Steps)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PersistOneRenameAmong500(benchmark::State& state)
{
    writeFixture(500);
    TestCenter center;
    int n = 0;
    for (auto _ : state) {
        // The copy and the new name are prepared before the clock starts, leaving update() alone
        // in the measured time.
        E2ETest t = center.tests()[250];
        // The counter makes each name new. A test equal to the stored one is not written, so a
        // repeated name would time nothing.
        t.name = QStringLiteral("Renamed %1").arg(++n);
        const auto start = std::chrono::steady_clock::now();
        center.update(t);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // A failed save shows up in the note alone, so without this check a run that wrote nothing
    // would pass as a fast one.
    if (!center.note().isEmpty())
        state.SkipWithError(qPrintable(center.note()));
}
BENCHMARK(BM_PersistOneRenameAmong500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// What the disk alone takes for one atomic write of one such file, the floor
// under the rename above.
void BM_AtomicWriteOfOneTestFile(benchmark::State& state)
{
    const QByteArray bytes = TestFile::encode(sampleTest(0));
    const QString path = TestCenter::folder() + QStringLiteral("/floor.json");
    for (auto _ : state)
        Files::writeAtomically(path, bytes, nullptr);
}
// Same number of rounds as the rename, so the two figures compare directly.
BENCHMARK(BM_AtomicWriteOfOneTestFile)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    return mirelto::test::runBenchmarks(argc, argv);
}
