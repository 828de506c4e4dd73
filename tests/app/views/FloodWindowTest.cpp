// The window keeps drawing while apps flood the link: the sidebar's badges
// take in what the store took in and repaint while more keeps coming. The
// flood is counted in rounds and the window's frames ticked by hand, so the
// outcome holds however fast the machine runs.

#include "ShellViewTest.h"

#include "app/SidebarModel.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/SidebarView.h"
#include "localisation/L10n.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/RawLinkApp.h"
#include "support/TestSupport.h"
#include "ui/FrameClock.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QListView>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace mirelto;

namespace {

// Counts the paints of the sidebar's list, and ticks the window's frames by
// hand once the sidebar has heard of lines the store took in: the frames
// come when the store takes something in, not when a clock on this machine
// says so.
class FloodLog : public QObject {
public:
    FloodLog(QWidget* sidebar, const AppStore& store)
    {
        sidebar->installEventFilter(this);
        connect(store.logs().feed(), &ListFeed::changed, this, [this] {
            paintedSinceLines = false;
            FrameClock::tickAll();
        });
    }
    bool paintedSinceLines = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paintedSinceLines = true;
        return false;
    }
};

const SidebarItem* logsRow(const SidebarModel& model)
{
    for (const SidebarItem& item : model.items()) {
        if (item.key == u"tool:logs")
            return &item;
    }
    return nullptr;
}

TEST(FloodWindow, TheSidebarRepaintsWhileAFloodIsTakenIn)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    // Error lines, so that the logs badge changes with every batch: fewer in
    // all than the logs hold, so none drops out and leaves the count as it was.
    constexpr int apps = 4;
    constexpr int rounds = 4;
    constexpr int perRound = 300;
    static_assert(apps * rounds * perRound < AppStore::logsCap);
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    MainWindow window(store);
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) << store.serverError().toStdString();
    // The tools, whose badges change all along.
    QListView* list = window.root()->sidebar()->list();
    ASSERT_NE(list, nullptr);
    const SidebarModel& sidebar = *window.root()->sidebar()->model();

    std::atomic<int> registered{0};
    std::atomic<bool> failed{false};
    // The apps send their lines in rounds, each once the sidebar has painted
    // what the store took in of the round before: the flood goes on only
    // while the window keeps drawing it.
    std::atomic<int> round{-1};
    std::vector<std::thread> threads;
    for (int k = 0; k < apps; ++k) {
        threads.emplace_back([&, k] {
            test::RawLinkApp app(store.port());
            if (!app.ok() || !app.hello("Flood " + std::to_string(k))) {
                failed = true;
                ++registered;
                return;
            }
            std::vector<std::string> blobs(rounds);
            for (int i = 0; i < rounds * perRound; ++i)
                blobs[size_t(i / perRound)] += test::RawLinkApp::frame(R"({"t":"log","level":"error","msg":"line )" + std::to_string(i) + "\"}");
            ++registered;
            for (int r = 0; r < rounds && !failed; ++r) {
                while (round < r && !failed)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!failed && !app.sendAll(blobs[size_t(r)]))
                    failed = true;
            }
        });
    }
    const auto stop = [&] {
        failed = true;
        for (auto& t : threads)
            t.join();
        FrameClock::setManual(false);
    };
    if (!QTest::qWaitFor([&] { return registered.load() == apps; }, 20000) || failed) {
        stop();
        FAIL() << "the apps did not register";
    }
    const qsizetype before = store.journal().size();
    const qsizetype errorsBefore = std::count_if(store.logs().begin(), store.logs().end(),
                                                 [](const LogEntry& e) { return e.level == u"error"; });
    FrameClock::setManual(true);
    FloodLog log(list->viewport(), store);

    for (int r = 0; r < rounds; ++r) {
        round = r;
        const qsizetype lines = qsizetype(r + 1) * apps * perRound;
        if (!QTest::qWaitFor([&] { return store.journal().size() - before >= lines || failed; }, 120000) || failed) {
            stop();
            FAIL() << "round " << r << ": the store took in " << store.journal().size() - before << " of " << lines;
        }
        // The badge shows every line taken in, and the list has drawn it.
        const QString count = QString::number(errorsBefore + lines);
        if (!QTest::qWaitFor(
                [&] {
                    const SidebarItem* row = logsRow(sidebar);
                    return log.paintedSinceLines && row && row->badge == count;
                },
                20000)) {
            const SidebarItem* row = logsRow(sidebar);
            stop();
            FAIL() << "round " << r << ": the sidebar did not paint the badge " << count.toStdString() << " (it shows "
                   << (row && row->badge ? row->badge->toStdString() : "none") << ")";
        }
        // Pictures of the flood as the window drew it, for a look by eye.
        test::screenshot(window, ("flood-" + std::to_string(r)).c_str());
    }
    for (auto& t : threads)
        t.join();
    FrameClock::setManual(false);
    EXPECT_FALSE(failed.load());
}

} // namespace
