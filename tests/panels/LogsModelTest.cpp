/*
 * Checks which log lines LogsModel shows, and that it stays right while its source changes. Two
 * tests feed it a CappedList and the inView() predicate, so device, level, source and text filters
 * can be tried without a store. The random test compares a model that followed every batch with
 * one built afresh from the same list. The last test uses a real AppStore, where a change of the
 * selected device refilters later, from the event loop.
 */
#include "app/Composition.h"
#include "panels/LogsModel.h"

#include "support/StoreTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <random>

using namespace mirelto;
using mirelto::test::msg;

namespace {

const QUuid kShown = QUuid::createUuid();
const QUuid kHidden = QUuid::createUuid();

// Entries belong to the device in view unless a test says otherwise, so only the cases about
// hidden devices name one.
LogEntry line(const QString& level, const QString& message, const QString& source = {}, QUuid device = kShown)
{
    return LogEntry::make(device, QDateTime::currentDateTime(), level, message, source);
}

QStringList messages(const LogsModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.entry(r).message;
    return out;
}

bool inView(const QUuid& device)
{
    return device == kShown;
}

} // namespace

TEST(LogsModel, FiltersRunDeviceLevelSourceAndText)
{
    // The list can hold 100 entries, so none of these eight is dropped and only the filters decide
    // what is shown.
    CappedList<LogEntry> logs(100);
    logs.appendAll({
        line("log", "plain"),
        line("warn", "careful"),
        line("error", "Request TIMEOUT"),
        line("WARN", "capital warn"),
        line("warning", "worded warning"),
        line("info", "native info", "native"),
        line("debug", "other source", "bridge"),
        line("error", "error elsewhere", {}, kHidden),
    });
    LogsModel m(logs, inView);
    struct Case {
        const char* level;
        const char* source;
        const char* query;
        QStringList shown;
    } cases[] = {
        {"all", "all", "", {"plain", "careful", "Request TIMEOUT", "capital warn", "worded warning", "native info",
                            "other source"}},
        {"warn", "all", "", {"careful", "Request TIMEOUT"}},
        {"error", "all", "", {"Request TIMEOUT"}},
        {"all", "native", "", {"native info"}},
        {"all", "js", "", {"plain", "careful", "Request TIMEOUT", "capital warn", "worded warning", "other source"}},
        {"all", "all", "timeout", {"Request TIMEOUT"}},
        {"all", "all", "TIMEOUT", {"Request TIMEOUT"}},
        // A level name finds messages holding it, whatever their level.
        {"all", "all", "warn", {"capital warn", "worded warning"}},
        {"warn", "js", "care", {"careful"}},
        {"error", "native", "", {}},
    };
    // One model runs through all the cases, so each must set all three filters or it would inherit
    // those of the case before. Level "warn" also lets errors through, but "WARN" and "warning"
    // don't count as that level. Source "js" takes whatever is not native, including "bridge".
    for (const Case& c : cases) {
        m.setLevel(c.level);
        m.setSource(c.source);
        m.setQuery(c.query);
        EXPECT_EQ(messages(m), c.shown) << c.level << " " << c.source << " " << c.query;
    }
}

// Whatever batches the list takes in and drops, the model shows what a
// fresh pass over the list would show, and tells every batch.
TEST(LogsModel, FollowsAppendsAndDropsOfAnyBatchSize)
{
    CappedList<LogEntry> logs(50);
    LogsModel m(logs, inView);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spy listens before the filters are set, so the count at the end also shows that setting
    // them sends no appendedBatch.
    QSignalSpy batches(&m, &FeedFilterModel::appendedBatch);
    m.setLevel("warn");
    m.setQuery("x");

    // A fixed seed repeats the same sequence of random numbers, so a failing round can be
    // reproduced.
    std::mt19937 rng(3);
    const QStringList levels{"log", "warn", "error", "info"};
    int made = 0;
    int batchCount = 0;
    for (int round = 0; round < 60; ++round) {
        // The sizes lie below, at and just above the list's limit of 50. At 130 a single batch is
        // larger than the whole list can hold.
        const int n = std::array{1, 3, 49, 50, 51, 130}[size_t(rng() % 6)];
        std::vector<LogEntry> batch;
        for (int i = 0; i < n; ++i) {
            const QString message = QStringLiteral("%1 %2").arg(made++).arg(rng() % 2 ? "x" : "y");
            batch.push_back(line(levels[int(rng() % 4)], message, {}, rng() % 5 ? kShown : kHidden));
        }
        // Single entries go through append() and larger batches through appendAll(), so both ways
        // in are covered.
        if (n == 1)
            logs.append(batch.front());
        else
            logs.appendAll(std::move(batch));
        ++batchCount;
        const QStringList incremental = messages(m);
        // Built after the batch, this model filters the whole list at once and serves as the
        // expected result.
        LogsModel fresh(logs, inView);
        fresh.setLevel("warn");
        fresh.setQuery("x");
        ASSERT_EQ(incremental, messages(fresh)) << "round " << round << " batch " << n;
    }
    // Each batch is told exactly once, even when none of its lines pass the filters.
    EXPECT_EQ(batches.count(), batchCount);
    logs.clear();
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(LogsModel, ScopeChangesRefilterOncePerTurn)
{
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    store.handle(a, msg(R"({"t":"hello","app":"A","platform":"ios"})"), false);
    store.handle(b, msg(R"({"t":"hello","app":"B","platform":"ios"})"), false);
    store.handle(a, msg(R"({"t":"log","msg":"from a"})"), false);
    store.handle(b, msg(R"({"t":"log","msg":"from b"})"), false);
    LogsModel m(store);
    m.setQuery("from");
    // No device has been selected yet, so the lines of both are in view.
    EXPECT_EQ(messages(m), (QStringList{"from a", "from b"}));

    // Created after setQuery(), so only resets caused by the selection are counted.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    // The selection takes the store's device id, which connToDevice() looks up from the connection
    // id.
    store.setSelectedDevice(store.connToDevice().value(b));
    store.setSelectedDevice(store.connToDevice().value(a));
    store.setSelectedDevice(store.connToDevice().value(b));
    // Three changes in a row leave one refilter waiting. QTRY_VERIFY runs the event loop until it
    // is done: one reset, showing the last selection, b.
    EXPECT_TRUE(m.refilterPending());
    QTRY_VERIFY(!m.refilterPending());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(messages(m), QStringList{"from b"});
    // New lines of a device out of view stay out.
    store.handle(a, msg(R"({"t":"log","msg":"from a again"})"), false);
    EXPECT_EQ(messages(m), QStringList{"from b"});
}
