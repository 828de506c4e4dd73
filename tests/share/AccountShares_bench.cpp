// The longest main-loop turn while a 4 MiB collection is sent as a link share
// and opened again through the account, against the scripted service.

#include "account/Account.h"
#include "share/ShareTransfer.h"
#include "share/ShareCrypto.h"
#include "platform/KeychainStore.h"
#include "support/AccountService.h"
#include "support/AwaitTask.h"
#include "support/TurnMeter.h"

#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace {

using namespace mirelto;
using namespace mirelto::test;

ShareItem largeCollection()
{
    ApiCollection c = ApiCollection::make("Large");
    for (int i = 0; i < 2000; ++i) {
        ApiRequest r = ApiRequest::make(QStringLiteral("Request %1").arg(i), "POST",
                                        QStringLiteral("https://api.x.test/v1/items/%1").arg(i));
        r.bodyKind = ApiBodyKind::json;
        r.body = QStringLiteral("{\"data\":\"%1\"}").arg(QString(1500, u'x'));
        c.requests.push_back(r);
    }
    return ShareItem(c);
}

// The task run by a plain event loop: a polling wait would sleep between its
// rounds and count that sleep as a long turn.
template <typename T>
std::optional<T> runLoop(Task<T> task)
{
    std::optional<T> value;
    QEventLoop loop;
    TaskScope scope;
    scope.spawn([](Task<T> task, std::optional<T>& value) -> Task<void> { value = co_await std::move(task); }(
                    std::move(task), value),
                [&](std::exception_ptr) { loop.quit(); });
    loop.exec();
    return value;
}

void sendAndOpenTurns(benchmark::State& state)
{
    AccountServiceFake fake;
    if (!fake.start()) {
        state.SkipWithError("no fake service");
        return;
    }
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
    Account account;
    QTest::qWaitFor([&] { return account.loaded(); }, 10000);
    fake.queue(AccountServiceFake::signedIn());
    account.login("ada@example.com", "pw");
    QTest::qWaitFor([&] { return !account.busy(); }, 30000);
    const ShareItem item = largeCollection();

    double longest = 0;
    for (auto _ : state) {
        // Measured only while the account works: the bench's own reading of
        // the recorded request is not the application's.
        TurnMeter sending;
        sending.start();
        fake.queue(okReply(JSONValue::object({{"id", "AbCdEfGhIjKlMnOpQrStUv"}})));
        const size_t before = fake.requests().size();
        const auto sent = runLoop(ShareTransfer::send(account, item, {}, true, 3600, std::nullopt, true));
        sending.stop();
        if (!sent) {
            state.SkipWithError("send failed");
            return;
        }
        const JSONValue body = ServiceFake::body(fake.requests()[before]);
        const JSONValue share = JSONValue::object({
            {"kind", "api.collection"}, {"blob", body.value(u"blob")}, {"signature", body.value(u"signature")},
            {"sender", JSONValue::object({{"signKey", account.signPublicKey()}})}});
        fake.queue(okReply(JSONValue::object({{"share", share}})));
        const auto link = ShareCrypto::parseLink(*sent->link);
        TurnMeter opening;
        opening.start();
        const auto opened = runLoop(ShareTransfer::open(account, link->id, link->key));
        opening.stop();
        if (!opened) {
            state.SkipWithError("open failed");
            return;
        }
        longest = std::max({longest, sending.longestMs(), opening.longestMs()});
    }
    state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(sendAndOpenTurns)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
