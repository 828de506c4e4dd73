// The API client sidebar offscreen over a real store: clicks on the painted
// rows, the rename alert, the bottom bars, the folder colour, and a look at
// the whole column in a dark and a light palette.

#include "api/ApiClient.h"
#include "api/ApiHistoryModel.h"
#include "api/ApiSidebarModel.h"
#include "api/views/ApiRenameDialog.h"
#include "api/views/ApiSidebar.h"
#include "api/views/ApiSidebarLists.h"
#include "platform/Defaults.h"
#include "platform/FilePanels.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ViewFixture.h"

#include "api/ApiStoreSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Clicks, renders and reads the API client's sidebar offscreen, and compares the result with the
// ApiClient behind it. The fixture makes a client over an emptied folder, and fill() stores a
// fixed mix of collections, responses, history and a draft. Tests then build a sidebar on that
// client and find rows through the list's model, so an action goes from a painted row to the
// client and is checked there. Colour and layout tests render the widgets to an image and look for
// pixels. A row has to be looked up again after a change, because folding or adding moves the rows
// below.
struct RevealPanels : FilePanels {
    // Records each path passed to reveal(), in order, so a test can check that a click asked for
    // the folder without opening a file manager.
    QStringList revealed;
    QStringList open(const Open&) override { return {}; }
    QString save(const Save&) override { return {}; }
    void reveal(const QString& path) override { revealed << path; }
};

class ApiSidebarViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        QDir(ApiClient::folder()).removeRecursively();
        client = readyClient();
        // 60 * 60 * 1000 ms is one hour, so no delayed save fires during a test and savePending()
        // stays true until something saves explicitly.
        client->setSaveDelay(60 * 60 * 1000);
        FilePanels::setShared(panels);
    }
    void TearDown() override
    {
        FilePanels::setShared(nullptr);
        ViewTest::TearDown();
    }

    // Stores one example of each case the rows must cope with. The order matters to the tests,
    // which address collections and requests by index: Auth 0, Shop 1, the unnamed one 2.
    void fill()
    {
        ApiRequest login = ApiRequest::make("Sign in", "POST", "https://api.example.test/v1/login");
        // Without a name, this request is titled from its URL, which the rename test relies on.
        ApiRequest me = ApiRequest::make("", "GET", "https://api.example.test/v1/me?fields=all");
        ApiRequest drop = ApiRequest::make("Delete account", "DELETE", "https://api.example.test/v1/me");
        // A line break, right-to-left letters and over 10,000 characters in one name put the row's
        // eliding and painting under strain.
        ApiRequest longOne = ApiRequest::make(QString::fromUtf8("Report\nwith a very long name and עברית text ") +
                                                  QString(10000, 'x') + "end",
                                              "OPTIONS", "https://api.example.test/v1/report");
        ApiCollection auth = collectionOf("Auth", {login, me, drop, longOne});
        ApiCollection shop = collectionOf("Shop", {ApiRequest::make("Cart", "PUT", "https://shop.test/cart")});
        // A folded collection: its request is stored but has no row in the list.
        shop.open = false;
        ApiCollection empty = collectionOf("", {});
        client->setCollections({auth, shop, empty});
        ApiResponse ok;
        ok.status = 200;
        // Responses are filed under the request's id, so the ids of these local copies must be the
        // ones stored above.
        client->setResponse(login.id, ok);
        ApiResponse bad;
        bad.status = 500;
        client->setResponse(drop.id, bad);
        client->setSelected(me.id);
        std::vector<ApiHistoryEntry> history;
        const QDateTime at = QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9), Qt::LocalTime);
        // Status, error and time in ms: a success, a 404, a failure without a status, and an entry
        // with neither status nor error.
        const std::vector<std::tuple<std::optional<int>, std::optional<QString>, double>> outcomes = {
            {200, std::nullopt, 312.9}, {404, std::nullopt, 48}, {std::nullopt, "Could not connect", 2}, {std::nullopt, std::nullopt, 0}};
        int n = 0;
        for (const auto& [status, error, ms] : outcomes) {
            ApiHistoryEntry e;
            e.id = newRecordId();
            // n is raised here, before the next line reads it. The first entry is dated 14:05:09
            // and sees n = 1, so it takes login; the second is a minute older, sees 2 and takes
            // me.
            e.date = at.addSecs(-60 * n++);
            e.request = n % 2 ? login : me;
            e.status = status;
            e.error = error;
            e.ms = ms;
            history.push_back(e);
        }
        client->setHistory(history);
        client->openDraft(ApiRequest::make("", "PATCH", "https://api.example.test/v1/profile"));
        // Selected again because a draft has been opened since; the tests start with a saved
        // request selected, not the draft.
        client->setSelected(me.id);
    }

    // Builds and shows a new sidebar on the shared client. The caller owns it and must let it go
    // before the client. The share action is empty, so tests must not trigger "Share securely…"
    // through it.
    std::unique_ptr<ApiSidebar> sidebar()
    {
        auto s = std::make_unique<ApiSidebar>(*client, ApiShareAction());
        s->resize(ApiSidebar::sidebarWidth, 560);
        s->show();
        // Handles the pending show and layout events; row rectangles read earlier could still
        // belong to the unsized list.
        QCoreApplication::processEvents();
        return s;
    }

    // The point is in viewport coordinates, as visualRect() gives them, so the click has to go to
    // the viewport and not to the list. The row must exist: find() gives -1 for a missing one, and
    // that has no rectangle.
    QPoint rowCentre(ApiSidebar& s, int row)
    {
        return s.collectionsList()->visualRect(s.collectionsModel().index(row)).center();
    }
    void click(ApiSidebar& s, int row)
    {
        QTest::mouseClick(s.collectionsList()->viewport(), Qt::LeftButton, {}, rowCentre(s, row));
    }

    std::unique_ptr<ApiClient> client;
    std::shared_ptr<RevealPanels> panels = std::make_shared<RevealPanels>();
};

} // namespace

TEST_F(ApiSidebarViewTest, ClicksSelectFoldAddAndReopen)
{
    fill();
    auto s = sidebar();
    ApiSidebarModel& m = s->collectionsModel();
    // A copy, so the ids stay at hand after the clicks below have changed the client's own
    // collections.
    const ApiCollection auth = client->collections()[0];
    click(*s, m.find(ApiSidebarModel::Kind::request, auth.requests[2].id));
    EXPECT_EQ(client->selected(), auth.requests[2].id);
    click(*s, m.find(ApiSidebarModel::Kind::draft, client->draft()->id));
    EXPECT_EQ(client->selected(), client->draft()->id);

    click(*s, m.find(ApiSidebarModel::Kind::header, auth.id));
    EXPECT_FALSE(client->collections()[0].open);
    // Folding takes the request rows out of the model, so find() returns -1 instead of a hidden
    // row.
    EXPECT_EQ(m.find(ApiSidebarModel::Kind::request, auth.requests[0].id), -1);

    const QString empty = client->collections()[2].id;
    click(*s, m.find(ApiSidebarModel::Kind::addRequest, empty));
    ASSERT_EQ(client->collections()[2].requests.size(), 1u);
    // Adding a request selects it, while adding a collection further down leaves the selection
    // where it was.
    EXPECT_EQ(client->selected(), client->collections()[2].requests[0].id);

    s->newCollectionButton()->click();
    EXPECT_EQ(client->collections().back().name, "New collection");
    EXPECT_EQ(client->selected(), client->collections()[2].requests[0].id) << "the selection does not change";

    // History: a click opens a fresh copy as the draft.
    s->setMode(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(s->historyListShown());
    // Noted before the click, as the draft's new id is compared with it: the copy must not share
    // the id of the request in the history.
    const QString sentId = client->history()[0].request.id;
    QTest::mouseClick(s->historyList()->viewport(), Qt::LeftButton, {},
                      s->historyList()->visualRect(s->historyModel().index(0)).center());
    ASSERT_TRUE(client->draft());
    EXPECT_NE(client->draft()->id, sentId);
    EXPECT_EQ(client->draft()->name, client->history()[0].request.name);
    EXPECT_EQ(client->selected(), client->draft()->id);
}

TEST_F(ApiSidebarViewTest, RenameAlertServesCollectionsAndRequests)
{
    fill();
    auto s = sidebar();
    ApiCollectionsList* list = s->collectionsList();
    ApiSidebarModel& m = s->collectionsModel();
    // Runs the menu's own action, so the test takes the same way as a user. A row without the
    // entry is reported as a failure instead of passing silently.
    auto rename = [&](int row) {
        for (const ApiMenuItem& item : list->menuItems(row)) {
            if (item.title == u"Rename…")
                return item.action();
        }
        ADD_FAILURE() << "no Rename…";
    };
    // A saved request without a name starts from its title; the draft from
    // its stored (empty) name.
    const ApiRequest me = client->collections()[0].requests[1];
    rename(m.find(ApiSidebarModel::Kind::request, me.id));
    ASSERT_TRUE(s->renameDialog());
    EXPECT_EQ(s->renameDialog()->windowTitle(), "Rename request");
    EXPECT_EQ(s->renameDialog()->field()->text(), "api.example.test/v1/me");
    s->renameDialog()->cancelButton()->click();
    EXPECT_FALSE(s->renameID());
    // The suggested title was only in the field; cancelling must not store it as the name.
    EXPECT_EQ(client->request(me.id)->name, "");

    rename(m.find(ApiSidebarModel::Kind::draft, client->draft()->id));
    EXPECT_EQ(s->renameDialog()->field()->text(), "");
    s->renameDialog()->field()->setText("  draft name  ");
    s->renameDialog()->renameButton()->click();
    EXPECT_EQ(client->draft()->name, "  draft name  ") << "stored exactly as typed";
    EXPECT_FALSE(s->renameDialog());

    // A collection renamed to nothing keeps the empty name and reads "Untitled".
    const QString authId = client->collections()[0].id;
    rename(m.find(ApiSidebarModel::Kind::header, authId));
    EXPECT_EQ(s->renameDialog()->windowTitle(), "Rename collection");
    EXPECT_EQ(s->renameDialog()->field()->text(), "Auth");
    s->renameDialog()->field()->clear();
    s->renameDialog()->renameButton()->click();
    EXPECT_EQ(client->collections()[0].name, "");
    // The stored name is empty and the model supplies the word for display, so the header is still
    // found by id.
    EXPECT_EQ(m.data(m.index(m.find(ApiSidebarModel::Kind::header, authId)), Qt::DisplayRole).toString(), "Untitled");

    // A request deleted while its alert is open is left alone.
    const ApiRequest drop = client->collections()[0].requests[2];
    rename(m.find(ApiSidebarModel::Kind::request, drop.id));
    client->remove(drop.id);
    // Taken after the removal, so the comparison shows that confirming neither restores the
    // request nor renames another one.
    const auto before = client->collections();
    s->renameDialog()->field()->setText("ghost");
    s->renameDialog()->renameButton()->click();
    EXPECT_EQ(client->collections(), before);
}

TEST_F(ApiSidebarViewTest, BottomBarsAndTheHistoryNote)
{
    fill();
    auto s = sidebar();
    s->setMode(1);
    EXPECT_EQ(s->historyCount()->text(), "4 requests");
    s->setQuery("no such request");
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->historyListShown()) << "a filter that hides every entry shows the note";
    EXPECT_EQ(s->historyCount()->text(), "4 requests") << "the count ignores the filter";
    EXPECT_TRUE(s->clearButton()->isEnabled());
    s->clearButton()->click();
    EXPECT_TRUE(client->history().empty());
    EXPECT_EQ(s->historyCount()->text(), "0 requests");
    // The button follows the number of stored entries: a moment ago it was enabled with no entry
    // passing the filter.
    EXPECT_FALSE(s->clearButton()->isEnabled());
    // Clearing only schedules a save. With the delay of an hour it is still pending when the path
    // is clicked below.
    EXPECT_TRUE(client->savePending());

    s->setMode(0);
    QWidget* path = s->storagePath();
    // The home folder is shortened to "~" in what the path shows.
    EXPECT_EQ(path->accessibleName(), ApiClient::folder().replace(QDir::homePath(), "~"));
    EXPECT_EQ(path->toolTip(), "Collections are saved here. Click to open.");
    // Must be connected before the click, or a quick signal could be missed.
    QSignalSpy saved(client.get(), &ApiClient::saved);
    QTest::mouseClick(path, Qt::LeftButton, {}, path->rect().center());
    EXPECT_EQ(panels->revealed, QStringList({ApiClient::folder()}));
    EXPECT_FALSE(client->savePending()) << "the click saves at once";
    // The pending flag drops inside the click, but the saved signal comes later, so the event loop
    // has to run until it arrives. wait() counts only signals that come during the wait.
    EXPECT_TRUE(saved.wait(20000));
}

TEST_F(ApiSidebarViewTest, FolderSymbolTakesTheBrightCyanOnlyForTheDefaultAccent)
{
    client->setCollections({collectionOf("A", {})});
    // Counts the pixels near a colour in the first 60 columns of the first row. Each call builds a
    // new sidebar, so the current theme and accent apply.
    auto folderPixels = [&](const QColor& ink) {
        auto s = sidebar();
        const QImage image = renderOver(*s->collectionsList(), QColor(30, 30, 34));
        const QRect row = s->collectionsList()->visualRect(s->collectionsModel().index(0));
        int hits = 0;
        for (int x = row.left(); x < row.left() + 60; ++x) {
            for (int y = row.top(); y < row.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // A channel may be off by up to 7, which allows for blending at edges. The two
                // cyans differ by 70 in red (0x6F - 0x29), so a pixel cannot count for both.
                hits += std::abs(c.red() - ink.red()) < 8 && std::abs(c.green() - ink.green()) < 8
                    && std::abs(c.blue() - ink.blue()) < 8;
            }
        }
        return hits;
    };
    settings->setTheme("midnight");
    settings->setAccent("");
    // Guards the setup: the colours expected below hold only with this accent.
    ASSERT_EQ(settings->accentHex(), 0x29B8CCu);
    EXPECT_GT(folderPixels(QColor(0x6F, 0xF0, 0xFF)), 4);
    EXPECT_EQ(folderPixels(QColor(0x29, 0xB8, 0xCC)), 0);
    settings->setAccent("#FF2D55");
    EXPECT_GT(folderPixels(QColor(0xFF, 0x2D, 0x55)), 4);
    EXPECT_EQ(folderPixels(QColor(0x6F, 0xF0, 0xFF)), 0);
}

TEST_F(ApiSidebarViewTest, CollectionRowsMirrorRightToLeft)
{
    client->setCollections({collectionOf("A", {ApiRequest::make("Drop", "DELETE", "https://api.example.test/v1/me")})});
    settings->setTheme("midnight");
    settings->setAccent("");
    const QColor folder(0x6F, 0xF0, 0xFF);
    const QColor method = Theme::method("DELETE");
    // The columns of a row where a pixel has (nearly) the colour.
    auto columns = [](const QImage& image, const QRect& row, const QColor& ink) {
        std::pair<int, int> span {-1, -1};
        for (int x = row.left(); x <= row.right(); ++x)
            for (int y = row.top(); y <= row.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - ink.red()) < 12 && std::abs(c.green() - ink.green()) < 12
                    && std::abs(c.blue() - ink.blue()) < 12) {
                    span = {span.first < 0 ? x : span.first, x};
                    // One matching pixel is enough for a column, so the scan moves on to the next
                    // x.
                    break;
                }
            }
        return span;
    };
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        auto s = sidebar();
        s->setLayoutDirection(direction);
        // The direction is set on a sidebar already shown, so its layout events must run before
        // the list is rendered and its rows measured.
        QCoreApplication::processEvents();
        const QImage image = renderOver(*s->collectionsList(), QColor(30, 30, 34));
        ApiSidebarModel& m = s->collectionsModel();
        const QRect header = s->collectionsList()->visualRect(m.index(0));
        const QRect request = s->collectionsList()->visualRect(m.index(1));
        const auto [f0, f1] = columns(image, header, folder);
        const auto [m0, m1] = columns(image, request, method);
        // Without a match both ends are -1, which would pass the left-to-right checks below; hence
        // the ASSERT.
        ASSERT_GE(f0, 0) << "the folder shows";
        ASSERT_GE(m0, 0) << "the method tag shows";
        const int third = header.width() / 3;
        if (direction == Qt::LeftToRight) {
            // The last matching column is compared here and the first one in the mirrored case, so
            // the whole symbol must lie within the outer third, not just its edge.
            EXPECT_LT(f1, header.left() + third);
            EXPECT_LT(m1, request.left() + third);
        } else {
            EXPECT_GT(f0, header.right() - third) << "the folder leads the header at the right";
            EXPECT_GT(m0, request.right() - third) << "the method tag leads the request at the right";
        }
    }
}

TEST_F(ApiSidebarViewTest, MenusOpenAsMenus)
{
    fill();
    auto s = sidebar();
    ApiSidebarModel& m = s->collectionsModel();
    QMenu menu;
    fillMenu(menu, s->collectionsList()->menuItems(m.find(ApiSidebarModel::Kind::draft, client->draft()->id)));
    QStringList labels;
    for (QAction* a : menu.actions())
        labels << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(labels, QStringList({"Send", "Save to", "Rename…", "Copy as cURL", "Share securely…", "-", "Discard"}));
    QMenu* saveTo = menu.actions()[1]->menu();
    ASSERT_TRUE(saveTo);
    QStringList targets;
    for (QAction* a : saveTo->actions())
        targets << a->text();
    // Targets follow the stored order. The folded collection is offered too, and the unnamed one
    // gets its display title.
    EXPECT_EQ(targets, QStringList({"Auth", "Shop", "Untitled"}));

    client->renameCollection(client->collections()[1].id, "R&D");
    QMenu again;
    fillMenu(again, s->collectionsList()->menuItems(m.find(ApiSidebarModel::Kind::draft, client->draft()->id)));
    // In a QAction's text a single & marks a shortcut letter and is not drawn; doubled, it is
    // drawn as one.
    EXPECT_EQ(again.actions()[1]->menu()->actions()[1]->text(), "R&&D") << "an ampersand shows as written";
    again.actions()[1]->menu()->actions()[1]->trigger();
    // The action saves the draft into the second collection, at its end, where the draft's URL is
    // now found.
    EXPECT_EQ(client->collections()[1].requests.back().url, "https://api.example.test/v1/profile");
}

TEST_F(ApiSidebarViewTest, RendersInDarkAndLight)
{
    fill();
    for (const char* theme : {"midnight", "daylight"}) {
        SCOPED_TRACE(theme);
        // Set before the sidebar is built and before dark() is asked, so the background and the
        // widgets belong to the same palette.
        settings->setTheme(QString::fromLatin1(theme));
        auto s = sidebar();
        const QColor background = GlassPaint::dark() ? QColor(30, 30, 34) : QColor(236, 236, 240);
        const QImage image = renderOver(*s, background);
        // Something is drawn in every row band of the collections list.
        ApiSidebarModel& m = s->collectionsModel();
        for (int row = 0; row < m.rowCount(); ++row) {
            // The rectangle is relative to the list's viewport, but the image covers the whole
            // sidebar, so it is moved into the sidebar's coordinates.
            const QRect r = s->collectionsList()->visualRect(m.index(row)).translated(
                s->collectionsList()->viewport()->mapTo(s.get(), QPoint()));
            // Rows below the sidebar's edge are not in the image. Rows run downwards, so the first
            // one past the edge ends the loop.
            if (r.bottom() > s->height())
                break;
            int ink = 0;
            // Samples every second pixel on the row's centre line; what differs from the
            // background given to renderOver() counts as drawn.
            for (int x = r.left(); x < r.right(); x += 2)
                ink += image.pixelColor(x, r.center().y()) != background;
            EXPECT_GT(ink, 3) << "row " << row;
        }
        screenshot(*s, QStringLiteral("api-sidebar-%1").arg(theme));
        s->setMode(1);
        QCoreApplication::processEvents();
        screenshot(*s, QStringLiteral("api-sidebar-history-%1").arg(theme));
    }
}
