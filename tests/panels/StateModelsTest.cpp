/*
 * Checks the two list models behind the state panel: one lists the actions of a shared CappedList
 * filtered by device, store name and query, the other lists one action's changes as short texts.
 * The action tests append to the list after the model is built and expect its rows to follow
 * without a rebuild. A QAbstractItemModelTester in Fatal mode watches the model under test, so a
 * wrong row signal stops the run even when the final rows are right.
 */
#include "panels/ActionChangesModel.h"
#include "panels/ActionsModel.h"

#include "support/StoreTestSupport.h"

#include <QAbstractItemModelTester>

#include <random>

using namespace mirelto;
using mirelto::test::msg;

namespace {

const QUuid kFocus = QUuid::createUuid();
const QUuid kOther = QUuid::createUuid();

StateAction action(const QString& store, const QString& type, QUuid device = kFocus, int changes = 0,
                   bool truncated = false)
{
    // Only the number of changes matters to these tests, so the entries stay default constructed.
    std::vector<StateChange> list(static_cast<size_t>(changes));
    return StateAction::make(device, store, QDateTime::currentDateTime(), type, JSONValue::object({{"type", type}}), 1,
                             std::move(list), truncated);
}

bool focused(const QUuid& d)
{
    return d == kFocus;
}

QStringList types(const ActionsModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r).data().toString();
    return out;
}

} // namespace

TEST(ActionsModel, TheFocusedAppsActionsOfOneStoreNewestFirstByType)
{
    CappedList<StateAction> actions(2000);
    // Two of the five pass: "Redux" shows that the store name is matched by case, cart/clear
    // belongs to the other device and "set" to another store.
    actions.appendAll({action("redux", "cart/add"), action("redux", "auth/login"), action("Redux", "cart/remove"),
                       action("redux", "cart/clear", kOther), action("zustand", "set")});
    ActionsModel m(actions, focused, "redux");
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(types(m), (QStringList{"auth/login", "cart/add"}));
    // Unlike the store name, the query ignores case.
    m.setQuery("CART");
    EXPECT_EQ(types(m), QStringList{"cart/add"});
    m.setQuery("");
    // Three changes with the truncated flag set must read "3+", and the new row goes on top.
    actions.append(action("redux", "cart/checkout", kFocus, 3, true));
    EXPECT_EQ(types(m), (QStringList{"cart/checkout", "auth/login", "cart/add"}));
    EXPECT_EQ(m.index(0).data(ActionsModel::ChangesRole).toString(), u"3+");
    EXPECT_EQ(m.index(1).data(ActionsModel::ChangesRole).toString(), u"0");
    m.setStoreName("zustand");
    EXPECT_EQ(types(m), QStringList{"set"});
}

TEST(ActionsModel, NewestFirstFollowsBatchesAndDropsLikeAFreshPass)
{
    CappedList<StateAction> actions(30);
    ActionsModel m(actions, focused, "s");
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setQuery("a");
    std::mt19937 rng(4);
    int made = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<StateAction> batch;
        // The batch sizes lie on both sides of the list's limit of 30, so some appends replace
        // more than the model has ever shown.
        const int n = std::array{1, 5, 29, 31, 70}[size_t(rng() % 5)];
        // The running number makes each type unique, so a shifted or doubled row shows up in the
        // comparison. About a quarter of the actions match: 2/3 by store, 1/2 by query, 3/4 by
        // device.
        for (int i = 0; i < n; ++i)
            batch.push_back(action(rng() % 3 ? "s" : "t", QStringLiteral("%1%2").arg(rng() % 2 ? "a" : "b").arg(made++),
                                   rng() % 4 ? kFocus : kOther));
        actions.appendAll(std::move(batch));
        // A model built now reads the whole list in one pass, which gives the reference for the
        // one updated batch by batch.
        ActionsModel fresh(actions, focused, "s");
        fresh.setQuery("a");
        ASSERT_EQ(types(m), types(fresh)) << round;
        for (int r = 0; r < m.rowCount(); ++r)
            ASSERT_EQ(m.rowOfSerial(m.serialAt(r)), r);
    }
}

TEST(ActionChangesModel, ChangesShowBoundedOldAndNewTexts)
{
    std::vector<JSONObject::Member> members;
    for (int i = 0; i < 200000; ++i)
        members.emplace_back(QStringLiteral("key%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("value/%1").arg(i));
    JSONObject big = JSONObject::fromMembers(std::move(members));
    // A missing new value means a removal, a missing old value an addition, and an empty path is
    // shown as "$".
    std::vector<StateChange> changes = {
        {0, "count", JSONValue(1), JSONValue(2)},
        {1, "user.token", JSONValue(1), std::nullopt},
        {2, "", std::nullopt, JSONValue(2)},
        {3, "state", JSONValue(std::move(big)), JSONValue(QString(1 << 20, u'x'))},
        {4, "list", msg(R"([1,2,3,4,5,6,7,8])"), msg(R"({"a":"x/y"})")},
    };
    ActionChangesModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setChanges(changes);
    struct Row {
        const char* path;
        QVariant old;
        QString now;
        bool removed;
    } rows[] = {
        {"count", QStringLiteral("− 1"), "+ 2", false},
        {"user.token", QStringLiteral("− 1"), "− removed", true},
        {"$", QVariant(), "+ 2", false},
    };
    for (int r = 0; r < 3; ++r) {
        const QModelIndex i = m.index(r);
        EXPECT_EQ(i.data(ActionChangesModel::PathRole).toString(), rows[r].path);
        EXPECT_EQ(i.data(ActionChangesModel::OldRole), rows[r].old) << r;
        EXPECT_EQ(i.data(ActionChangesModel::NewRole).toString(), rows[r].now) << r;
        EXPECT_EQ(i.data(ActionChangesModel::RemovedRole).toBool(), rows[r].removed) << r;
    }
    // A 10 MB old tree and a 1 MB string give six lines at most.
    const QString old = m.index(3).data(ActionChangesModel::OldRole).toString();
    // Newlines stand between lines, so a full text has one fewer than textLines.
    EXPECT_EQ(old.count(u'\n'), ActionChangesModel::textLines - 1);
    EXPECT_TRUE(old.startsWith(QStringLiteral("− {\n  \"key000000\" : \"value\\/0\""))) << old.toStdString();
    EXPECT_TRUE(m.index(3).data(ActionChangesModel::OldCutRole).toBool());
    // The two extra characters are the "+ " in front of the value.
    EXPECT_LE(m.index(3).data(ActionChangesModel::NewRole).toString().size(), ActionChangesModel::textBytes + 2);
    EXPECT_EQ(m.index(4).data(ActionChangesModel::NewRole).toString(), "+ {\n  \"a\" : \"x\\/y\"\n}");
    EXPECT_FALSE(m.index(4).data(ActionChangesModel::NewCutRole).toBool());
    // The array is only 17 characters long as sent, yet it is cut.
    EXPECT_TRUE(m.index(4).data(ActionChangesModel::OldCutRole).toBool());
}
