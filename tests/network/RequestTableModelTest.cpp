/*
 * Checks the request table model: which captured requests it shows, in which order and where it
 * places their waterfall bars, with the column widths tested at the end. The tests fill a capped
 * list, which the model reads through a filter, a sort and a predicate on the device. Rows already
 * in the list when the model is built need no flush(). Later changes of the list wait for flush()
 * or the next turn of the event loop, so a test that skips both still sees the old rows.
 */
#include "localisation/L10n.h"
#include "network/NetColumns.h"
#include "network/RequestTableModel.h"
#include "platform/Defaults.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <random>
#include <set>

using namespace mirelto;

namespace {

const QUuid phone = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
const QUuid browser = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000002}"));
const qint64 base = 1'700'000'000'000;

// Leaves status, duration, error and done as NetEntry sets them, which the tests use as a request
// still pending. The device is phone, so a request of another device needs that changed
// afterwards.
NetEntry request(const QString& id, const QString& method, const QString& url, qint64 startedMs = base)
{
    NetEntry e;
    e.id = NetEntry::makeId(phone, id);
    e.device = phone;
    e.method = method;
    e.url = url;
    e.started = QDateTime::fromMSecsSinceEpoch(startedMs);
    return e;
}

// Takes the entry by value, so done(list[i], ...) alters a copy and the list learns of it only
// through replace().
NetEntry done(NetEntry e, std::optional<qint64> status, std::optional<double> ms = std::nullopt,
              std::optional<QString> error = std::nullopt)
{
    e.status = status;
    e.durationMs = ms;
    e.error = error;
    e.done = true;
    return e;
}

// The list, the scope and a model over them, watched by Qt's model checker.
struct ModelFixture : ::testing::Test {
    // Holds more than any test here appends to it, so rows drop only in the tests with a smaller
    // list of their own. Members are destroyed in reverse order: the tester goes before the model,
    // and the model before the list and the set it reads.
    CappedList<NetEntry> list{1500};
    std::set<QUuid> scoped{phone};
    std::unique_ptr<RequestTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }
    void build()
    {
        model = std::make_unique<RequestTableModel>(list, [this](const QUuid& d) { return scoped.count(d) > 0; });
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    QStringList ids() const
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->entry(r)->id.section(u':', 1);
        return out;
    }
    void filter(const QString& query, const QString& method = QStringLiteral("*"),
                const QString& status = QStringLiteral("all"), NetKind kind = NetKind::all)
    {
        NetFilter f;
        f.query = query;
        f.method = method;
        f.statusFilter = status;
        f.kind = kind;
        model->setFilter(f);
    }
};

// A small capture with one request of each shape the filters tell apart.
struct Capture : ModelFixture {
    void SetUp() override
    {
        ModelFixture::SetUp();
        list.append(done(request("ok", "GET", "https://api.test/users"), 200, 12));
        list.append(done(request("lower", "get", "https://api.test/lower"), 200, 5));
        list.append(done(request("refused", "POST", "https://api.test/login"), std::nullopt, 3, QStringLiteral("offline")));
        list.append(request("pending", "PUT", "https://api.test/upload"));
        // Status 0 is present yet no success: it counts among the errors and fails the 2xx filter.
        list.append(done(request("zero", "GET", "https://api.test/zero"), 0, 1));
        list.append(done(request("missing", "DELETE", "https://api.test/item/7"), 404, 40));
        NetEntry gql = done(request("gql", "POST", "https://api.test/graphql"), 500, 80);
        gql.operation = QStringLiteral("FetchFeed");
        list.append(gql);
        NetEntry mocked = done(request("mocked", "GET", "https://cdn.test/logo.png"), 200, 2);
        mocked.rule = QStringLiteral("mock");
        list.append(mocked);
        // Has the same URL as ok, so only the device scope can keep it out of the results.
        NetEntry other = done(request("other", "GET", "https://api.test/users"), 200, 1);
        other.device = browser;
        other.id = NetEntry::makeId(browser, QStringLiteral("other"));
        list.append(other);
        build();
    }
};

TEST_F(Capture, FiltersRunInTheirOrderOnTheTextsThePillsShow)
{
    struct Case {
        const char* query;
        const char* method;
        const char* status;
        NetKind kind;
        QStringList expected;
    };
    // All rows start at the same millisecond, so each expected list stands in store order. The
    // filters add up: in the last case refused passes api and POST but has no 5xx status, which
    // leaves gql. A status filter the model does not know, such as bogus, keeps all eight phone
    // rows.
    const std::vector<Case> cases{
        {"", "*", "all", NetKind::all, {"ok", "lower", "refused", "pending", "zero", "missing", "gql", "mocked"}},
        // The status text of a failed request without a status.
        {"err", "*", "all", NetKind::all, {"refused"}},
        // Neither a status nor an error, not done yet.
        {"\u2026", "*", "all", NetKind::all, {"pending"}},
        // The text matches the method lower-cased; the method filter is exact.
        {"get", "*", "all", NetKind::all, {"ok", "lower", "zero", "mocked"}},
        {"", "GET", "all", NetKind::all, {"ok", "zero", "mocked"}},
        {"", "get", "all", NetKind::all, {"lower"}},
        {"feed", "*", "all", NetKind::all, {"gql"}},
        // The query is lower-cased, never trimmed.
        {"USERS", "*", "all", NetKind::all, {"ok"}},
        {" users", "*", "all", NetKind::all, {}},
        {"404", "*", "all", NetKind::all, {"missing"}},
        {"", "*", "2xx", NetKind::all, {"ok", "lower", "mocked"}},
        {"", "*", "4xx", NetKind::all, {"missing"}},
        {"", "*", "5xx", NetKind::all, {"gql"}},
        {"", "*", "bogus", NetKind::all, {"ok", "lower", "refused", "pending", "zero", "missing", "gql", "mocked"}},
        {"", "*", "all", NetKind::errors, {"refused", "zero", "missing", "gql"}},
        {"", "*", "all", NetKind::mocked, {"mocked"}},
        {"", "*", "all", NetKind::graphql, {"gql"}},
        {"", "*", "all", NetKind::media, {"mocked"}},
        {"api", "POST", "5xx", NetKind::graphql, {"gql"}},
    };
    for (const Case& c : cases) {
        filter(QString::fromUtf8(c.query), QString::fromUtf8(c.method), QString::fromUtf8(c.status), c.kind);
        EXPECT_EQ(ids(), c.expected) << c.query << " " << c.method << " " << c.status;
    }
}

TEST_F(Capture, StatusSortFallsBackToMinusOneForErrorsAndZeroOtherwiseAndDescendingIsTheExactReverse)
{
    model->setSort(NetColumn::status, true);
    // The keys are -1 for refused, 0 for pending and zero, 200 for ok, lower and mocked, then 404
    // and 500. Equal keys keep store order.
    const QStringList up{"refused", "pending", "zero", "ok", "lower", "mocked", "missing", "gql"};
    EXPECT_EQ(ids(), up);
    model->clickColumn(NetColumn::status);
    QStringList down = up;
    // Ties turn round too: ok, lower, mocked must come out as mocked, lower, ok, which a stable
    // sort with only the key comparison reversed would not give.
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(ids(), down);
    // A new column sorts ascending; the same column turns round.
    model->clickColumn(NetColumn::size);
    EXPECT_EQ(model->sortColumn(), NetColumn::size);
    EXPECT_TRUE(model->ascending());
    model->clickColumn(NetColumn::size);
    EXPECT_FALSE(model->ascending());
}

TEST_F(ModelFixture, TextsSortByCodePointsOfTheirNormalisedForm)
{
    list.append(request("a", "get", "https://x.test/b"));
    list.append(request("b", "POST", "https://x.test/a"));
    list.append(request("c", "GET", "https://x.test/\u00e9"));          // precomposed é
    list.append(request("d", "GET", "https://x.test/e\u0301"));         // e + combining acute: the same after NFC
    list.append(request("e", "GET", "https://x.test/\U0001F600"));      // above U+FFFF
    list.append(request("f", "GET", "https://x.test/\uFF5E"));          // U+FF5E, below it by code point
    build();
    model->setSort(NetColumn::method, true);
    // By code point G (71) comes before P (80) and P before g (103), so get ends up last. The four
    // GET rows tie and stay in store order.
    EXPECT_EQ(ids(), (QStringList{"c", "d", "e", "f", "b", "a"}));
    model->setSort(NetColumn::url, true);
    // c and d are equal once normalised and keep store order. In UTF-16, U+1F600 begins with the
    // surrogate 0xD83D, which is less than 0xFF5E, so comparing the stored units would put e
    // before f.
    EXPECT_EQ(ids(), (QStringList{"b", "a", "c", "d", "f", "e"}));
    EXPECT_LT(RequestTableModel::compareCodePoints(u"\uFF5E", u"\U0001F600"), 0);
    EXPECT_GT(RequestTableModel::compareCodePoints(u"ab", u"a"), 0);
    EXPECT_EQ(RequestTableModel::compareCodePoints(u"", u""), 0);
}

TEST_F(ModelFixture, LiveRowsGoToTheirSortedPlaceCompletedRowsMoveAndDroppedRowsLeave)
{
    CappedList<NetEntry> small{4};
    model = std::make_unique<RequestTableModel>(small, [](const QUuid&) { return true; });
    QAbstractItemModelTester check(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy updates(model.get(), &RequestTableModel::rowsUpdated);

    // Apps' clocks differ: store order is not start order.
    small.append(request("late", "GET", "/late", base + 300));
    small.append(request("early", "GET", "/early", base + 100));
    small.append(request("middle", "GET", "/middle", base + 200));
    EXPECT_EQ(model->rowCount(), 0) << "taken in on the next turn, not per message";
    // Waiting runs the event loop. One signal for three appends shows that they were gathered into
    // one update.
    EXPECT_TRUE(QTest::qWaitFor([&] { return updates.count() == 1; }, 5000));
    EXPECT_EQ(model->rowCount(), 3);
    QStringList got;
    for (int r = 0; r < 3; ++r)
        got << model->entry(r)->id.section(u':', 1);
    EXPECT_EQ(got, (QStringList{"early", "middle", "late"}));

    // Completing a row under the status sort moves it.
    model->setSort(NetColumn::status, false);
    // The 1 is a place in the store, not a table row. With no status set, the descending sort
    // showed middle, early, late; status 500 then lifts early from row 1 to row 0.
    small.replace(1, done(small[1], 500, 4));
    model->flush();
    EXPECT_EQ(model->entry(0)->id.section(u':', 1), QStringLiteral("early"));

    // Two more rows push the two oldest out of the list of four.
    small.append(request("fourth", "GET", "/4", base + 50));
    // The fourth request fills the list, and this one drops late, the first appended. The store
    // then holds early, middle, fourth, fifth.
    small.append(request("fifth", "GET", "/5", base + 60));
    model->flush();
    QStringList left;
    for (int r = 0; r < model->rowCount(); ++r)
        left << model->entry(r)->id.section(u':', 1);
    // Ties in reverse store order under a descending sort.
    EXPECT_EQ(left, (QStringList{"early", "fifth", "fourth", "middle"}));
    EXPECT_FALSE(model->rowOf(NetEntry::makeId(phone, QStringLiteral("late"))));
    small.clear();
    model->flush();
    EXPECT_EQ(model->rowCount(), 0);
}

// The incremental path must always agree with filtering and sorting the
// whole list afresh, whatever mix of appends, completions and drops a turn
// brings.
TEST_F(ModelFixture, EveryTurnAgreesWithAFreshSortOfTheWholeList)
{
    // A fixed seed repeats the same mix on each run of a build, so the turn named in a failure can
    // be reached again.
    std::mt19937 random(20240607);
    // The turns append about 1,400 entries on average, far more than 300, so old rows drop out
    // while others arrive.
    CappedList<NetEntry> live{300};
    model = std::make_unique<RequestTableModel>(live, [](const QUuid& d) { return d == phone; });
    QAbstractItemModelTester check(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList methods{"GET", "POST", "get", "PUT"};
    int next = 0;
    for (int turn = 0; turn < 300; ++turn) {
        const int appends = int(random() % (turn % 25 == 0 ? 120 : 6));
        std::vector<NetEntry> batch;
        for (int i = 0; i < appends; ++i) {
            // Only 50 URLs and four methods exist, so many sort keys are equal and the tie order
            // is tested as well.
            NetEntry e = request(QString::number(next), methods[int(random() % 4)],
                                 QStringLiteral("https://h.test/%1").arg(random() % 50), base + qint64(random() % 5000));
            e.id = NetEntry::makeId(phone, QString::number(next++));
            // About a fifth belong to a device outside the scope, so store positions and table
            // rows drift apart.
            if (random() % 5 == 0)
                e.device = browser;
            batch.push_back(e);
        }
        live.appendAll(std::move(batch));
        // The limit is drawn again before each pass, so the number of completions varies and never
        // exceeds seven.
        for (int i = 0; i < int(random() % 8) && !live.empty(); ++i) {
            const qsizetype row = qsizetype(random() % quint32(live.size()));
            // May hit a row that is already done or not shown. A new status or duration can move a
            // shown row, or carry it across the 2xx filter.
            live.replace(row, done(live[row], qint64(random() % 600), double(random() % 900)));
        }
        // Runs at turns 39, 79 and so on, so each choice of sort and filter meets many turns of
        // incremental changes.
        if (turn % 40 == 39) {
            const auto column = NetColumns::allCases[random() % 6];
            model->setSort(column, random() % 2 == 0);
            NetFilter f;
            f.query = random() % 3 == 0 ? QStringLiteral("1") : QString();
            f.statusFilter = random() % 3 == 0 ? QStringLiteral("2xx") : QStringLiteral("all");
            model->setFilter(f);
        }
        model->flush();

        // Built after all changes of the turn, so it sees only the final list and carries nothing
        // over from earlier turns.
        RequestTableModel fresh(live, [](const QUuid& d) { return d == phone; });
        fresh.setFilter(model->filter());
        fresh.setSort(model->sortColumn(), model->ascending());
        ASSERT_EQ(model->rowCount(), fresh.rowCount()) << "turn " << turn;
        for (int r = 0; r < fresh.rowCount(); ++r)
            ASSERT_EQ(model->entry(r)->id, fresh.entry(r)->id) << "turn " << turn << " row " << r;
        // The start of the waterfall has to follow when its earliest row drops out.
        ASSERT_EQ(model->waterfall().t0, fresh.waterfall().t0);
    }
}

TEST_F(Capture, FollowsTheDeviceScopeOnTheNextTurn)
{
    EXPECT_FALSE(model->rowOf(NetEntry::makeId(browser, QStringLiteral("other"))));
    // The predicate reads this set directly, but nothing tells the model that it changed, so
    // scopeMayHaveChanged() has to come before the flush.
    scoped = {browser};
    model->scopeMayHaveChanged();
    model->flush();
    EXPECT_EQ(ids(), QStringList{"other"});
}

TEST_F(Capture, ArrowsMoveWithinTheShownRows)
{
    filter(QStringLiteral("api.test/u"));
    ASSERT_EQ(ids(), (QStringList{"ok", "pending"}));
    const QString ok = NetEntry::makeId(phone, QStringLiteral("ok"));
    const QString hidden = NetEntry::makeId(phone, QStringLiteral("zero"));
    // Without a selection, up starts at the last row and down at the first. Going up from a
    // request that the filter hides also gives the last row, and at either end the move stays
    // where it is.
    EXPECT_EQ(model->moveTarget(std::nullopt, -1), 1);
    EXPECT_EQ(model->moveTarget(std::nullopt, 1), 0);
    EXPECT_EQ(model->moveTarget(hidden, -1), 1);
    EXPECT_EQ(model->moveTarget(ok, -1), 0);
    EXPECT_EQ(model->moveTarget(ok, 1), 1);
    EXPECT_EQ(model->moveTarget(NetEntry::makeId(phone, QStringLiteral("pending")), 1), 1);
    filter(QStringLiteral("nothing at all"));
    EXPECT_FALSE(model->moveTarget(ok, 1));
}

TEST_F(ModelFixture, WaterfallSpansTheShownRowsAndStaysFiniteOnWildInput)
{
    build();
    model->setClock([] { return double(base) / 1000.0 + 10; });
    // One finished request without a duration: the smallest span, a bar of no length.
    list.append(done(request("a", "GET", "/a"), 200));
    model->flush();
    EXPECT_DOUBLE_EQ(model->waterfall().span, 0.001);
    EXPECT_DOUBLE_EQ(model->bar(0).fraction, 0);

    // A pending request counts until now; one from an app whose clock runs
    // ahead has a negative length.
    list.append(request("p", "GET", "/p", base + 2000));
    list.append(request("ahead", "GET", "/ahead", base + 60'000));
    model->flush();
    const Waterfall& w = model->waterfall();
    // Row a starts at base and ahead 60 seconds later. The clock has reached only 10 seconds, so
    // ahead runs from 60 back to 10 and t1 comes from its start. Its offset is 60 / 60 = 1, and p,
    // from 2 to 10 seconds, fills 8 of the 60.
    EXPECT_DOUBLE_EQ(w.t0, double(base) / 1000.0);
    EXPECT_DOUBLE_EQ(w.t1, double(base) / 1000.0 + 60);
    const int ahead = *model->rowOf(NetEntry::makeId(phone, QStringLiteral("ahead")));
    EXPECT_DOUBLE_EQ(model->bar(ahead).offset, 1.0);
    EXPECT_LT(model->bar(ahead).fraction, 0);
    const int pending = *model->rowOf(NetEntry::makeId(phone, QStringLiteral("p")));
    EXPECT_NEAR(model->bar(pending).fraction, 8.0 / 60.0, 1e-9);

    for (double ms : {1e308, -5.0, -1e308}) {
        // Rows of earlier rounds stay in the list, so the last round has both 1e308 and -1e308 in
        // one span.
        list.append(done(request(QString::number(ms), "GET", "/x"), -5, ms));
        model->flush();
        for (int r = 0; r < model->rowCount(); ++r) {
            ASSERT_TRUE(std::isfinite(model->bar(r).offset)) << ms;
            ASSERT_TRUE(std::isfinite(model->bar(r).fraction)) << ms;
        }
        EXPECT_GE(model->waterfall().span, 0.001);
    }
}

TEST(NetLayout, ColumnWidthsFollowTheWidthAndTheClockSettings)
{
    Defaults defaults;
    AppearanceSettings settings(defaults, std::nullopt);
    Theme::setSettingsForTesting(&settings);
    struct Clock {
        bool ms;
        bool hour12;
        double time;
    };
    // The time column takes 80, plus 24 for the 12-hour clock and 28 for milliseconds, so both
    // together need 132.
    for (const Clock& c : {Clock{false, false, 80}, Clock{false, true, 104}, Clock{true, false, 108},
                           Clock{true, true, 132}}) {
        settings.setShowMs(c.ms);
        settings.setHour12(c.hour12);
        EXPECT_EQ(NetLayout::time(), c.time);
        EXPECT_EQ(NetLayout{1000}.fixed(), c.time + 58 + 58 + 72 + 72 + 150 + 70 + 20);
    }
    settings.setShowMs(false);
    settings.setHour12(false);
    // The widths stand on both sides of each limit: the timeline is 150 at 761, 100 at 760 and
    // 621, and gone at 620.
    for (const auto& [width, timeline] : std::vector<std::pair<double, double>>{{761, 150}, {760, 100}, {620, 0},
                                                                                  {621, 100}}) {
        EXPECT_EQ(NetLayout{width}.timeline(), timeline) << width;
    }
    // 80 + 260 + 0 + 90 = 430 fixed at 600: 170 left for the URL; at 500 the minimum holds.
    EXPECT_EQ(NetLayout{600}.url(), 170);
    EXPECT_EQ(NetLayout{500}.url(), 120);
    EXPECT_EQ(NetLayout{761}.column(NetColumn::url), 761 - (80 + 260 + 150 + 90));
    EXPECT_TRUE(NetColumns::trailing(NetColumn::size));
    EXPECT_FALSE(NetColumns::trailing(NetColumn::url));
    // The settings object ends with this test, so Theme must let go of it first. The checks above
    // are all EXPECT, which carry on after a failure, so this line is still reached.
    Theme::setSettingsForTesting(nullptr);
}

} // namespace
