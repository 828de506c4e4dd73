/*
 * Opens the real main window on one page at a time, filled with made-up data, and takes pictures
 * of it. Each test calls render(), which builds a store, has one of the fill functions feed it the
 * messages a connected app would send, routes the window to the page and grabs it at the top and,
 * where the page scrolls, at its end. The store is filled before the window is built, and the page
 * is flushed before it is checked and grabbed. The theme is shared by the whole process, so
 * render() puts the former one back once the window is gone.
 */
#include "app/PageRouter.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/ToolPage.h"
#include "guide/views/ToolGuideFrame.h"
#include "localisation/L10n.h"
#include "performance/views/MetricChart.h"
#include "performance/views/OverviewView.h"
#include "performance/views/PerformanceView.h"
#include "performance/views/VitalsView.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"
#include "ui/AppearanceSettings.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// The two pages in the real window, reached through the page factory, in the
// dark and the light palette; pictures kept when MIRELTO_RENDER_DIR is set.
struct PerformanceRenders : ::testing::Test {
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }

    // Sixty samples, one second apart. The values and times come from the index and a fixed start,
    // so each run feeds the same series.
    static void fillApp(AppStore& store, const QUuid& conn)
    {
        store.hello(conn, msg(R"({"app":"Shop","platform":"android","device":"Pixel 8"})"), false);
        const qint64 t0 = 1700000000000LL;
        for (int i = 0; i < 60; ++i) {
            // A saw-tooth: it climbs by 1.5 per sample to 16.5 at i = 11 and falls back to 0 at i
            // = 12. Lag, render time and CPU are built on it and so rise together.
            const double wave = (i % 12) * 1.5;
            // Every ninth sample dips to 46 fps, the others stay at 59. The heap value is cast to
            // qint64 because a double of this size would print in exponent form. The last brace
            // closes only "native"; the outer object stays open so that more fields can follow.
            QByteArray line = R"({"t":"perf","ts":)" + QByteArray::number(t0 + i * 1000) + R"(,"jsFps":)"
                + QByteArray::number(60 - (i % 9 == 0 ? 14 : 1)) + R"(,"jsLag":)" + QByteArray::number(3 + wave)
                + R"(,"commits":)" + QByteArray::number(i % 5) + R"(,"renderMs":)" + QByteArray::number(2.5 + wave)
                + R"(,"heapUsed":)" + QByteArray::number(qint64((48 + i * 0.2) * 1048576)) + R"(,"native":{"cpu":)"
                + QByteArray::number(18 + wave * 2) + R"(,"ramMB":)" + QByteArray::number(212 + i)
                + R"(,"uiFps":)" + QByteArray::number(58 + (i % 3)) + R"(,"maxFps":120,"views":)"
                + QByteArray::number(340 + i) + R"(,"layers":)" + QByteArray::number(120 + i / 2)
                + R"(,"threads":42,"janky":)" + QByteArray::number(i % 7) + "}";
            // Only the last sample carries the render list, added while the object is still open.
            // Its last entry has a count and a time of 0.
            if (i == 59)
                line += R"(,"renders":[{"name":"ProductRow","count":412,"ms":96.4},{"name":"CartBadge","count":88,"ms":7.1},
                           {"name":"ProductList","count":31,"ms":120.9},{"name":"Header","count":0,"ms":0}])";
            store.handle(conn, msg(line + "}"), false);
        }
    }

    // A single message that covers all three ratings. CLS and FCP have no target. In the INP
    // target the raw literal keeps \n as two characters, which JSON parsing turns into a line
    // break.
    static void fillPage(AppStore& store, const QUuid& conn)
    {
        store.hello(conn, msg(R"({"app":"Storefront","platform":"web","device":"Chrome","sdk":"web"})"), false);
        store.handle(conn, msg(R"({"t":"vitals","url":"https://shop.example.test/products/espresso-beans?ref=home",
            "longTasks":3,"longTaskMs":412,"interactions":7,"metrics":{
            "LCP":{"value":2310,"rating":"good","target":"img.hero"},
            "INP":{"value":260,"rating":"needs-improvement","target":"button#add-to-cart\ndiv.cart\nspan"},
            "CLS":{"value":0.31,"rating":"poor"},"FCP":{"value":980,"rating":"good"}}})"),
                     false);
    }

    // Ninety requests over two apps, with every third index going to the second app. A request's
    // end must reach the same connection under the same id as its start, so both calls choose the
    // connection by the same test.
    static void fillTraffic(AppStore& store, const QUuid& conn)
    {
        store.hello(conn, msg(R"({"app":"Shop","platform":"android","device":"Pixel 8"})"), false);
        const QUuid other = QUuid::createUuid();
        store.hello(other, msg(R"({"app":"Admin","platform":"ios","device":"iPhone 15"})"), false);
        // The last request starts 89 * 700 + 4 * 90 = 62660 ms after this, so all start times lie
        // in the past.
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch() - 70000;
        const char* hosts[] = {"api.shop.test", "cdn.shop.test", "auth.shop.test", "images.example.test",
                               "metrics.example.test", "api.admin.test", "search.shop.test"};
        for (int i = 0; i < 90; ++i) {
            const QByteArray id = QByteArray::number(i);
            // i * 7 vanishes modulo 7, so the host moves on after every five requests: 0 to 4 use
            // the first, 5 to 9 the second, and 35 begins again with the first.
            const QByteArray host = hosts[(i * 7 + i / 5) % 7];
            store.handle(i % 3 ? conn : other,
                         msg(R"({"t":"net.start","id":")" + id + R"(","method":")" + (i % 4 ? "GET" : "POST")
                             + R"(","url":"https://)" + host + "/v1/items/" + id + R"(?page=2","ts":)"
                             + QByteArray::number(t0 + i * 700 + (i % 5) * 90) + R"(,"body":")"
                             + QByteArray(i % 4 ? 0 : 300, 'b') + R"("})"),
                         false);
            // Requests 5, 28, 51 and 74 get no end message and stay open.
            if (i % 23 == 5)
                continue;
            // The first rule that fits wins: 37 matches both the 500 and the 404 rule and becomes
            // a 500.
            const int status = i % 17 == 3 ? 500 : i % 11 == 4 ? 404 : i % 13 == 6 ? 304 : 200;
            store.handle(i % 3 ? conn : other,
                         msg(R"({"t":"net.end","id":")" + id + R"(","status":)" + QByteArray::number(status)
                             + R"(,"ms":)" + QByteArray::number(40 + (i * 37) % 900) + R"(,"size":)"
                             + QByteArray::number(800 + (i * 911) % 40000) + "}"),
                         false);
        }
    }

    // View is the widget class the router must end up showing; it also decides the window height.
    template <typename View>
    void render(const QString& theme, const Page& target, const QString& name,
                const std::function<void(AppStore&)>& fill)
    {
        AppearanceSettings& appearance = AppearanceSettings::shared();
        const QString before = appearance.theme();
        appearance.setTheme(theme);
        {
            // The window is declared after the store and so is destroyed before it, and both are
            // gone when the theme changes back.
            std::unique_ptr<AppStore> owned = composeStore(test::freePort());
            AppStore& store = *owned;
            fill(store);
            MainWindow window(store);
            window.resize(1180, std::is_same_v<View, VitalsView> ? 860 : 1320);
            window.show();
            window.router().setPage(target);
            QTest::qWait(50);
            // A page may sit inside a guide frame. Without unwrapping it, the cast to View below
            // would give null.
            QWidget* content = window.root()->page()->content();
            if (auto* frame = qobject_cast<ToolGuideFrame*>(content))
                content = frame->page();
            auto* page = qobject_cast<View*>(content);
            ASSERT_TRUE(page) << "the page factory gives no page for " << name.toStdString();
            page->flush();
            EXPECT_FALSE(page->showsEmptyState());
            QTest::qWait(50);
            const QByteArray dir = qgetenv("MIRELTO_RENDER_DIR");
            // The grab and its null check run even when no folder is set; only writing the file
            // depends on the variable.
            auto save = [&](const QString& file) {
                const QImage img = window.grab().toImage();
                EXPECT_FALSE(img.isNull());
                if (!dir.isEmpty()) {
                    QDir().mkpath(QString::fromLocal8Bit(dir));
                    img.save(QString::fromLocal8Bit(dir) + u'/' + file + QStringLiteral(".png"));
                }
            };
            save(name);
            // And scrolled to its end.
            if (auto* scroll = page->template findChild<QScrollArea*>()) {
                // The short wait lets the window repaint at the new position before the second
                // grab. A page without a scroll area gets one picture only.
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                QTest::qWait(20);
                save(name + QStringLiteral("-end"));
            }
        }
        appearance.setTheme(before);
    }
};

} // namespace

TEST_F(PerformanceRenders, OverviewPage)
{
    for (const char* theme : {"midnight", "daylight"})
        render<OverviewView>(theme, Page::tool(Tool::overview), QStringLiteral("overview-%1").arg(theme),
                             [](AppStore& store) { fillTraffic(store, QUuid::createUuid()); });
}

TEST_F(PerformanceRenders, PerformanceAndVitalsPages)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render<PerformanceView>(theme, Page::tool(Tool::performance), QStringLiteral("performance-%1").arg(theme),
                                [](AppStore& store) { fillApp(store, QUuid::createUuid()); });
        render<VitalsView>(theme, Page::web(Tool::vitals), QStringLiteral("vitals-%1").arg(theme),
                           [](AppStore& store) { fillPage(store, QUuid::createUuid()); });
    }
}
