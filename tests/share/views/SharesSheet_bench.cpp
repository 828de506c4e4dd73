// The shares sheet over 10,000 received entries: main-thread time from the
// account publishing the list to the end of the list's first paint.

#include "account/Account.h"
#include "share/views/SharesSheet.h"
#include "platform/KeychainStore.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/AccountService.h"
#include "support/AwaitTask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Signs an account in to a fake service holding 10,000 received entries, shows the sheet over it
// and then reloads the list once per iteration. Two handlers on the account's inboxChanged signal
// enclose the sheet's own and take the time, so the request and the reading of its answer before
// the signal are not counted.
void BM_SharesSheetShowsTenThousandReceived(benchmark::State& state)
{
    AccountServiceFake fake;
    if (!fake.start()) {
        state.SkipWithError("no fake service");
        return;
    }
    JSONArray inbox;
    for (int i = 0; i < 10000; ++i)
        inbox.push_back(JSONValue::object({{"id", QStringLiteral("r%1").arg(i)},
                                           {"kind", i % 2 ? "api.request" : "rules"},
                                           {"from", JSONValue::object({{"email", "ann@example.com"}})},
                                           {"createdAt", 1766000000000.0},
                                           {"expiresAt", 1766600000000.0}}));
    fake.setShareLists(JSONValue::array(), JSONValue(std::move(inbox)));
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
    Account account;
    QTest::qWaitFor([&] { return account.loaded(); }, 10000);
    fake.queue(AccountServiceFake::signedIn());
    account.login("ada@example.com", "pw");
    // The first load has to be finished here, or its signal could fall into a measured round.
    QTest::qWaitFor([&] { return !account.busy() && account.inbox().size() == 10000; }, 60000);
    std::unique_ptr<AppStore> owned = composeStore(0);
    AppStore& store = *owned;

    // Connected around the sheet's own handlers: the first starts the clock,
    // the last paints the list and stops it.
    QElapsedTimer clock;
    qint64 elapsed = 0;
    // Qt calls directly connected handlers in the order they were connected, so this has to stay
    // before the sheet is constructed.
    QObject::connect(&account, &Account::inboxChanged, &account, [&] { clock.start(); });
    SharesSheet sheet(store, account);
    sheet.show();
    QApplication::processEvents();
    QObject::connect(&account, &Account::inboxChanged, &sheet, [&] {
        // repaint() paints before it returns, while update() would only schedule it and leave the
        // painting out of the time.
        sheet.receivedList()->viewport()->repaint();
        elapsed = clock.nsecsElapsed();
    });
    for (auto _ : state) {
        elapsed = 0;
        awaitTask(account.loadShares());
        // Nanoseconds to the seconds the library expects: 5000000 becomes 0.005.
        state.SetIterationTime(double(elapsed) / 1e9);
    }
}
BENCHMARK(BM_SharesSheetShowsTenThousandReceived)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
