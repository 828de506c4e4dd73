/*
 * Drives the performance and vitals pages against a store with linked test devices, in both
 * directions. Samples sent by a device must show up in charts, tiles, tables and cards, and
 * showing, hiding or refocusing a page must send the right message back to the right device. The
 * tests wait for a delivery to reach the store and call flush() on the view before reading what it
 * redraws. Widgets are compared by address where a redraw has to keep them.
 */
#include "performance/RenderTableModel.h"
#include "performance/views/MetricChart.h"
#include "performance/views/PerformanceView.h"
#include "performance/views/VitalsView.h"

#include "navigation/AppMode.h"
#include "support/Screenshot.h"
#include "support/StoreLink.h"
#include "ui/views/EmptyState.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QTableView>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// Two Android devices, a and b, reached over the links A and B.
struct PerfPages : test::TwoDevices {
    PerfPages() : TwoDevices(QStringLiteral("android")) {}

    // Arrival is seen by the device's list of JS samples growing, so the message has to carry JS
    // figures. A device has no entry before its first sample, hence the count() before each at().
    void perf(const QString& link, const QByteArray& json)
    {
        const QUuid device = this->device(link);
        const auto before = store->perfJS().count(device) ? store->perfJS().at(device).size() : 0;
        deliver(link, msg(json), [&] {
            return store->perfJS().count(device) && store->perfJS().at(device).size() > before;
        });
    }
};

std::vector<int> numbers(const PerformanceView& view)
{
    std::vector<int> out;
    for (const auto& [number, chart] : view.charts())
        out.push_back(number);
    return out;
}

} // namespace

TEST_F(PerfPages, AJsOnlyStreamGivesItsChartsAndTheLifecycleMessagesArrive)
{
    auto view = std::make_unique<PerformanceView>(*store);
    view->resize(1100, 900);
    view->show();
    // Showing the page is what asks the selected device to start sending.
    EXPECT_EQ(next("A", "perf.start"), msg(R"({"t":"perf.start"})"));
    EXPECT_TRUE(view->showsEmptyState());

    for (int i = 0; i < 3; ++i)
        perf("A", QByteArray(R"({"t":"perf","ts":)") + QByteArray::number(1700000000000LL + i * 1000)
                      + R"(,"jsFps":58,"jsLag":4,"commits":2,"renderMs":3.5,
                          "renders":[{"name":"Row","count":3,"ms":1.5},{"name":"List","count":1,"ms":4}]})");
    view->flush();
    ASSERT_FALSE(view->showsEmptyState());
    // No heap figure was sent, so chart 5 is missing, and charts 3, 4 and 8 to 10 need native
    // figures.
    EXPECT_EQ(numbers(*view), (std::vector<int> {1, 2, 6, 7}));
    EXPECT_EQ(view->tiles().at(1)->valueLabel()->text(), u"Needs native module");
    EXPECT_EQ(view->renders()->rowCount(), 2);
    // Row leads with more renders although List took longer.
    EXPECT_EQ(view->renders()->renders().front().name, u"Row") << "count descending";
    MetricChart* fps = view->charts().front().second;
    EXPECT_EQ(fps->readoutText(), u"58");

    // A native stream adds its charts; the first chart keeps its widget and hover.
    fps->setHover(QDateTime::fromMSecsSinceEpoch(1700000000400LL));
    perf("A", R"({"t":"perf","ts":1700000003000,"jsFps":57,"jsLag":2,"commits":1,"renderMs":1,
                 "native":{"cpu":31,"ramMB":180,"uiFps":59,"maxFps":120,"threads":40}})");
    view->flush();
    EXPECT_EQ(numbers(*view), (std::vector<int> {1, 2, 3, 4, 6, 7, 9}));
    // The same address proves that the chart was updated in place; a new widget would have lost
    // the hover.
    EXPECT_EQ(view->charts().front().second, fps);
    // The hover is 400 ms after the first sample, so JS shows the 58 from there and not the newest
    // 57. UI has a single point, 59, which is therefore the nearest.
    EXPECT_TRUE(fps->readoutText().endsWith(u"JS 58 \u00B7 UI 59")) << fps->readoutText().toStdString();
    EXPECT_GE(fps->axisTop(), 120);
    EXPECT_EQ(view->tiles().at(1)->valueLabel()->text(), u"59 / 120");
    test::screenshot(*view, "performance-page");

    view->resetButton()->click();
    view->flush();
    EXPECT_TRUE(view->showsNoRenders());

    // Changing the device stops the old one and starts the new one, so just the device in view is
    // asked for samples.
    store->setSelectedDevice(b);
    EXPECT_EQ(next("A", "perf.stop"), msg(R"({"t":"perf.stop"})"));
    EXPECT_EQ(next("B", "perf.start"), msg(R"({"t":"perf.start"})"));
    view->hide();
    EXPECT_EQ(next("B", "perf.stop"), msg(R"({"t":"perf.stop"})"));
}

TEST_F(PerfPages, ResetEmptiesOnlyTheFocusedDevicesTable)
{
    auto view = std::make_unique<PerformanceView>(*store);
    view->show();
    perf("A", R"({"t":"perf","jsFps":1,"renders":[{"name":"A1","count":1,"ms":1}]})");
    perf("B", R"({"t":"perf","jsFps":1,"renders":[{"name":"B1","count":1,"ms":1}]})");
    // Device a has the focus here, so its table is emptied while the stats of b stay in the store.
    view->resetButton()->click();
    EXPECT_TRUE(store->renderStats().at(a).empty());
    EXPECT_EQ(store->renderStats().at(b).size(), 1u);

    // Five thousand components sort in the table.
    QByteArray many = R"({"t":"perf","jsFps":1,"renders":[)";
    for (int i = 0; i < 5000; ++i)
        many += (i ? "," : "") + QByteArray(R"({"name":"C)") + QByteArray::number(i) + R"(","count":)"
            + QByteArray::number(i % 97) + R"(,"ms":1})";
    many += "]}";
    perf("A", many);
    view->flush();
    EXPECT_EQ(view->renders()->rowCount(), 5000);
    // C0 has a count of 0 and could not lead in the default order by falling count, so finding it
    // first proves that the sort by name took effect.
    view->rendersTable()->sortByColumn(RenderTableModel::nameColumn, Qt::AscendingOrder);
    EXPECT_EQ(view->renders()->renders().front().name, u"C0");
}

TEST_F(PerfPages, VitalsAskOnShowAndRefocusAndReloadRunsTheCommand)
{
    // The scope is set to web first, because the two devices of the fixture are Android and the
    // tabs below are not.
    store->follow(AppMode::web);
    const QUuid w1 = app("W1", msg(R"({"t":"hello","app":"Site","platform":"web","device":"tab1","sdk":"web"})"));
    const QUuid w2 = app("W2", msg(R"({"t":"hello","app":"Site","platform":"web","device":"tab2","sdk":"web"})"));
    store->setSelectedDevice(w1);
    auto view = std::make_unique<VitalsView>(*store);
    view->resize(1000, 800);
    view->show();
    // Vitals are asked for when the page is shown, and again below when another tab gets the
    // focus.
    EXPECT_EQ(next("W1", "vitals.refresh"), msg(R"({"t":"vitals.refresh"})"));
    EXPECT_TRUE(view->showsEmptyState());

    const QByteArray url = "https://site.test/" + QByteArray(1024 * 1024, 'p');
    deliver("W1", msg(R"({"t":"vitals","url":")" + url + R"(","longTasks":0,"longTaskMs":0,"interactions":0,
                        "metrics":{"LCP":{"value":2500,"rating":"good"},"CLS":{"value":0,"rating":"meh"},
                        "TTFB":{"value":1e308,"rating":"poor","target":"a\nb\nc\nd"},"XYZ":{"value":1}}})"),
            [&] { return store->vitals().count(w1) > 0; });
    view->flush();
    ASSERT_FALSE(view->showsEmptyState());
    // The five cards are fixed: XYZ adds none, and a metric that was not sent still has its card.
    ASSERT_EQ(view->cards().size(), 5u);
    EXPECT_EQ(view->cards()[0]->valueLabel()->text(), u"2.50 s");
    EXPECT_EQ(view->cards()[1]->ratingLabel()->text(), u"No data yet");
    // A value of zero is a real measurement and is printed, even though its rating is not a known
    // one.
    EXPECT_EQ(view->cards()[2]->valueLabel()->text(), u"0.000");
    // The target had four lines and is cut to its first two.
    EXPECT_EQ(view->cards()[4]->targetLabel()->text(), u"a\nb");
    // The address is over a million characters long and has to be shortened before it reaches the
    // label.
    EXPECT_LT(view->urlLabel()->text().size(), 1000);
    EXPECT_EQ(view->tiles()[0]->valueLabel()->text(), u"0");
    test::screenshot(*view, "vitals-page");

    view->reloadButton()->click();
    // The reload button works through the general run message, with a command name and an empty
    // argument.
    EXPECT_EQ(next("W1", "run"), msg(R"({"t":"run","name":"mirelto.reload","arg":""})"));
    store->setSelectedDevice(w2);
    EXPECT_EQ(next("W2", "vitals.refresh"), msg(R"({"t":"vitals.refresh"})"));
    view->flush();
    // The vitals of the first tab must not show through while the second has sent none.
    EXPECT_TRUE(view->showsEmptyState());

    // Only unknown keys: five cards without data.
    deliver("W2", msg(R"({"t":"vitals","url":"u","metrics":{"Q":{"value":1}}})"), [&] { return store->vitals().count(w2) > 0; });
    view->flush();
    // A report with no known metric still counts as a report, so the empty state gives way to the
    // cards.
    EXPECT_FALSE(view->showsEmptyState());
    for (VitalCard* card : view->cards())
        EXPECT_EQ(card->ratingLabel()->text(), u"No data yet");
}
