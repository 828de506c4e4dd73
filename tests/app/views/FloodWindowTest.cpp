// The window keeps drawing while apps flood the link: the store takes the
// messages in turns of the event loop, and the sidebar's badges repaint
// between them.

#include "ShellViewTest.h"

#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/SidebarView.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "support/RawLinkApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QListView>
#include <QTest>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace mirelto;

namespace {

// Counts the paints of a widget and notes how far the intake was at each.
class PaintLog : public QObject {
public:
    PaintLog(QWidget* widget, const AppStore& store) : store_(store) { widget->installEventFilter(this); }
    std::set<qsizetype> journalAtPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            journalAtPaint.insert(store_.journal().size());
        return false;
    }

private:
    const AppStore& store_;
};

TEST(FloodWindow, TheSidebarRepaintsWhileAFloodIsTakenIn)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    constexpr int apps = 4;
    constexpr int perApp = 10000;
    AppStore store(test::freePort());
    MainWindow window(store);
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) << store.serverError().toStdString();
    // The tools, whose badges change all along.
    QListView* list = window.root()->sidebar()->list();
    ASSERT_NE(list, nullptr);
    PaintLog paints(list->viewport(), store);

    std::atomic<int> registered{0};
    std::atomic<int> finished{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int k = 0; k < apps; ++k) {
        threads.emplace_back([&, k] {
            test::RawLinkApp app(store.port());
            if (!app.ok() || !app.hello("Flood " + std::to_string(k))) {
                failed = true;
                ++finished;
                return;
            }
            // Error lines, so the logs badge changes all along.
            std::string blob;
            for (int i = 0; i < perApp; ++i)
                blob += test::RawLinkApp::frame(R"({"t":"log","level":"error","msg":"line )" + std::to_string(i) + "\"}");
            ++registered;
            while (!go)
                std::this_thread::yield();
            if (!app.sendAll(blob))
                failed = true;
            ++finished;
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered.load() + int(failed.load()) == apps; }, 20000));
    ASSERT_FALSE(failed.load());
    const qsizetype before = store.journal().size();
    go = true;

    // Pictures of the flood as the window drew it, for a look by eye.
    int shot = 0;
    const qsizetype total = before + qsizetype(apps) * perApp;
    const bool all = QTest::qWaitFor(
        [&] {
            if (shot < 4 && store.journal().size() > before + qsizetype(shot) * (total - before) / 4)
                test::screenshot(window, ("flood-" + std::to_string(shot++)).c_str());
            return store.journal().size() >= total;
        },
        240000);
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(all) << store.journal().size() << " of " << total;
    ASSERT_FALSE(failed.load());

    // Paints at several points part way through the flood, not only at its end.
    qsizetype during = 0;
    for (qsizetype at : paints.journalAtPaint)
        during += at > before && at < total;
    EXPECT_GE(during, 3);
}

} // namespace
