// Every page of the main window, shown through the router as a user reaches
// it, at the smallest and at the first window size: nothing that shows lies
// outside its page unless a scroll bar brings it into view; and the sidebar
// shows a connected device whole.

#include "app/PageRouter.h"
#include "app/SidebarModel.h"
#include "app/Tool.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/SidebarView.h"
#include "backend/BackendTool.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"
#include "support/WidgetFit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QListView>
#include <QTest>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// A phone app and a web page with something for every tool to show.
void fill(AppStore& store)
{
    // Fills the store through direct calls under two connection ids, one for the phone app and one
    // for the web page, so that the pages have real content to lay out.
    const QUuid app = QUuid::createUuid();
    store.hello(app, msg(R"j({"app":"Shop","platform":"ios","device":"iPhone 15","os":"17.4"})j"), false);
    // Starts a minute in the past so that the generated times do not lie in the future: the last
    // request starts at 23 * 900 ms, about 21 seconds after t0.
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() - 60000;
    const char* methods[] = {"GET", "POST", "DELETE", "PATCH"};
    for (int i = 0; i < 24; ++i) {
        // The same id goes into the start and the end message, which is what joins them into one
        // finished request.
        const QByteArray id = QByteArray::number(i);
        store.handle(app,
                     msg(QByteArray(R"({"t":"net.start","id":")") + id + R"(","method":")" + methods[i % 4]
                         + R"(","url":"https://api.shop.example.com/v1/products/)" + id + R"(/reviews?page=2","ts":)"
                         + QByteArray::number(t0 + i * 900) + "}"),
                     false);
        // Every seventh request fails: 0, 7, 14 and 21 get 503, the others 200. Durations run from
        // 40 to 891 ms and sizes from 900 to 95200 bytes, so the columns get both short and long
        // values.
        store.handle(app,
                     msg(QByteArray(R"({"t":"net.end","id":")") + id + R"(","status":)" + (i % 7 ? "200" : "503")
                         + R"(,"ms":)" + QByteArray::number(40 + i * 37) + R"(,"size":)" + QByteArray::number(900 + i * 4100)
                         + "}"),
                     false);
    }
    // The j in the raw strings' delimiters is needed: the stack text contains a bracket followed
    // by a quote, which would end a plain raw string early. The plugin is announced before its
    // event, and its id "queue" is the one everyPage() opens.
    for (const char* line : {
             R"j({"t":"log","level":"error","msg":"TypeError: undefined is not an object (evaluating item.price)"})j",
             R"j({"t":"log","level":"info","msg":"App started in 412 ms"})j",
             R"j({"t":"error","kind":"fatal","name":"TypeError","msg":"undefined is not an object","stack":"at ProductRow (ProductRow.tsx:42:18)"})j",
             R"j({"t":"analytics","provider":"Amplitude","name":"Product Viewed","params":{"id":42}})j",
             R"j({"t":"state","name":"redux","value":{"cart":{"items":3,"total":28.5},"user":{"name":"Ada"}}})j",
             R"j({"t":"commands","list":[{"name":"logout","title":"Log out"},{"name":"seed","title":"Seed test data","arg":true}]})j",
             R"j({"t":"storage","name":"AsyncStorage","items":{"auth.token":"eyJhbGciOiJIUzI1NiJ9.demo","theme":"dark"}})j",
             R"j({"t":"nav","path":["Root","Home"],"routes":[{"key":"root-1","name":"Root","navigator":"stack","focused":true,"children":[{"key":"home-1","name":"Home","navigator":"tab","focused":true}]}]})j",
             R"j({"t":"query.list","total":1,"queries":[{"hash":"[\"products\"]","key":["products"],"status":"success","fetchStatus":"idle","observers":2,"updatedAt":1700000000000,"data":[1,2]}]})j",
             R"j({"t":"db.list","databases":[{"name":"shop.db","kind":"sqlite","tables":["orders","products"]}]})j",
             R"j({"t":"cache","total":3,"ts":1700000000000,"roots":[{"id":"images","name":"Images","path":"/data/user/0/shop/cache/images","size":5242880,"count":2},{"id":"http","name":"HTTP","path":"/data/user/0/shop/cache/http","size":1048576,"count":1}],"files":[{"root":"images","path":"products/7/large.jpg","size":2097152,"kind":"image","owner":"expo-image"},{"root":"images","path":"avatars/ada.png","size":900,"kind":"image","owner":"fresco"},{"root":"http","path":"responses/products.json","size":24576,"kind":"data","owner":"okhttp"}]})j",
             R"j({"t":"plugin","id":"queue","title":"Job queue","columns":["job","state"],"actions":[{"name":"retry","title":"Retry","arg":true}]})j",
             R"j({"t":"plugin.event","id":"queue","row":{"job":"resize avatar","state":"done"}})j",
         })
        store.handle(app, msg(line), false);
    // Twenty samples one second apart, with a frame rate that runs from 50 to 59 twice and a
    // steady heap of 48 MiB (48 << 20 bytes).
    for (int i = 0; i < 20; ++i)
        store.handle(app,
                     msg(QByteArray(R"({"t":"perf","ts":)") + QByteArray::number(t0 + i * 1000) + R"(,"jsFps":)"
                         + QByteArray::number(50 + i % 10) + R"(,"heapUsed":)" + QByteArray::number(48 << 20)
                         + R"(,"native":{"cpu":20,"ramMB":212,"uiFps":58,"maxFps":120,"views":340,"layers":120,"threads":42,"janky":1}})"),
                     false);

    const QUuid web = QUuid::createUuid();
    store.hello(web, msg(R"j({"app":"Storefront","platform":"web","device":"Chrome","os":"Linux","sdk":"web"})j"), false);
    // The line breaks inside this raw string fall between JSON members, where white space is
    // allowed. The metrics cover three ratings: good, needs-improvement and poor.
    store.handle(web, msg(R"j({"t":"vitals","url":"https://shop.example.test/products/espresso-beans?ref=home",
        "longTasks":3,"longTaskMs":412,"interactions":7,"metrics":{
        "LCP":{"value":2310,"rating":"good","target":"img.hero"},"INP":{"value":260,"rating":"needs-improvement"},
        "CLS":{"value":0.31,"rating":"poor"},"FCP":{"value":980,"rating":"good"},"TTFB":{"value":420,"rating":"good"}}})j"),
                 false);
    // No end message follows, so the web app's request stays unfinished.
    store.handle(web, msg(R"j({"t":"net.start","id":"w1","method":"GET","url":"https://shop.example.test/api/cart","ts":1})j"),
                 false);
}

// Builds the list from the tool lists themselves, so a tool added there is covered without a
// change here. The plugin page is added by hand, because it exists only through the data sent by
// fill().
std::vector<Page> everyPage()
{
    std::vector<Page> pages;
    for (Tool t : Tools::frontendTools())
        pages.push_back(Page::tool(t));
    pages.push_back(Page::plugin(QStringLiteral("queue")));
    for (Tool t : Tools::webTools())
        pages.push_back(Page::web(t));
    for (BackendTool t : BackendTools::allCases)
        pages.push_back(Page::backend(t));
    return pages;
}

// Turns a page's storage key into part of a file name by replacing colons and dots: a key of the
// form a:b.c would become a-b-c.
QString nameOf(const Page& page)
{
    return page.storageKey().replace(u':', u'-').replace(u'.', u'-');
}

} // namespace

// Reuses one window for both sizes and all pages, so pages are also laid out after a switch from
// another page, as in normal use.
TEST(PageFit, EveryPageLaysOutInsideTheWindowAtTheSmallestAndTheFirstSize)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    AppStore store(test::freePort());
    fill(store);
    MainWindow window(store);
    // Optional: when the variable is unset or empty, the checks run without writing pictures.
    const QByteArray dir = qgetenv("MIRELTO_RENDER_DIR");
    for (const QSize size : {window.minimumSize(), QSize(1280, 940)}) {
        window.resize(size);
        window.show();
        for (const Page& page : everyPage()) {
            window.router().setPage(page);
            // The detail view may be missing or hidden for a moment after the page changes, so
            // both are checked before it is measured.
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.root()->detail() && window.root()->detail()->isVisible(); },
                                        5000));
            // Gives the new page a short while to finish its layout; positions read earlier could
            // be those of an unfinished one.
            QTest::qWait(20);
            // Gathers all the misplaced widgets of the page as text, and EXPECT lets the loop go
            // on, so one run reports every page that does not fit.
            const QStringList faults = test::outside(window.root()->detail(), window.root());
            EXPECT_TRUE(faults.isEmpty()) << nameOf(page).toStdString() << " at " << size.width() << "x"
                                          << size.height() << ":\n  " << faults.join(u"\n  ").toStdString();
            if (!dir.isEmpty()) {
                QDir().mkpath(QString::fromLocal8Bit(dir));
                // The window's width goes into the name, so the pictures of the two sizes do not
                // overwrite each other.
                window.grab().toImage().save(QStringLiteral("%1/fit-%2-%3.png")
                                                 .arg(QString::fromLocal8Bit(dir), nameOf(page))
                                                 .arg(size.width()));
            }
        }
    }
}

TEST(PageFit, TheSidebarShowsTheFirstDeviceWholeBelowEveryTool)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    AppStore store(test::freePort());
    // With a plugin, whose section pushes the devices down.
    fill(store);
    MainWindow window(store);
    for (const QSize size : {QSize(1280, 940), window.minimumSize()}) {
        window.resize(size);
        window.show();
        window.router().setPage(Page::tool(Tool::overview));
        QCoreApplication::processEvents();
        SidebarView* sidebar = window.root()->sidebar();
        const SidebarModel& model = *sidebar->model();
        int first = -1;
        // Runs from the bottom up and keeps overwriting, so it ends at the topmost device row.
        for (int row = model.rowCount() - 1; row >= 0; --row) {
            if (model.items()[size_t(row)].kind == SidebarItem::Kind::device)
                first = row;
        }
        ASSERT_GE(first, 0);
        QListView* devices = sidebar->deviceList();
        ASSERT_TRUE(devices->isVisible());
        const QRect row = devices->visualRect(model.index(first));
        // The whole row must lie in the viewport without any scrolling, at both sizes.
        EXPECT_TRUE(devices->viewport()->rect().contains(row)) << size.width() << "x" << size.height();
        // Moves the list's rectangle into the sidebar's coordinates. The row check alone would
        // pass even if the list itself stuck out of the sidebar.
        const QRect list(devices->mapTo(sidebar, QPoint()), devices->size());
        EXPECT_TRUE(sidebar->rect().contains(list)) << size.width() << "x" << size.height();
        // Both lists share one model, so the tools' list has to hide the device rows; a hidden row
        // has no valid rectangle.
        EXPECT_FALSE(sidebar->list()->visualRect(model.index(first)).isValid()) << "listed once";
        const QByteArray dir = qgetenv("MIRELTO_RENDER_DIR");
        if (!dir.isEmpty())
            window.grab().toImage().save(QStringLiteral("%1/sidebar-%2.png").arg(QString::fromLocal8Bit(dir)).arg(size.width()));
    }
}
