#include "network/views/WebSocketView.h"
#include "panels/FedStore.h"
#include "panels/PluginModel.h"
#include "panels/views/AnalyticsView.h"
#include "panels/views/ErrorsView.h"
#include "panels/views/LogsView.h"
#include "panels/views/PluginView.h"
#include "ui/FrameClock.h"

#include <QCheckBox>
#include <QListView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <functional>

using namespace mirelto;

namespace {

// The live lists of the stream pages, flooded past their caps with their
// frames ticked by hand.
struct LiveLists : test::FedStore {
    void SetUp() override
    {
        FedStore::SetUp();
        FrameClock::setManual(true);
    }
    void TearDown() override { FrameClock::setManual(false); }

    int next = 0;
    void flood(const QString& json, int count)
    {
        for (int i = 0; i < count; ++i)
            feed(json.arg(next++).toUtf8().constData());
    }
};

struct Page {
    const char* name;
    // One message of the list's kind; %1 numbers it.
    const char* message;
    qsizetype cap;
    std::function<QWidget*(AppStore&)> make;
    std::function<QAbstractItemView*(QWidget*)> list;
    // Puts the page in the state where nothing follows the newest row.
    std::function<void(QWidget*)> stopFollowing = [](QWidget*) {};
    // What the list's rows belong to, sent first.
    const char* opening = nullptr;
    // The role that tells rows apart.
    int key = Qt::DisplayRole;
};

const std::vector<Page>& pages()
{
    static const std::vector<Page> all = {
        {"logs", R"({"t":"log","msg":"line %1"})", AppStore::logsCap,
         [](AppStore& s) { return new LogsView(s); }, [](QWidget* w) { return static_cast<LogsView*>(w)->list(); },
         [](QWidget* w) { static_cast<LogsView*>(w)->followBox()->setChecked(false); }},
        {"logs of several lines", R"({"t":"log","msg":"line %1\nsecond\nthird"})", AppStore::logsCap,
         [](AppStore& s) { return new LogsView(s); }, [](QWidget* w) { return static_cast<LogsView*>(w)->list(); },
         [](QWidget* w) { static_cast<LogsView*>(w)->followBox()->setChecked(false); }},
        {"errors", R"({"t":"error","name":"TypeError","msg":"error %1"})", AppStore::errorsCap,
         [](AppStore& s) { return new ErrorsView(s); }, [](QWidget* w) { return static_cast<ErrorsView*>(w)->list(); }},
        {"analytics", R"({"t":"analytics","provider":"Amplitude","name":"event %1"})", AppStore::analyticsCap,
         [](AppStore& s) { return new AnalyticsView(s); },
         [](QWidget* w) { return static_cast<AnalyticsView*>(w)->list(); }},
        {"WebSocket frames", R"({"t":"ws.frame","id":"1","data":"frame %1"})", AppStore::wsFramesCap,
         [](AppStore& s) { return new WebSocketView(s); },
         [](QWidget* w) { return static_cast<WebSocketView*>(w)->frameList(); }, [](QWidget*) {},
         R"({"t":"ws.open","id":"1","url":"wss://shop.test/live"})"},
        {"plugin rows", R"({"t":"plugin.event","id":"net","row":{"value":"row %1"}})", AppStore::pluginEventsCap,
         [](AppStore& s) { return new PluginView(s, QStringLiteral("net")); },
         [](QWidget* w) { return static_cast<PluginView*>(w)->table(); }, [](QWidget*) {},
         R"({"t":"plugin","id":"net","title":"Net","columns":["value"]})", PluginModel::IdRole},
    };
    return all;
}

struct Top {
    QString text;
    int y = 0;
    friend bool operator==(const Top&, const Top&) = default;
    friend void PrintTo(const Top& t, std::ostream* out) { *out << '"' << t.text.toStdString() << "\" at " << t.y; }
};

Top topOf(QAbstractItemView* list, int key)
{
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? Top{top.data(key).toString(), list->visualRect(top).top()} : Top{};
}

} // namespace

TEST_F(LiveLists, EveryFramePaintsItsRowsAndTheRowsReadStayUntilTheyAreDropped)
{
    for (const Page& page : pages()) {
        SCOPED_TRACE(page.name);
        store.clearAll();
        next = 0;
        std::unique_ptr<QWidget> view(page.make(store));
        QAbstractItemView* list = page.list(view.get());
        view->resize(1100, 460);
        if (page.opening)
            feed(page.opening);
        flood(page.message, int(page.cap));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        FrameClock::tickAll();
        QCoreApplication::processEvents();
        page.stopFollowing(view.get());
        // A hundred rows down: what the flood drops first is out of sight.
        list->scrollTo(list->model()->index(100, 0), QAbstractItemView::PositionAtTop);
        const Top read = topOf(list, page.key);
        ASSERT_TRUE(list->isVisible());
        ASSERT_GT(list->verticalScrollBar()->value(), 0);

        for (int frame = 0; frame < 4; ++frame) {
            // Each line pushes the oldest out.
            flood(page.message, 20);
            // The frame's tick, or lines that came after it and the window's paint.
            QEvent paint(QEvent::UpdateRequest);
            if (frame % 2 == 0)
                FrameClock::tickAll();
            else
                QCoreApplication::sendEvent(list->window(), &paint);
            // What the window paints at the end of this frame, before anything else runs.
            const QImage painted = list->viewport()->grab().toImage();
            EXPECT_EQ(topOf(list, page.key), read) << "frame " << frame;
            QCoreApplication::processEvents();
            EXPECT_TRUE(painted == list->viewport()->grab().toImage())
                << "frame " << frame << " painted before its rows were laid out";
        }

        // The user scrolls between a batch and its frame: the scroll counts
        // from what was shown.
        flood(page.message, 5);
        QWheelEvent wheel(QPointF(20, 20), list->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &wheel);
        const Top scrolled = topOf(list, page.key);
        EXPECT_NE(scrolled.text, read.text);
        flood(page.message, 5);
        FrameClock::tickAll();
        EXPECT_EQ(topOf(list, page.key), scrolled);

        // Once the line read is dropped too, the oldest line left comes to the top.
        const int ahead = list->indexAt(QPoint(1, 1)).row();
        flood(page.message, ahead + 1);
        FrameClock::tickAll();
        EXPECT_EQ(topOf(list, page.key).text, list->model()->index(0, 0).data(page.key).toString());
        // At its top, the list stays there as its first rows go.
        flood(page.message, 20);
        FrameClock::tickAll();
        EXPECT_EQ(topOf(list, page.key).text, list->model()->index(0, 0).data(page.key).toString());
    }
}
