/*
 * Checks the two models behind the WebSocket view: one filters a capped list of frames, the other
 * lists connections with a row for all of them on top. The frames model follows its list by itself
 * as frames are appended, dropped or cleared, whereas the connections model reads its vector again
 * only on refresh(). Both take a predicate that says which devices are in view. The tests change
 * the source data, then compare the rows and the signals sent, while a model tester watches for
 * broken model rules.
 */
#include "network/WsConnectionsModel.h"
#include "network/WsFramesModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace mirelto;

namespace {

// Made anew on each run, so expected ids are built from these values and never written out.
const QUuid phone = QUuid::createUuid();
const QUuid tablet = QUuid::createUuid();

// The connection id is the device and the socket name joined by a colon. Socket "a" of the phone
// and socket "a" of the tablet are therefore different connections.
WsFrame frame(const QUuid& device, const QString& socket, bool outgoing, const QString& data)
{
    return WsFrame::make(device.toString() + u':' + socket, device, QDateTime::currentDateTimeUtc(), outgoing, data,
                         false, std::nullopt);
}

// Reads through the model's own rows, so the result shows both which frames passed the filter and
// their order.
QStringList datas(const WsFramesModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.entry(r).data;
    return out;
}

TEST(WsFramesModel, FiltersByScopeConnectionDirectionAndDataInTheStoresOrder)
{
    CappedList<WsFrame> list(5000);
    list.appendAll({frame(phone, "a", true, "Hello World"), frame(phone, "b", false, "{\"price\":1}"),
                    frame(tablet, "a", false, "hello tablet"), frame(phone, "a", false, "HELLO back"),
                    frame(phone, "b", true, "bye")});
    bool tabletInView = false;
    // The predicate holds the flag by reference, so the test can change the scope while the model
    // lives.
    WsFramesModel model(list, [&](const QUuid& d) { return d == phone || tabletInView; });
    // Checks the model's indexes and signals on each change, and ends the run at the first broken
    // rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString socketA = phone.toString() + QStringLiteral(":a");

    // The filters combine. With socket a, direction in and "hello", "Hello World" fails as a sent
    // frame and "hello tablet" is out of scope, which leaves "HELLO back". A query of one space is
    // used as typed, not trimmed to nothing.
    const struct {
        std::optional<QString> socket;
        QString direction;
        QString query;
        QStringList shown;
    } cases[] = {
        {std::nullopt, WsFramesModel::all, {}, {"Hello World", "{\"price\":1}", "HELLO back", "bye"}},
        {socketA, WsFramesModel::all, {}, {"Hello World", "HELLO back"}},
        {std::nullopt, WsFramesModel::out, {}, {"Hello World", "bye"}},
        {std::nullopt, WsFramesModel::in, {}, {"{\"price\":1}", "HELLO back"}},
        // Only "all" and "out" are told apart; anything else keeps the received frames.
        {std::nullopt, QStringLiteral("sideways"), {}, {"{\"price\":1}", "HELLO back"}},
        {std::nullopt, WsFramesModel::all, QStringLiteral("hElLo"), {"Hello World", "HELLO back"}},
        {socketA, WsFramesModel::in, QStringLiteral("hello"), {"HELLO back"}},
        // The query is searched in the data only, never in the connection id.
        {std::nullopt, WsFramesModel::all, phone.toString(), {}},
        {std::nullopt, WsFramesModel::all, QStringLiteral(" "), {"Hello World", "HELLO back"}},
    };
    // The model is reused and each setter takes effect by itself, so all three are set for each
    // case; otherwise a filter would carry over from the case before.
    for (const auto& c : cases) {
        model.setSocket(c.socket);
        model.setDirection(c.direction);
        model.setQuery(c.query);
        EXPECT_EQ(datas(model), c.shown) << c.direction.toStdString() << " " << c.query.toStdString();
    }

    model.setSocket(std::nullopt);
    model.setDirection(WsFramesModel::all);
    model.setQuery(QStringLiteral("hello"));
    // Changing the flag tells the model nothing; refilter() makes it ask the predicate again. The
    // tablet's frame then appears in its place in the list, not at the end.
    tabletInView = true;
    model.refilter();
    EXPECT_EQ(datas(model), (QStringList{"Hello World", "hello tablet", "HELLO back"}));
}

TEST(WsFramesModel, FollowsAppendsDropsAndResetsOfTheList)
{
    CappedList<WsFrame> list(4);
    WsFramesModel model(list, [](const QUuid&) { return true; });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Set before any frame arrives, so the appended frames must pass the query on their way in.
    model.setQuery(QStringLiteral("keep"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    list.appendAll({frame(phone, "a", true, "keep 1"), frame(phone, "a", true, "drop"), frame(phone, "a", true, "keep 2")});
    EXPECT_EQ(inserted.size(), 1) << "a batch is one change";
    EXPECT_EQ(datas(model), (QStringList{"keep 1", "keep 2"}));
    // Three frames and two more make five for a capacity of four, so "keep 1" falls out. The
    // hidden "drop" still takes up a place in the list.
    list.appendAll({frame(phone, "a", true, "keep 3"), frame(phone, "a", true, "keep 4")});
    EXPECT_EQ(datas(model), (QStringList{"keep 2", "keep 3", "keep 4"})) << "the oldest went from the front";
    list.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(WsFramesModel, PreviewsStopAtTheSecondLineAndMatchingNeedsNoCopy)
{
    bool cut = false;
    EXPECT_EQ(WsFramesModel::preview(QStringLiteral("one\ntwo\nthree"), &cut), u"one\ntwo");
    EXPECT_TRUE(cut);
    // One line of 32 << 20 = 33,554,432 characters has no break to stop at, so the length limit
    // has to cut it.
    EXPECT_EQ(WsFramesModel::preview(QString(32 << 20, u'x'), &cut).size(), WsFramesModel::previewChars);
    EXPECT_TRUE(cut);
    // The flag is still true from the call before, so this also shows that preview clears it when
    // nothing is cut.
    EXPECT_EQ(WsFramesModel::preview(QStringLiteral("a\nb"), &cut), u"a\nb");
    EXPECT_FALSE(cut);

    // The match lies at the very end, so the search must cover the whole text. "needles" agrees up
    // to the last character and then runs past the end.
    QString huge(32 << 20, u'a');
    huge += QStringLiteral("NEEDLE");
    EXPECT_TRUE(WsFramesModel::dataMatches(huge, QStringLiteral("needle")));
    EXPECT_FALSE(WsFramesModel::dataMatches(huge, QStringLiteral("needles")));
    EXPECT_TRUE(WsFramesModel::dataMatches(QStringLiteral("ÄRGER"), QStringLiteral("ärger")));

    // The fast search agrees with the library's folding search everywhere,
    // letters that other characters fold to included.
    const QString texts[] = {QStringLiteral("{\"Price\":42,\"SKU\":\"x-9\"}"), QStringLiteral("2 \u212A and \u017Fix"),
                             QStringLiteral("Stra\u00DFe \u03A3\u03C2 \u0130i"), QStringLiteral("aaaaab"),
                             QStringLiteral("\U0001F600 smile"), QStringLiteral("end: Z"),
                             QStringLiteral("0123456789abcdefGHIJ xyzzy Qx@[`{"), QStringLiteral("DDDDDDDDDDDDDDDDDx")};
    const QString queries[] = {QStringLiteral("price"), QStringLiteral("\":4"), QStringLiteral("k and s"),
                               QStringLiteral("SIX"), QStringLiteral("sku\":\"X"), QStringLiteral("\u03C3"),
                               QStringLiteral("i"), QStringLiteral("aab"), QStringLiteral("ab "), QStringLiteral("z"),
                               QStringLiteral("\U0001F600 S"), QStringLiteral("e"), QStringLiteral("STRA\u00DF"),
                               QStringLiteral("fghij"), QStringLiteral("XYZZY q"), QStringLiteral("`{"),
                               QStringLiteral("@"), QStringLiteral("dx"), QStringLiteral("d\u212A")};
    for (const QString& text : texts) {
        for (const QString& query : queries)
            EXPECT_EQ(WsFramesModel::dataMatches(text, query), text.contains(query, Qt::CaseInsensitive))
                << text.toStdString() << " / " << query.toStdString();
    }
}

// State, counters and close code keep their defaults; a test sets those it needs.
WsConnection connection(const QUuid& device, const QString& socket, const QString& url)
{
    WsConnection c;
    c.id = device.toString() + u':' + socket;
    c.device = device;
    c.url = url;
    return c;
}

// Starts at row 0, so "All connections" is part of the result.
QStringList urls(const WsConnectionsModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r).data(WsConnectionsModel::URLRole).toString();
    return out;
}

TEST(WsConnectionsModel, ListsTheConnectionsInViewNewestFirstUnderAllConnections)
{
    std::vector<WsConnection> sockets{connection(phone, "1", "wss://feed.test/live"),
                                      connection(tablet, "2", "ws://other.test/"),
                                      connection(phone, "3", "ws://chat.test/?next=wss://x.test/ws://y")};
    // The written return type hands the model the test's own vector. Left to deduction, the lambda
    // would return a copy, and the reference taken from it would not outlive the call.
    WsConnectionsModel model([&]() -> const std::vector<WsConnection>& { return sockets; },
                             [](const QUuid& d) { return d == phone; });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(urls(model), (QStringList{"All connections", "chat.test/?next=x.test/y", "feed.test/live"}));
    // No id stands for the row of all connections. The phone's older socket comes below its newer
    // one at row 2, and the tablet's socket has no row as its device is out of view.
    EXPECT_EQ(model.rowOf(std::nullopt), 0);
    EXPECT_EQ(model.rowOf(sockets[0].id), 2);
    EXPECT_EQ(model.rowOf(sockets[1].id), std::nullopt);

    // New connections join on top without a reset; counters change their rows.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // These edits reach the model only through refresh(), which must tell the new connection from
    // the changed one.
    sockets[0].frames = 3;
    sockets[0].bytes = 2048;
    sockets[0].state = QStringLiteral("open");
    sockets.push_back(connection(phone, "4", "wss://new.test"));
    model.refresh();
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(urls(model).at(1), u"new.test");
    // The new connection pushed this row from 2 to 3. Its 2048 bytes are shown as 2048 / 1024 =
    // 2.0 KB.
    EXPECT_EQ(model.index(3).data(WsConnectionsModel::DetailRole).toString(), u"open · 3 · 2.0 KB");

    // A connection that goes away is answered with a reset, unlike one that joins.
    sockets.erase(sockets.begin());
    model.refresh();
    EXPECT_EQ(resets.size(), 1);
    // Counts the phone's two remaining connections, leaving out the row for all and the tablet's
    // socket.
    EXPECT_EQ(model.visibleCount(), 2);
}

TEST(WsConnectionsModel, TheSecondLineGainsTheCloseCodeOnlyWhenThereIsOne)
{
    WsConnection c = connection(phone, "1", "wss://a.test");
    c.state = QStringLiteral("closed");
    c.frames = 12;
    c.bytes = 512;
    EXPECT_EQ(WsConnectionsModel::detail(c), u"closed · 12 · 512 B");
    c.code = 1006;
    EXPECT_EQ(WsConnectionsModel::detail(c), u"closed · 12 · 512 B · 1006");
    // Far beyond what qint64 holds, and converting such a double directly is undefined in C++.
    // wholeBytes stops at 9.0e18, just under the largest qint64, and turns NaN into 0.
    c.bytes = 1e300;
    EXPECT_EQ(WsConnectionsModel::wholeBytes(c.bytes), qint64(9.0e18));
    EXPECT_EQ(WsConnectionsModel::wholeBytes(std::nan("")), 0);
}

} // namespace
