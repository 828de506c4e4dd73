/*
 * Runs the store's desktop sampling against a fake process tree, so the expected figures are known
 * in advance. The fixture points the sampler at that tree, connects two iOS devices and selects
 * the first; each test then starts sampling and shortens the timer to get samples quickly. The
 * tests check which device receives the stream and the samples, how many samples are kept, and
 * when desktop sampling must stay silent.
 */
#include "performance/NativeSampler.h"
#include "store/AppStore.h"
#include "navigation/AppMode.h"

#include "support/StoreLink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// A /proc with one simulator app named Shop, so every desktop sample of an
// iOS device gives figures.
struct ShopProc {
    // Deletes the tree when destroyed, so the fixture must hold it as long as the sampler reads
    // from it.
    QTemporaryDir dir;
    ShopProc()
    {
        write("uptime", "500.0 100.0\n");
        // The explicit length of 54 is the 53 path characters plus the closing NUL; without it
        // QByteArray would stop before the NUL.
        write("7/cmdline", QByteArray("/s/data/Containers/Bundle/Application/1/Shop.app/Shop\0", 54));
        write("7/stat", "7 (Shop) S 1 1 1 0 -1 0 0 0 0 0 100 100 0 0 20 0 2 0 100 0\n");
        write("7/status", "VmRSS:\t 10240 kB\nThreads:\t2\n");
    }
    void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(dir.filePath(path)).path());
        QFile f(dir.filePath(path));
        // ASSERT_TRUE needs a void function, so it can't stand in the constructor; a failure
        // leaves only this helper.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

struct PerfSampling : test::StoreLink {
    ShopProc proc;
    QUuid a;
    QUuid b;

    void SetUp() override
    {
        StoreLink::SetUp();
        store->sampler()->setProcRoot(proc.dir.path());
        a = app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"one"})"));
        b = app("B", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"two"})"));
        store->setSelectedDevice(a);
    }
    qsizetype desktopSamples(const QUuid& device) const
    {
        const auto it = store->perfNative().find(device);
        // A device has no entry until something is filed for it, which counts as zero.
        if (it == store->perfNative().end())
            return 0;
        return std::count_if(it->second.begin(), it->second.end(), [](const PerfNative& s) { return !s.fromApp; });
    }
    // Call only after startPerf(), as perfTimer() is null once sampling has stopped.
    void fastTicks() { store->perfTimer()->setInterval(1); }
};

} // namespace

TEST_F(PerfSampling, FocusMovesTheStreamAndEachSampleIsFiledUnderItsDevice)
{
    store->startPerf();
    ASSERT_TRUE(peer->waitForKind("A", "perf.start"));
    EXPECT_FALSE(peer->waitForKind("A", "perf.stop", 0, 200)) << "nothing was sampled before";
    ASSERT_NE(store->perfTimer(), nullptr);
    fastTicks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktopSamples(a) >= 2; }, 20000));
    const PerfNative& s = store->perfNative().at(a).back();
    // 10240 kB of VmRSS divided by 1024 gives 10.0.
    EXPECT_EQ(s.ramMB, 10.0);
    EXPECT_EQ(s.threads, 2.0);
    EXPECT_TRUE(store->perfNote().startsWith("Simulator process Shop.app"));

    store->setSelectedDevice(b);
    // No stopPerf() comes first: starting on a new focus must itself stop A's stream.
    store->startPerf();
    EXPECT_TRUE(peer->waitForKind("A", "perf.stop"));
    EXPECT_TRUE(peer->waitForKind("B", "perf.start"));
    EXPECT_EQ(store->perfDevice(), b);
    fastTicks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktopSamples(b) >= 1; }, 20000));

    store->stopPerf();
    EXPECT_TRUE(peer->waitForKind("B", "perf.stop"));
    EXPECT_EQ(store->perfTimer(), nullptr);
    EXPECT_FALSE(store->perfDevice());
}

TEST_F(PerfSampling, KeepsThreeHundredSamplesAndStopsOnceTheAppMeasuresItself)
{
    int filed = 0;
    QObject::connect(store.get(), &AppStore::perfChanged, [&](const QUuid& device) { filed += device == a; });
    store->startPerf();
    fastTicks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return filed >= 301; }, 60000));
    EXPECT_EQ(store->perfNative().at(a).size(), 300u) << "the 301st sample drops the oldest";

    deliver("A", msg(R"({"t":"perf","native":{"cpu":12}})"),
            [&] { return store->nativeInApp().count(a) == 1; });
    // Let a sample already in flight land, then no desktop sample follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->sampling(); }, 20000));
    // Read only once sampling() is false, or a late sample would raise the count and fail the
    // comparison.
    const int before = filed;
    QTest::qWait(300);
    EXPECT_EQ(filed, before) << "no desktop sample after the app's own";
}

TEST_F(PerfSampling, AWebPageIsNeverSampled)
{
    const QUuid web = app("W", msg(R"({"t":"hello","app":"Shop","platform":"Web","device":"tab","sdk":"web"})"));
    // Without web mode and this selection, startPerf() could act on another device and the test
    // would prove nothing.
    store->follow(AppMode::web);
    store->setSelectedDevice(web);
    ASSERT_EQ(store->focusDevice()->id, web);
    store->startPerf();
    EXPECT_TRUE(peer->waitForKind("W", "perf.start"));
    fastTicks();
    QTest::qWait(300);
    EXPECT_FALSE(store->sampling());
    EXPECT_EQ(desktopSamples(web), 0);
}
