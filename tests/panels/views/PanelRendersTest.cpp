/*
 * Opens the tool pages in a real MainWindow, once per theme, and grabs a picture of each. All
 * tests go through render(), which builds a store, fills it with sample messages, shows the window
 * on the wanted page and lets a callback bring that page into an interesting state before the
 * grab. The messages go straight into the store through handle(), so no app is connected, and two
 * callbacks play the app's part and supply its answer. The tests fail when a page is not of the
 * expected type or the picture is empty; how it looks is not compared with anything.
 */
#include "app/PageRouter.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/ToolPage.h"
#include "guide/views/ToolGuideFrame.h"
#include "panels/AnalyticsModel.h"
#include "panels/CommandListModel.h"
#include "panels/PluginModel.h"
#include "panels/views/AnalyticsView.h"
#include "panels/views/ErrorsView.h"
#include "panels/views/KeptSelection.h"
#include "panels/views/PluginView.h"
#include "panels/ActionsModel.h"
#include "panels/JSONTreeModel.h"
#include "panels/views/ActionsView.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/StateView.h"
#include "panels/CacheModel.h"
#include "panels/DatabaseModel.h"
#include "panels/NavigationModel.h"
#include "panels/StorageModel.h"
#include "panels/views/CacheView.h"
#include "panels/views/DatabaseView.h"
#include "panels/views/NavigationInspectorView.h"
#include "panels/views/QueryView.h"
#include "panels/views/StorageView.h"
#include "platform/Defaults.h"
#include "panels/views/LogsView.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "localisation/L10n.h"
#include "panels/ErrorsModel.h"
#include "panels/LogsModel.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"
#include "ui/AppearanceSettings.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassSearchField.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QListView>
#include <QTest>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// Pictures of the pages in the real window, in the dark and the light
// palette, for a person to look at when MIRELTO_RENDER_DIR is set.
struct PanelRenders : ::testing::Test {
    // Set by fill() and used by callbacks that hand the store an app's answer. It points at the
    // store that render() owns, so it is valid just while that render() runs.
    AppStore* filled = nullptr;
    QUuid filledConn;
    // Fixes the language, so that the pictures do not depend on the machine's settings.
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }

    // Sends what the stream and state pages show. The hello comes first and ties the connection's
    // id to an app, and the later messages are filed under that id. fillInspectors() needs the id
    // too, so it has to run after this.
    void fill(AppStore& store)
    {
        const QUuid conn = QUuid::createUuid();
        filled = &store;
        filledConn = conn;
        store.hello(conn, msg(R"j({"app":"Shop","platform":"ios","device":"iPhone 15","os":"17.2"})j"), false);
        // The strings use the delimiter j because some texts hold a bracket followed by a quote,
        // as in "item.price)", which would end a plain raw string early. The lines vary in what
        // the list has to draw: known levels, an unknown one, no level at all, JSON as text, six
        // lines in one message, and native entries with and without a tag.
        for (const char* line : {
                 R"j({"t":"log","level":"info","msg":"App started in 412 ms"})j",
                 R"j({"t":"log","level":"debug","msg":"render <ProductList> 24 items"})j",
                 R"j({"t":"log","level":"warn","msg":"Slow request: GET /api/products took 2.4 s"})j",
                 R"j({"t":"log","level":"error","msg":"TypeError: undefined is not an object (evaluating item.price)"})j",
                 R"j({"t":"log","msg":"cart = {\"items\":3,\"total\":59.97}"})j",
                 R"j({"t":"log","level":"verbose","msg":"an unknown level keeps its text"})j",
                 R"j({"t":"log","msg":"line one\nline two\nline three\nline four\nline five\nline six"})j",
                 R"j({"t":"nlog","entries":[{"level":"fault","tag":"CFNetwork","msg":"TLS handshake failed"},{"level":"info","msg":"Scene did become active"}]})j",
             })
            store.handle(conn, msg(line), false);
        // One error with a stack and one without, so that both kinds of row appear in the list.
        store.handle(conn, msg(R"j({"t":"error","kind":"fatal","name":"TypeError","msg":"undefined is not an object (evaluating item.price)","stack":"at ProductRow (ProductRow.tsx:42:18)\nat renderWithHooks (react-dom.js:14985:18)\nat mountIndeterminateComponent (react-dom.js:17811:13)"})j"), false);
        store.handle(conn, msg(R"j({"t":"error","kind":"promise","name":"NetworkError","msg":"Request failed with status 503"})j"), false);
        // Order matters to the reader of these messages: the plugin declares its columns and
        // actions before its rows arrive, and the redux state comes before the actions that list
        // changes to it. The analytics events mix three providers, several kinds, a null parameter
        // and an event with no parameters.
        for (const char* line : {
                 R"j({"t":"analytics","provider":"Amplitude","name":"Product Viewed","params":{"id":42,"title":"Coffee beans","price":12.5}})j",
                 R"j({"t":"analytics","provider":"Segment","kind":"screen","name":"Cart","params":{"items":3}})j",
                 R"j({"t":"analytics","provider":"Amplitude","name":"Checkout Started","params":{"total":59.97,"currency":"EUR","coupon":null}})j",
                 R"j({"t":"analytics","provider":"Firebase","kind":"identify","name":"identify","params":{"userId":"u_981","plan":"pro"}})j",
                 R"j({"t":"analytics","provider":"Segment","kind":"user","name":"set traits","params":{"beta":true}})j",
                 R"j({"t":"analytics","provider":"Firebase","name":"app_open"})j",
                 R"j({"t":"plugin","id":"queue","title":"Job queue","columns":["job","state","tries"],"actions":[{"name":"retry","title":"Retry","arg":true},{"name":"purge","title":"Purge all"}]})j",
                 R"j({"t":"plugin.event","id":"queue","row":{"job":"resize avatar","state":"done","tries":1}})j",
                 R"j({"t":"plugin.event","id":"queue","row":{"job":"upload photo","state":"failed","tries":3}})j",
                 R"j({"t":"plugin.event","id":"queue","row":{"job":"send mail","state":"queued","tries":0}})j",
                 R"j({"t":"plugin.data","id":"queue","value":{"workers":2,"paused":false}})j",
                 R"j({"t":"state","name":"redux","value":{"cart":{"items":[{"id":1,"title":"Coffee beans","qty":2},{"id":7,"title":"Filter papers","qty":1}],"total":28.5,"coupon":null},"user":{"name":"Ada","loggedIn":true},"ui":{"theme":"dark","drawerOpen":false}}})j",
                 R"j({"t":"state","name":"settings","value":{"locale":"en"}})j",
                 R"j({"t":"redux.action","name":"redux","action":{"type":"cart/add","payload":{"id":7}},"diff":[{"p":["cart","items","1"],"v":{"id":7,"title":"Filter papers","qty":1}},{"p":["cart","total"],"o":24,"v":28.5}]})j",
                 R"j({"t":"redux.action","name":"redux","action":{"type":"user/login","payload":{"name":"Ada"}},"diff":[{"p":["user","loggedIn"],"o":false,"v":true},{"p":["user","token"],"o":"abc","d":true}],"more":true})j",
                 R"j({"t":"redux.action","name":"redux","action":{"type":"ui/toggleDrawer"}})j",
                 R"j({"t":"commands","list":[{"name":"logout","title":"Log out","arg":false},{"name":"seed","title":"Seed test data","arg":true},{"name":"clearCache","title":"Clear cache"}]})j",
             })
            store.handle(conn, msg(line), false);
        // Long enough to need more than two lines at the list's width, which shows the wrapping
        // and the cut.
        store.handle(conn, msg(R"j({"t":"error","name":"Error","msg":"Invariant violation: a very long message that takes more than one line in the list of errors so that it wraps onto its second line and is cut there"})j"), false);
    }

    // What the inspector pages show: the app's storages, navigation, query
    // cache, databases and cache folders.
    void fillInspectors(AppStore& store, const QUuid& conn)
    {
        // One message or more for each inspector page, with the less common cases mixed in: a
        // stored value that is itself JSON text, a query that is fetching, a stale one and a
        // failed one, two kinds of database, and a cached file without an owner. The cache message
        // gives a total of 7 but lists six files.
        for (const char* line : {
                 R"j({"t":"storage","name":"AsyncStorage","items":{"auth.token":"eyJhbGciOiJIUzI1NiJ9.demo","cart":"{\"items\":[{\"id\":7,\"qty\":2}],\"coupon\":null}","onboarding.done":"true","theme":"dark"}})j",
                 R"j({"t":"storage","name":"mmkv","items":{"session":"42"}})j",
                 R"j({"t":"nav","path":["Root","Tabs","Product"],"routes":[{"key":"root-1","name":"Root","navigator":"stack","focused":true,"children":[{"key":"tabs-1","name":"Tabs","navigator":"tab","focused":true,"children":[{"key":"home-1","name":"Home","navigator":"tab"},{"key":"product-7","name":"Product","navigator":"tab","focused":true,"params":{"id":7,"source":"search"}}]},{"key":"login-1","name":"Login","navigator":"stack"}]}]})j",
                 R"j({"t":"nav.event","from":"","to":"Home"})j",
                 R"j({"t":"nav.event","from":"Home","to":"Product"})j",
                 R"j({"t":"query.list","total":4,"queries":[{"hash":"[\"products\"]","key":["products"],"status":"success","fetchStatus":"idle","observers":2,"updatedAt":1700000000000,"data":[{"id":7,"title":"Coffee beans"}]},{"hash":"[\"product\",7]","key":["product",7],"status":"success","fetchStatus":"fetching","observers":1,"updatedAt":1700000005000,"data":{"id":7,"price":12.5}},{"hash":"[\"cart\"]","key":["cart"],"status":"success","fetchStatus":"idle","observers":1,"stale":true,"updatedAt":1700000009000,"data":{"items":3}},{"hash":"[\"reviews\",7]","key":["reviews",7],"status":"error","fetchStatus":"idle","observers":0,"error":"Request failed with status 500","data":null}]})j",
                 R"j({"t":"db.list","databases":[{"name":"shop.db","kind":"sqlite","tables":["orders","products","users"]},{"name":"offline","kind":"watermelon","tables":["drafts"]}]})j",
                 R"j({"t":"cache","total":7,"ts":1700000000000,"roots":[{"id":"images","name":"Images","path":"/data/user/0/shop/cache/images","size":5242880,"count":4},{"id":"http","name":"HTTP","path":"/data/user/0/shop/cache/http","size":1048576,"count":2}],"files":[{"root":"images","path":"products/7/large.jpg","size":2097152,"kind":"image","owner":"expo-image"},{"root":"images","path":"products/7/thumb.jpg","size":65536,"kind":"image","owner":"expo-image"},{"root":"images","path":"avatars/ada.png","size":131072,"kind":"image","owner":"fresco"},{"root":"http","path":"responses/products.json","size":24576,"kind":"data","owner":"okhttp"},{"root":"http","path":"fonts/Inter.ttf","size":310000,"kind":"font"},{"root":"images","path":"promo.mp4","size":2900000,"kind":"video","owner":"expo-video"}]})j",
             })
            store.handle(conn, msg(line), false);
    }

    // Makes one picture of the target page in the given theme. The order is fixed: theme, store,
    // data, window, page, prepare, grab. The callback gets the page's own widget and runs after
    // the page has been shown and before the picture is taken.
    void render(const QString& theme, const Page& target, const QString& name,
                const std::function<void(QWidget*)>& prepare = {})
    {
        AppearanceSettings& appearance = AppearanceSettings::shared();
        // The settings are shared by the whole process, so the theme in use is kept and put back
        // at the end.
        const QString before = appearance.theme();
        appearance.setTheme(theme);
        {
            // Each picture gets its own store, on a free port so that it does not collide with
            // another listener. The window is declared after the store and is therefore destroyed
            // before it, and the block ends before the theme is put back.
            std::unique_ptr<AppStore> owned = composeStore(test::freePort());
            AppStore& store = *owned;
            fill(store);
            fillInspectors(store, filledConn);
            MainWindow window(store);
            window.resize(1180, 720);
            window.show();
            window.router().setPage(target);
            // Runs the event loop for a moment, so that the page is created and laid out before it
            // is looked up.
            QTest::qWait(50);
            QWidget* page = window.root()->page()->content();
            // A page may be wrapped in a guide frame. The callbacks cast to the page's own class,
            // so the frame is taken off first; a page without one is used as it is.
            if (auto* frame = qobject_cast<ToolGuideFrame*>(page))
                page = frame->page();
            ASSERT_TRUE(page);
            if (prepare)
                prepare(page);
            // Selecting or expanding in the callback can leave layout and painting queued, and the
            // grab has to come after them.
            QTest::qWait(50);
            const QByteArray dir = qgetenv("MIRELTO_RENDER_DIR");
            // The grab is made and checked even when no directory is set, so an ordinary run still
            // exercises the painting of the whole window.
            const QImage img = window.grab().toImage();
            EXPECT_FALSE(img.isNull());
            if (!dir.isEmpty()) {
                // QImage::save does not create directories, so the path is made first. A name such
                // as "logs-midnight" becomes logs-midnight.png in it.
                QDir().mkpath(QString::fromLocal8Bit(dir));
                img.save(QString::fromLocal8Bit(dir) + u'/' + name + QStringLiteral(".png"));
            }
        }
        appearance.setTheme(before);
    }
};

} // namespace

TEST_F(PanelRenders, LogsPage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::tool(Tool::logs), QStringLiteral("logs-%1").arg(theme), [](QWidget* page) {
            // The cast checks that the router opened the right page. ASSERT_TRUE returns from the
            // function it stands in, which has to return void, and here that is the callback.
            auto* logs = qobject_cast<LogsView*>(page);
            ASSERT_TRUE(logs);
            // Rows run from oldest to newest, so row 3 is the fourth log line of fill(), the one
            // with level "error". The picture shows how a selected row looks together with that
            // colour.
            logs->list()->setCurrentIndex(logs->model()->index(3));
        });
    }
}

TEST_F(PanelRenders, ErrorsPage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::tool(Tool::errors), QStringLiteral("errors-%1").arg(theme), [](QWidget* page) {
            auto* errors = qobject_cast<ErrorsView*>(page);
            ASSERT_TRUE(errors);
            errors->list()->setCurrentIndex(errors->model()->index(0));
        });
    }
}

TEST_F(PanelRenders, AnalyticsPage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::tool(Tool::analytics), QStringLiteral("analytics-%1").arg(theme), [](QWidget* page) {
            auto* analytics = qobject_cast<AnalyticsView*>(page);
            ASSERT_TRUE(analytics);
            // The selection is held by the entry's id and not by its row, so the id is looked up
            // in the model first.
            analytics->selection()->select(analytics->model()->entry(2).id);
        });
    }
}

TEST_F(PanelRenders, PluginPage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::plugin(QStringLiteral("queue")), QStringLiteral("plugin-%1").arg(theme),
               [](QWidget* page) {
                   auto* plugin = qobject_cast<PluginView*>(page);
                   ASSERT_TRUE(plugin);
                   // Three rows were sent, so index 1 is the middle one, "upload photo", whether
                   // the list runs from the oldest or from the newest.
                   plugin->selection()->select(plugin->model()->event(1).id);
                   // Of the plugin's two actions, "retry" is the one declared with an argument, so
                   // its field is filled in to show it in use.
                   plugin->actions()->setArg(QStringLiteral("retry"), QStringLiteral("upload photo"));
               });
    }
}

TEST_F(PanelRenders, StatePage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::tool(Tool::state), QStringLiteral("state-%1").arg(theme), [](QWidget* page) {
            auto* state = qobject_cast<StateView*>(page);
            ASSERT_TRUE(state);
            JSONTreeModel* m = state->tree()->treeModel();
            // Opens the first entry below the tree's root, so that nested values are in the
            // picture and not just the top level.
            state->tree()->expand(m->index(0, 0, m->rootIndex()));
        });
        render(theme, Page::tool(Tool::state), QStringLiteral("actions-%1").arg(theme), [](QWidget* page) {
            auto* state = qobject_cast<StateView*>(page);
            ASSERT_TRUE(state);
            // The mode is switched before actions() is asked for, and the check after it makes
            // sure that the view is there.
            state->setMode(1);
            ActionsView* actions = state->actions();
            ASSERT_TRUE(actions);
            // The middle one of three actions, "user/login". It has the most to show: a changed
            // value, a second entry in its diff, and the mark that there is more.
            actions->selection()->select(actions->model()->entry(1).id);
        });
    }
}

TEST_F(PanelRenders, CommandsPage)
{
    // The history is written before the window is built, so the page finds it when it is created.
    // It is a JSON array of addresses, and it is removed afterwards so that other tests do not see
    // it.
    Defaults::standard().setData(QStringLiteral("urlHistory"), R"(["myapp://cart","myapp://product/42"])");
    // No callback here: the page is drawn as it opens.
    for (const char* theme : {"midnight", "daylight"})
        render(theme, Page::tool(Tool::commands), QStringLiteral("commands-%1").arg(theme));
    Defaults::standard().remove(QStringLiteral("urlHistory"));
}

TEST_F(PanelRenders, StoragePage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::tool(Tool::storage), QStringLiteral("storage-%1").arg(theme), [](QWidget* page) {
            auto* storage = qobject_cast<StorageView*>(page);
            ASSERT_TRUE(storage);
            // The value of "cart" is JSON kept as text, so the detail has a structure to show,
            // unlike "theme" with its plain "dark".
            storage->model()->select(QStringLiteral("cart"));
        });
    }
}

TEST_F(PanelRenders, NavigationPage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::tool(Tool::navigation), QStringLiteral("navigation-%1").arg(theme), [](QWidget* page) {
            auto* nav = qobject_cast<NavigationInspectorView*>(page);
            ASSERT_TRUE(nav);
            // Selects by the route's key. This one sits two levels below the root and has params,
            // so the detail is filled in.
            nav->model()->select(QStringLiteral("product-7"));
        });
    }
}

TEST_F(PanelRenders, QueryPage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::tool(Tool::queries), QStringLiteral("queries-%1").arg(theme), [](QWidget* page) {
            auto* queries = qobject_cast<QueryView*>(page);
            ASSERT_TRUE(queries);
            // Queries are selected by their hash, which is the key written as JSON, so the quotes
            // and brackets belong to it. This is the query whose fetchStatus is "fetching".
            queries->select(QStringLiteral("[\"product\",7]"));
        });
    }
}

TEST_F(PanelRenders, DatabasePage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::tool(Tool::database), QStringLiteral("database-%1").arg(theme), [this](QWidget* page) {
            auto* db = qobject_cast<DatabaseView*>(page);
            ASSERT_TRUE(db);
            // Running the table gives the model the id it expects the result under, so this must
            // come before resultID() is read. No app is there to reply, and the callback supplies
            // the result with that id itself. Its rows hold numbers, text, objects and nulls, to
            // show how a cell draws each of them.
            db->model()->runTable(QStringLiteral("orders"));
            // The answer of an app, filed under the query's id.
            filled->handle(filledConn,
                           JSONValue::object({{"t", "db.result"}, {"id", *db->model()->resultID()}, {"name", "shop.db"},
                                              {"columns", msg(R"(["id","status","total","items","note"])")},
                                              {"rows", msg(R"([[1,"paid",59.97,{"count":3},null],[2,"pending",12.5,{"count":1},"gift"],[3,"shipped",99,{"count":7},null]])")},
                                              {"total", 3}, {"ms", 4.2}}),
                           false);
        });
    }
}

TEST_F(PanelRenders, CachePage)
{
    for (const char* theme : {"midnight", "daylight"}) {
        render(theme, Page::tool(Tool::cache), QStringLiteral("cache-%1").arg(theme), [this](QWidget* page) {
            auto* cache = qobject_cast<CacheView*>(page);
            ASSERT_TRUE(cache);
            // Draws a picture to serve as the file's content, so the test needs no image on disk.
            // The gradient covers all of it, which matters because a new QImage starts with
            // undefined pixels.
            QImage image(320, 200, QImage::Format_RGB32);
            QPainter p(&image);
            QLinearGradient g(0, 0, 320, 200);
            g.setColorAt(0, QColor(0x2D, 0xD4, 0xBF));
            g.setColorAt(1, QColor(0x63, 0x66, 0xF1));
            p.fillRect(image.rect(), g);
            // Painting has to be finished before the image is read for saving.
            p.end();
            QByteArray bytes;
            // The buffer writes into bytes, so bytes is declared first and outlives it.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            // The content is filed before the file is selected, so the preview has it when it
            // opens. PNG data is binary and a JSON string is text, hence the Base64. Root and path
            // match the file listed in fillInspectors().
            filled->handle(filledConn,
                           JSONValue::object({{"t", "cache.file"}, {"root", "images"}, {"path", "avatars/ada.png"},
                                              {"mime", "image/png"}, {"data", QString::fromLatin1(bytes.toBase64())}}),
                           false);
            // A file's id is its root and its path joined by a slash: "images" and
            // "avatars/ada.png".
            cache->model()->select(QStringLiteral("images/avatars/ada.png"));
        });
    }
}
