// The API client sidebar's rules, its two list models over a real store and
// the rows' menus: what the filter shows, which rows a store change touches,
// the send-state marks, and what every menu item does (or does not do once
// its request is gone).

#include "api/ApiHistoryModel.h"
#include "api/ApiSidebarMenus.h"
#include "api/ApiSidebarModel.h"
#include "api/ApiSidebarLogic.h"
#include "platform/Defaults.h"
#include "platform/FilePanels.h"
#include "support/HTTPTestServer.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "ui/FrameClock.h"
#include "ui/Theme.h"

#include "api/ApiStoreSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <random>

using namespace mirelto;
using namespace mirelto::test;
using ApiSidebarLogic::Filter;
using ApiSidebarLogic::Mark;

namespace {

// Stands in for the system's file panels. Nothing opens on screen: save() hands back a prepared
// path, and the lists record what the code under test asked for.
struct SavePanels : FilePanels {
    // The path save() returns. It stays empty unless a test sets it.
    QString answer;
    QStringList proposed;
    QStringList revealed;
    QStringList open(const Open&) override { return {}; }
    QString save(const Save& request) override
    {
        // Recorded before the answer is given, so a test can see that the panel was asked even
        // when answer is empty.
        proposed << request.proposedName;
        return answer;
    }
    void reveal(const QString& path) override { revealed << path; }
};

// The rows as text: "draft T", "# Name (n)", "  T", "  + add".
QStringList rows(const ApiSidebarModel& m)
{
    // Turning the rows into text lets a test compare the whole list at once, and a failure prints
    // it in readable form.
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) {
        const ApiSidebarModel::Row* r = m.row(i);
        switch (r->kind) {
        case ApiSidebarModel::Kind::draft: out << "draft " + m.title(i); break;
        case ApiSidebarModel::Kind::header: {
            const ApiCollection* c = m.collection(i);
            // The number comes from the stored collection and not from the rows below it, so a
            // filter that hides requests leaves it as it is. A header without a collection reads
            // "# ? (0)" instead of crashing the test.
            out << QStringLiteral("# %1 (%2)").arg(c ? c->name : "?").arg(c ? c->requests.size() : 0);
            break;
        }
        case ApiSidebarModel::Kind::request: out << "  " + m.title(i); break;
        case ApiSidebarModel::Kind::addRequest: out << "  + add"; break;
        }
    }
    return out;
}

// Writes a menu as one line per item: "-" for a separator, " (off)" after a disabled item, and the
// submenu's titles in brackets, as in "Move to [B, Untitled]". Submenu items show their title
// only.
QStringList titles(const std::vector<ApiMenuItem>& items)
{
    QStringList out;
    for (const ApiMenuItem& i : items) {
        QString t = i.separator ? QStringLiteral("-") : i.title;
        if (!i.enabled)
            t += " (off)";
        if (!i.submenu.empty()) {
            QStringList sub;
            for (const ApiMenuItem& s : i.submenu)
                sub << s.title;
            t += " [" + sub.join(", ") + "]";
        }
        out << t;
    }
    return out;
}

// The result points into items, so it is good only as long as that vector lives. Calls that pass a
// freshly built menu must use the result within the same expression.
const ApiMenuItem& itemNamed(const std::vector<ApiMenuItem>& items, const QString& title)
{
    for (const ApiMenuItem& i : items) {
        if (i.title == title)
            return i;
    }
    // An ASSERT needs a function that returns void, so the miss is recorded with ADD_FAILURE. The
    // static item then gives the caller a reference that stays valid.
    ADD_FAILURE() << "no item " << title.toStdString();
    static const ApiMenuItem none;
    return none;
}

// Gives each test an empty store, recorded file panels and a share action that keeps what it
// receives. Tests that want collections call fixture() themselves.
class ApiSidebarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to go before readyClient() runs, or the client could start with an
        // earlier test's collections.
        QDir(ApiClient::folder()).removeRecursively();
        client = readyClient();
        // One hour in milliseconds, so a delayed save does not fire in the middle of a test.
        client->setSaveDelay(60 * 60 * 1000);
        FilePanels::setShared(panels);
    }
    // The panels are shared by the whole process. Without this reset, a later test could still be
    // asking this test's object.
    void TearDown() override { FilePanels::setShared(nullptr); }

    // Users: GET list, POST make, DELETE drop; Empty: none; Shop (closed): GET cart, PUT pay.
    void fixture()
    {
        ApiCollection users = collectionOf("Users", {});
        // The third request has no name, so its row shows a title taken from the URL:
        // "api.test/users/7", without the scheme and the query.
        users.requests = {ApiRequest::make("list", "GET", "https://api.test/users"),
                          ApiRequest::make("make", "POST", "https://api.test/users"),
                          ApiRequest::make("", "DELETE", "https://api.test/users/7?force=1")};
        ApiCollection empty = collectionOf("Empty", {});
        // The method is "get" in small letters here, and the filter "GeT" still has to find it.
        ApiCollection shop = collectionOf("Shop", {ApiRequest::make("cart", "get", "https://shop.test/cart"),
                                                   ApiRequest::make("pay", "PUT", "https://shop.test/pay")});
        // A closed collection shows its header alone until it is toggled or a filter is set.
        shop.open = false;
        client->setCollections({users, empty, shop});
    }

    std::unique_ptr<ApiClient> client;
    // Kept here as well as in FilePanels, so that tests can set the answer and read the lists
    // afterwards.
    std::shared_ptr<SavePanels> panels = std::make_shared<SavePanels>();
    // What "Share securely…" handed over, if anything.
    std::optional<ApiShareable> shared;
    // Passed to the menu builders in place of the real sharing step. An empty shared therefore
    // proves that no item has shared anything.
    ApiShareAction share = [this](ApiShareable item) { shared = std::move(item); };
};

} // namespace

TEST(ApiSidebarLogic, FilterLooksAtTitleThenURLThenMethod)
{
    const ApiRequest named = ApiRequest::make("Fetch profile", "GET", "https://api.test/me?x=1");
    const ApiRequest unnamed = ApiRequest::make("", "PATCH", "https://Host.test/path?q=Zed");
    struct Case {
        const char* query;
        // A reference to one of the two requests above, which outlive the table.
        const ApiRequest& request;
        bool matches;
    };
    const Case cases[] = {
        {"", named, true},
        {"GeT", named, true},           // the method is searched too
        {"profile", named, true},       // the title
        {"API.TEST/ME", named, true},   // the URL, any case
        {"x=1", named, true},           // the whole URL, query included
        {" ", named, true},             // a single space is a filter, and the title holds one
        {" ", unnamed, false},          // … and a title without one does not match
        {"profilex", named, false},
        {"host.test/path", unnamed, true}, // the title taken from the URL
        {"zed", unnamed, true},            // only the URL holds the query
        {"patch", unnamed, true},
    };
    for (const Case& c : cases) {
        // Adds the query to any failure message, since all cases fail on the same line.
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ApiSidebarLogic::matches(c.request, Filter(QString::fromUtf8(c.query))), c.matches);
    }
}

TEST(ApiSidebarLogic, FilterFoldsCaseInTheUsersLocale)
{
    // Holds three letters whose case is hard to fold: a capital I, a sharp s, and a capital sigma
    // at the end of a word.
    const ApiRequest r = ApiRequest::make(QString::fromUtf8("ISTANBUL Straße ΟΔΟΣ"), "GET", "https://x.test");
    EXPECT_TRUE(ApiSidebarLogic::matches(r, Filter(QString::fromUtf8("istanbul"))));
    // The query works out to "straße": lowered to "strasse", then "ss" becomes "ß". It checks that
    // the rest of the word folds around the sharp s, not that "ss" finds "ß".
    EXPECT_TRUE(ApiSidebarLogic::matches(r, Filter(QString::fromUtf8("STRASSE").toLower().replace("ss", "ß"))));
    EXPECT_TRUE(ApiSidebarLogic::matches(r, Filter(QString::fromUtf8("οδος")))) << "final sigma folds with sigma";

    // The default locale belongs to the whole process, so it is kept and put back below. The
    // checks in between are EXPECTs, because a failed ASSERT would return early and leave later
    // tests running in Turkish.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_TRUE(ApiSidebarLogic::matches(r, Filter(QString::fromUtf8("ıstanbul")))) << "Turkish I is dotless";
    EXPECT_FALSE(ApiSidebarLogic::matches(r, Filter(QString::fromUtf8("istanbul"))));
    QLocale::setDefault(before);
}

TEST(ApiSidebarLogic, MarksPillsAndTexts)
{
    // Builds a response from just the three things the colour depends on. The checks differ only
    // in whether they passed.
    auto response = [](int status, std::optional<QString> error, std::vector<bool> checks) {
        ApiResponse r;
        r.status = status;
        r.error = std::move(error);
        for (bool ok : checks)
            r.checks.push_back(ApiCheckResult{newRecordId(), "c", ok, ""});
        return r;
    };
    // One failed check makes even a 201 red. Without checks the status decides, with 399 still
    // green and 404 red, and an error with status 0 is red too.
    EXPECT_EQ(ApiSidebarLogic::resultColor(response(201, std::nullopt, {true, true})), Theme::green());
    EXPECT_EQ(ApiSidebarLogic::resultColor(response(201, std::nullopt, {true, false})), Theme::red());
    EXPECT_EQ(ApiSidebarLogic::resultColor(response(404, std::nullopt, {})), Theme::red());
    EXPECT_EQ(ApiSidebarLogic::resultColor(response(399, std::nullopt, {})), Theme::green());
    EXPECT_EQ(ApiSidebarLogic::resultColor(response(0, "Could not connect", {})), Theme::red());

    ApiHistoryEntry e;
    e.request = ApiRequest::make("x");
    e.status = 404;
    // The same entry goes through three states: a status gives its number, an error without a
    // status gives "ERR", and with neither there is no pill at all.
    EXPECT_EQ(ApiSidebarLogic::statusPill(e), (ApiSidebarLogic::StatusPill{"404", Theme::status(404, true)}));
    e.status.reset();
    e.error = "timed out";
    EXPECT_EQ(ApiSidebarLogic::statusPill(e), (ApiSidebarLogic::StatusPill{"ERR", Theme::red()}));
    e.error.reset();
    EXPECT_FALSE(ApiSidebarLogic::statusPill(e));

    // Fractions are cut, so 312.9 reads "312 ms". NaN has to be caught before any conversion,
    // because turning it into an integer is undefined in C++.
    EXPECT_EQ(ApiSidebarLogic::duration(312.9), "312 ms");
    EXPECT_EQ(ApiSidebarLogic::duration(0.4), "0 ms");
    EXPECT_EQ(ApiSidebarLogic::duration(std::nan("")), "0 ms");
    // Built in local time and passed in as UTC, so the expected text holds in whatever time zone
    // the test runs. The 800 milliseconds are dropped, not rounded up to the next second.
    const QDateTime at(QDate(2026, 3, 7), QTime(14, 5, 9, 800), Qt::LocalTime);
    EXPECT_EQ(ApiSidebarLogic::historyTime(at.toUTC()), "07.03 14:05:09") << "shown in local time";

    // Labels are shortened only for the exact capital spelling, so "delete" stays as typed. The
    // colour lookup below does accept small letters.
    for (auto [method, label] : {std::pair{"DELETE", "DEL"}, {"OPTIONS", "OPT"}, {"delete", "delete"}, {"HEAD", "HEAD"}})
        EXPECT_EQ(ApiSidebarLogic::methodLabel(method), label);
    EXPECT_EQ(Theme::method("delete"), Theme::red());
    // Slash, colon and backslash each become a dash, so a collection's name cannot add folders to
    // the path proposed for saving.
    EXPECT_EQ(ApiClient::collectionFileName("a/b:c\\d"), "a-b-c-d.postman_collection.json");
    EXPECT_EQ(ApiSidebarLogic::storagePath("/home/u/.local/share/MirelTo/API", "/home/u"), "~/.local/share/MirelTo/API");
    EXPECT_EQ(ApiSidebarLogic::collectionTitle(""), "Untitled");
}

TEST(ApiSidebarLogic, RowTextsStayOnOneLineAndKeepBothEnds)
{
    // 10,008 characters in all, far over the limit of 2001 checked below, so the cut has to
    // happen.
    const QString longTitle = "start" + QString(10000, 'x') + "end";
    const QString shown = ApiSidebarLogic::rowText(longTitle);
    EXPECT_TRUE(shown.startsWith("start"));
    EXPECT_TRUE(shown.endsWith("end")) << "a middle cut keeps the end";
    EXPECT_LE(shown.size(), 2001);
    // Besides the line break and the tab, the text holds U+202E, which would make the text after
    // it run from right to left.
    const QString odd = ApiSidebarLogic::rowText(QString::fromUtf8("a\nb\tc\u202Ed\u200Fe"));
    EXPECT_FALSE(odd.contains('\n'));
    EXPECT_FALSE(odd.contains(QChar(0x202E))) << "no bidi override reorders the row";
    // A surrogate pair on the cut stays whole.
    const QString emoji = QString(999, 'a') + QString::fromUtf8("😀") + QString(1500, 'b');
    const QString cut = ApiSidebarLogic::rowText(emoji);
    // A high surrogate at the very end, or without its low half right after it, would mean that
    // the pair was split.
    for (qsizetype i = 0; i < cut.size(); ++i)
        EXPECT_FALSE(cut[i].isHighSurrogate() && (i + 1 == cut.size() || !cut[i + 1].isLowSurrogate())) << i;
}

TEST_F(ApiSidebarTest, FilterTable)
{
    fixture();
    // The draft is open before the model is made, so it has to appear from the model's first
    // reading of the store.
    client->openDraft(ApiRequest::make("Draft thing", "POST", "https://d.test"));
    ApiSidebarModel model(*client);
    // Qt's tester listens to the model's signals and checks them against its contents. In Fatal
    // mode the first contradiction ends the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Case {
        const char* query;
        QStringList rows;
    };
    // With no filter, the closed Shop shows only its header, still with its count of 2, and the
    // empty collection shows its "add" row.
    const Case cases[] = {
        {"",
         {"draft Draft thing", "# Users (3)", "  list", "  make", "  api.test/users/7", "# Empty (0)", "  + add",
          "# Shop (2)"}},
        // Every GET whatever its name, collapsed Shop open while filtering; its count is all of it.
        {"GeT", {"# Users (3)", "  list", "# Shop (2)", "  cart"}},
        // A name that matches shows its header alone, and "Add request" when empty.
        {"emp", {"# Empty (0)", "  + add"}},
        {"user", {"# Users (3)", "  list", "  make", "  api.test/users/7"}},
        {"shop", {"# Shop (2)", "  cart", "  pay"}},
        {"draft", {"draft Draft thing"}},
        {"nothing at all", {}},
    };
    // One model takes the queries in turn, so each case also tests the change from the rows of the
    // case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        model.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(rows(model), c.rows);
    }
    EXPECT_FALSE(client->collections()[2].open) << "filtering leaves the stored flag alone";
    model.setQuery("");
    EXPECT_EQ(rows(model).last(), "# Shop (2)") << "clearing the filter folds it again";
}

TEST_F(ApiSidebarTest, AStoreChangeTouchesOnlyItsRows)
{
    fixture();
    // The model is made after fixture(), so the spies below do not count the signals of filling
    // the store.
    ApiSidebarModel model(*client);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Counts everything that changes which rows exist. Zero means that the view was only asked to
    // repaint, so its scroll position and selection are not disturbed.
    auto structural = [&] { return inserted.count() + removed.count() + reset.count(); };

    // A copy is edited and handed back through update(). The request is in row 2, after the Users
    // header and "list".
    ApiRequest make = client->collections()[0].requests[1];
    make.name = "made";
    client->update(make);
    ASSERT_EQ(changed.count(), 1);
    // The first two arguments of dataChanged are the top left and bottom right cells. Both being
    // in row 2 means that just this row repaints.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(structural(), 0);
    EXPECT_EQ(model.title(2), "made");

    // Folding one collection takes out only its rows and repaints its header.
    changed.clear();
    client->toggleCollection(client->collections()[0].id);
    ASSERT_EQ(removed.count(), 1);
    // rowsRemoved carries the parent, the first row and the last row. Rows 1 to 3 are the three
    // requests of Users, gone in a single step.
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(removed[0][2].toInt(), 3);
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);

    // Under a filter a rename that stops matching takes out its row.
    model.setQuery("shop");
    // Setting the query has itself added and removed rows, so the spies start again from zero
    // before the rename.
    inserted.clear();
    removed.clear();
    ApiRequest pay = client->collections()[2].requests[1];
    pay.name = "checkout";
    // The URL is what matched "shop", as the name "pay" never did. Changing the name alone would
    // leave the row in place.
    pay.url = "https://elsewhere.test";
    client->update(pay);
    EXPECT_EQ(rows(model), QStringList({"# Shop (2)", "  cart"}));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
}

TEST_F(ApiSidebarTest, IncrementalRowsEqualFreshOnesAfterRandomChanges)
{
    // A fixed seed repeats the same steps on each run with the same standard library, so a failing
    // step can be reached again.
    std::mt19937 rng(4242);
    // Gives an index from 0 to n - 1. n must not be 0, because n - 1 would wrap round to a huge
    // number, which is why the cases below first check that there is something to pick.
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    ApiSidebarModel model(*client);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Some queries hold others, so that typing on narrows the rows already shown.
    const QStringList queries = {"", "", "a", "al", "alp", "get", "ge", "b", "ba", " ", "zz", "zz t"};
    const QStringList words = {"alpha", "beta", "gamma", "zz top", "Bar", ""};
    const QStringList methods = {"GET", "POST", "DELETE", "get"};
    for (int step = 0; step < 600; ++step) {
        // This refers to the client's own list, which the step below may change. The index pairs
        // in all are collected anew at each step, since one removal shifts the positions after it.
        const std::vector<ApiCollection>& cols = client->collections();
        std::vector<std::pair<size_t, size_t>> all;
        for (size_t c = 0; c < cols.size(); ++c)
            for (size_t r = 0; r < cols[c].requests.size(); ++r)
                all.push_back({c, r});
        // Cases 2 and 3 share one body, so editing a request comes up twice as often as any other
        // change.
        switch (pick(11)) {
        case 0: client->newCollection(words[qsizetype(pick(size_t(words.size())))]); break;
        case 1:
            if (!cols.empty())
                client->newRequest(cols[pick(cols.size())].id);
            break;
        case 2:
        case 3:
            if (!all.empty()) {
                auto [c, r] = all[pick(all.size())];
                ApiRequest req = cols[c].requests[r];
                req.name = words[qsizetype(pick(size_t(words.size())))];
                req.method = methods[qsizetype(pick(size_t(methods.size())))];
                req.url = "https://" + words[qsizetype(pick(size_t(words.size())))] + ".test";
                client->update(req);
            }
            break;
        case 4:
            if (!cols.empty())
                client->toggleCollection(cols[pick(cols.size())].id);
            break;
        case 5:
            if (!all.empty()) {
                auto [c, r] = all[pick(all.size())];
                client->remove(cols[c].requests[r].id);
            }
            break;
        case 6:
            // Goes through only about one time in three, so collections are added more often than
            // deleted and the later steps have rows to work on.
            if (!cols.empty() && pick(3) == 0)
                client->deleteCollection(cols[pick(cols.size())].id);
            break;
        case 7:
            // The target is drawn from all collections, so a request is sometimes moved to the one
            // it is already in. That must leave the rows right as well.
            if (!all.empty() && cols.size() > 1) {
                auto [c, r] = all[pick(all.size())];
                client->move(cols[c].requests[r].id, cols[pick(cols.size())].id);
            }
            break;
        case 8:
            if (!all.empty()) {
                auto [c, r] = all[pick(all.size())];
                client->duplicate(cols[c].requests[r].id);
            }
            break;
        case 9:
            // An open draft is saved about half the time and otherwise replaced by a new one. With
            // no collection to save into, none is named and the client has to find a place itself.
            if (client->draft() && pick(2) == 0)
                client->saveDraft(cols.empty() ? std::nullopt : std::optional(cols[pick(cols.size())].id));
            else
                client->openDraft(ApiRequest::make(words[qsizetype(pick(size_t(words.size())))], "GET", "https://d.test"));
            break;
        case 10: model.setQuery(queries[qsizetype(pick(size_t(queries.size())))]); break;
        }
        // A new model reads the whole store at once, with no earlier rows to adjust. Any row that
        // the long-lived model missed, doubled or put in the wrong place shows up as a difference.
        ApiSidebarModel fresh(*client);
        fresh.setQuery(model.query());
        ASSERT_EQ(rows(model), rows(fresh)) << "step " << step << " query '" << model.query().toStdString() << "'";
        for (int i = 0; i < model.rowCount(); ++i) {
            // Draft and request rows must lead to a request, and headers and "add" rows to a
            // collection. Equal texts alone would not show a row that points to nothing.
            const auto kind = model.row(i)->kind;
            if (kind == ApiSidebarModel::Kind::request || kind == ApiSidebarModel::Kind::draft)
                ASSERT_TRUE(model.request(i)) << "step " << step << " row " << i;
            else
                ASSERT_TRUE(model.collection(i)) << "step " << step << " row " << i;
        }
    }
}

TEST_F(ApiSidebarTest, MarkFollowsSendingAndTheLatestResponse)
{
    HTTPTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // Counts requests to any path, so the order of the sends below decides which of them is held
    // back.
    std::atomic<int> served{0};
    server.setHandler([&](const ServerRequest& r) {
        ServerReply reply = ServerReply::text(r.target.contains("missing") ? 404 : 200, "ok");
        // The second send is held long enough to be seen running.
        if (++served == 2)
            reply.delayMs = 1500;
        return reply;
    });
    // The addresses come from the running server, so the collection can be built only after
    // start() has succeeded.
    ApiCollection c = collectionOf("C", {ApiRequest::make("ok", "GET", server.url("/ok")),
                                         ApiRequest::make("missing", "GET", server.url("/missing")),
                                         ApiRequest::make("never", "GET", server.url("/never"))});
    client->setCollections({c});
    ApiSidebarModel model(*client);
    // Rows are found by id. The header is row 0, so the three requests are in rows 1 to 3 and
    // "missing" is at okRow + 1.
    const int okRow = model.find(ApiSidebarModel::Kind::request, c.requests[0].id);
    const int neverRow = model.find(ApiSidebarModel::Kind::request, c.requests[2].id);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    client->send(c.requests[0].id);
    // Checked straight after send(), with no waiting: the mark has to change at once, not when the
    // reply comes.
    EXPECT_EQ(model.mark(okRow), Mark::sending);
    ASSERT_TRUE(waitUntil([&] { return model.mark(okRow) == Mark::passed; }, 20000));
    // Running again shows the spinner over the older green response.
    client->send(c.requests[0].id);
    EXPECT_EQ(model.mark(okRow), Mark::sending);
    ASSERT_TRUE(waitUntil([&] { return model.mark(okRow) == Mark::passed; }, 20000));
    client->send(c.requests[1].id);
    // Waits for the request to end and not for the failed mark, so a wrong mark fails the check
    // below at once and not after a long timeout.
    ASSERT_TRUE(waitUntil([&] { return !client->sending().contains(c.requests[1].id); }, 20000));
    EXPECT_EQ(model.mark(okRow + 1), Mark::failed);
    EXPECT_EQ(model.mark(neverRow), Mark::none);
    // Rows repaint at the frame after a change.
    FrameClock::tickAll();
    for (const QList<QVariant>& args : changed)
        EXPECT_NE(args[0].toModelIndex().row(), neverRow) << "an untouched row was repainted";
    // A row may repaint several times while it is sent and answered. The set asks only which rows
    // were touched, not how often.
    QSet<int> repainted;
    for (const QList<QVariant>& args : changed)
        repainted.insert(args[0].toModelIndex().row());
    EXPECT_EQ(repainted, (QSet<int>{okRow, okRow + 1}));
}

TEST_F(ApiSidebarTest, RequestMenusInEachCase)
{
    const QString save = "Save to", move = "Move to";
    client->openDraft(ApiRequest::make("d"));
    const QString draftId = client->draft()->id;
    // The flag marks the request as a draft. A draft offers "Save to" and "Discard" where a saved
    // request has "Duplicate" and "Delete". With no collections yet, the only place to save is a
    // new one.
    EXPECT_EQ(titles(ApiSidebarMenus::request(*client, share, draftId, true, {})),
              QStringList({"Send", "Save to [New collection]", "Rename…", "Copy as cURL", "Share securely…", "-",
                           "Discard"}));
    // "New collection" saves the draft into a new "My requests".
    itemNamed(ApiSidebarMenus::request(*client, share, draftId, true, {}), save).submenu[0].action();
    ASSERT_EQ(client->collections().size(), 1u);
    EXPECT_EQ(client->collections()[0].name, "My requests");
    EXPECT_FALSE(client->draft());

    const QString one = client->collections()[0].requests[0].id;
    EXPECT_EQ(titles(ApiSidebarMenus::request(*client, share, one, false, {})),
              QStringList({"Send", "Duplicate", "Rename…", "Copy as cURL", "Share securely…", "-", "Delete"}))
        << "no Move to with one collection";
    // The second collection has no name, so the submenu has to list it as "Untitled".
    client->newCollection("B");
    client->newCollection("");
    EXPECT_EQ(titles(ApiSidebarMenus::request(*client, share, one, false, {})),
              QStringList({"Send", "Duplicate", "Move to [B, Untitled]", "Rename…", "Copy as cURL", "Share securely…",
                           "-", "Delete"}))
        << "never the request's own collection";
    // A draft belongs to no collection, so all three are offered here, while "Move to" above
    // leaves out the request's own.
    client->openDraft(ApiRequest::make("d2"));
    EXPECT_EQ(titles(ApiSidebarMenus::request(*client, share, client->draft()->id, true, {})).at(1),
              "Save to [My requests, B, Untitled]");

    // Moving and deleting act at once.
    itemNamed(ApiSidebarMenus::request(*client, share, one, false, {}), move).submenu[0].action();
    EXPECT_EQ(client->collectionID(one), client->collections()[1].id);
    itemNamed(ApiSidebarMenus::request(*client, share, one, false, {}), "Delete").action();
    EXPECT_FALSE(client->findRequest(one));

    // Sharing takes the request's value at the moment of the click.
    client->newRequest(client->collections()[1].id);
    // newRequest() also selects what it creates, which is how the test gets the new id.
    const QString fresh = *client->selected();
    // This menu is kept while the request is renamed. If the item held a copy from when the menu
    // was built, the old name would be shared.
    const auto menu = ApiSidebarMenus::request(*client, share, fresh, false, {});
    ApiRequest renamed = *client->request(fresh);
    renamed.name = "renamed after the menu opened";
    client->update(renamed);
    itemNamed(menu, "Share securely…").action();
    ASSERT_TRUE(shared && std::holds_alternative<ApiRequest>(*shared));
    EXPECT_EQ(std::get<ApiRequest>(*shared), renamed);
}

TEST_F(ApiSidebarTest, AVanishedIdMakesEveryItemDoNothing)
{
    fixture();
    client->openDraft(ApiRequest::make("d"));
    const QString draftId = client->draft()->id;
    const QString victim = client->collections()[0].requests[0].id;
    const QString collectionId = client->collections()[1].id;
    // One counter serves all three menus, so a single check at the end covers each "Rename…" item.
    int renames = 0;
    // The menus are built while their ids still exist, as when a menu stays open and the store
    // changes behind it.
    const auto draftMenu = ApiSidebarMenus::request(*client, share, draftId, true, [&] { ++renames; });
    const auto requestMenu = ApiSidebarMenus::request(*client, share, victim, false, [&] { ++renames; });
    const auto collectionMenu = ApiSidebarMenus::collection(*client, share, collectionId, [&] { ++renames; });

    // The draft is saved (its id lives on as a saved request), the request
    // and the collection are deleted, all after their menus opened.
    client->saveDraft(client->collections()[2].id);
    client->remove(victim);
    client->deleteCollection(collectionId);
    // A known text, so that a copy item which still acted would be noticed by the last check.
    QGuiApplication::clipboard()->setText("kept");
    // Taken after the deletions, so it holds the state that the clicks must leave alone.
    const std::vector<ApiCollection> before = client->collections();
    for (const auto* menu : {&draftMenu, &requestMenu, &collectionMenu}) {
        for (const ApiMenuItem& item : *menu) {
            // An item may have no action of its own, such as a separator or one that only opens a
            // submenu.
            if (item.action)
                item.action();
            for (const ApiMenuItem& sub : item.submenu)
                sub.action();
        }
    }
    EXPECT_EQ(client->collections(), before);
    // From here on, each effect a menu item could have is checked on its own: sending, running,
    // sharing, renaming, exporting and copying.
    EXPECT_TRUE(client->sending().isEmpty());
    EXPECT_FALSE(client->run());
    EXPECT_FALSE(shared);
    EXPECT_EQ(renames, 0);
    EXPECT_TRUE(panels->proposed.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST_F(ApiSidebarTest, CollectionMenuAndHistory)
{
    fixture();
    const QString empty = client->collections()[1].id;
    // There is nothing to send in an empty collection, so "Run collection" is listed but switched
    // off.
    EXPECT_EQ(titles(ApiSidebarMenus::collection(*client, share, empty, {})),
              QStringList({"New request", "Run collection (off)", "-", "Rename…", "Export to Postman…",
                           "Share securely…", "-", "Delete"}));
    const auto users = ApiSidebarMenus::collection(*client, share, client->collections()[0].id, {});
    EXPECT_TRUE(itemNamed(users, "Run collection").enabled);
    itemNamed(users, "Share securely…").action();
    ASSERT_TRUE(shared && std::holds_alternative<ApiCollection>(*shared));
    EXPECT_EQ(std::get<ApiCollection>(*shared), client->collections()[0]);
    // No answer is set, so save() returns an empty path. The test looks only at the name that was
    // proposed.
    itemNamed(users, "Export to Postman…").action();
    EXPECT_EQ(panels->proposed, QStringList({"Users.postman_collection.json"}));
    itemNamed(ApiSidebarMenus::collection(*client, share, empty, {}), "Delete").action();
    EXPECT_EQ(client->collections().size(), 2u);

    ApiHistoryEntry sent;
    sent.id = newRecordId();
    sent.date = QDateTime::currentDateTimeUtc();
    // The URL keeps its {{path}} placeholder. "Copy URL" must give it as written, without a
    // variable's value put in.
    sent.request = ApiRequest::make("sent", "POST", "https://h.test/{{path}}");
    client->setHistory({sent});
    ApiHistoryModel history(*client);
    const auto menu = ApiSidebarMenus::history(*client, sent.id);
    EXPECT_EQ(titles(menu), QStringList({"Open", "Copy URL"}));
    menu[1].action();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://h.test/{{path}}");
    // Each open is a fresh copy that replaces the draft before it.
    menu[0].action();
    const QString first = client->draft()->id;
    // The second open goes through reopen() directly and must behave like the menu item: a new id,
    // different from both the first draft's and the stored request's.
    ApiSidebarMenus::reopen(*client, sent.id);
    const QString second = client->draft()->id;
    EXPECT_NE(first, second);
    EXPECT_NE(second, sent.request.id);
    EXPECT_EQ(client->selected(), second);
    EXPECT_EQ(client->draft()->name, "sent");
    EXPECT_EQ(client->history()[0], sent) << "the entry stays as it was";
}

TEST_F(ApiSidebarTest, HistoryModelFiltersAndInsertsOneRowPerSend)
{
    std::vector<ApiHistoryEntry> entries;
    for (const char* name : {"newest get", "middle", "oldest get"}) {
        ApiHistoryEntry e;
        e.id = newRecordId();
        e.request = ApiRequest::make(name, "GET", "https://h.test");
        // The method follows the name, so "middle" becomes a POST and has "get" in neither its
        // name, its method nor its URL.
        e.request.method = QString::fromLatin1(name).contains("get") ? "GET" : "POST";
        entries.push_back(e);
    }
    client->setHistory(entries);
    ApiHistoryModel model(*client);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setQuery("get");
    ASSERT_EQ(model.rowCount(), 2);
    // Row 1 of the filtered list is the third stored entry, so rows and stored positions differ as
    // soon as a filter is set.
    EXPECT_EQ(model.entry(1)->request.name, "oldest get");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // A copy of the newest entry, so it matches the filter too. It needs its own id, or two
    // entries would share one.
    ApiHistoryEntry next = entries[0];
    next.id = newRecordId();
    entries.insert(entries.begin(), next);
    client->setHistory(entries);
    // setHistory() hands over the whole list again, yet the model must find the single new entry
    // and report one insertion, at row 0.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 0);
    EXPECT_EQ(removed.count(), 0);
    model.setQuery("nothing");
    EXPECT_EQ(model.rowCount(), 0);
}

// The exported file is read by Postman's own library and then run by Newman, so the format is
// judged by the programs meant to use it and not by our own reader.
TEST_F(ApiSidebarTest, ExportedCollectionOpensInPostmanCollectionAndRunsInNewman)
{
    QString why;
    const QString modules = npmModules(&why);
    // Missing modules fail the test instead of skipping it, and why carries the reason.
    ASSERT_FALSE(modules.isEmpty()) << why.toStdString();
    HTTPTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.setHandler([](const ServerRequest&) { return ServerReply::text(200, "ok"); });
    ApiRequest post = ApiRequest::make("create", "POST", server.url("/items"));
    post.bodyKind = ApiBodyKind::json;
    post.body = "{\"n\":1}";
    ApiRequest list = ApiRequest::make("list", "GET", QString());
    // The address goes in through setURL() and not through make(). Its "?page=2" has to survive
    // both the reading and the real request below.
    list.setURL(server.url("/items?page=2"));
    ApiCollection c = collectionOf("a/b:c\\d", {list, post,
                                               ApiRequest::make("drop", "DELETE", server.url("/items/7"))});
    client->setCollections({c});

    QTemporaryDir dir;
    // The panel answers with this path, so the export is written there without a dialog. The
    // folder is removed when the test ends.
    panels->answer = dir.filePath("export.json");
    itemNamed(ApiSidebarMenus::collection(*client, share, c.id, {}), "Export to Postman…").action();
    EXPECT_EQ(panels->proposed, QStringList({"a-b-c-d.postman_collection.json"}));
    ASSERT_TRUE(QFile::exists(panels->answer));

    const QString peer = QStringLiteral(MIRELTO_SOURCE_DIR "/tests/api/postman_peer.js");
    // The script reads the export and prints what it understood as JSON, which the checks below
    // compare with the original collection.
    const ProcessResult read = test::run(nodeProgram(), {peer, modules, "read", panels->answer}, 60000);
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    const JSONParseResult opened = JSONValue::parseUtf8(read.out.trimmed());
    ASSERT_TRUE(opened) << read.out.constData();
    // The name inside the file is kept in full. Only the proposed file name had its slash, colon
    // and backslash replaced.
    EXPECT_EQ(opened.value->value(u"name").toString(), "a/b:c\\d");
    QStringList items;
    // Method, name and URL are joined into one line per request, so a single comparison covers
    // values, number and order.
    for (const JSONValue& i : opened.value->value(u"items").toArray())
        items << i.value(u"method").toString() + " " + i.value(u"name").toString() + " " + i.value(u"url").toString();
    EXPECT_EQ(items, QStringList({"GET list " + server.url("/items?page=2"), "POST create " + server.url("/items"),
                                  "DELETE drop " + server.url("/items/7")}));

    const ProcessResult run =
        test::run(nodeProgram(), {modules + "/newman/bin/newman.js", "run", panels->answer, "--reporters", "cli",
                                  "--color", "off", "--disable-unicode"},
                  120000);
    // Checked before the exit code, which says nothing about a run that did not finish.
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
    QStringList seen;
    // The server's own record shows what really went out: each request once, in the collection's
    // order, and none from the reading step before.
    for (const ServerRequest& r : server.requests())
        seen << QString::fromLatin1(r.method + " " + r.target);
    EXPECT_EQ(seen, QStringList({"GET /items?page=2", "POST /items", "DELETE /items/7"}));
    // Index 1 is the POST. Its body must arrive exactly as typed, not laid out anew as JSON.
    EXPECT_EQ(server.requests()[1].body, "{\"n\":1}");
}
