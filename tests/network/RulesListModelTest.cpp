/*
 * Puts tables of cases through the static functions behind the rules list, its summary text and
 * its reordering, and through the reader and writer of whole numbers. One longer test drives a
 * live model over a composed store: the model changes the store's list, the store signals
 * rulesChanged, and the test counts those signals and reads the names back from the store. The
 * steps of that test build on each other, so each expected list depends on the calls before it.
 */
#include "localisation/L10n.h"
#include "network/RulesListModel.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "ui/WholeNumber.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace mirelto;

namespace {

// Starts from NetRule::make(), so a case names only the fields it changes and relies on the
// defaults for the rest. Setting onResponse alone gives "request, response", because a made rule
// already has onRequest on.
NetRule ruleOf(NetRule::Action action, std::function<void(NetRule&)> edit = {})
{
    NetRule r = NetRule::make();
    r.action = action;
    if (edit)
        edit(r);
    return r;
}

TEST(RulesSummary, ShowsWhatEachActionDoesAndThePositiveDelay)
{
    // The expected summaries are English text, so the language is fixed before any summary is
    // made.
    L10n::setLanguageForTesting(QStringLiteral("en"));
    using A = NetRule::Action;
    // A delay shows only when it is positive: 1500 adds "+1500 ms", while -5 leaves a delay rule
    // with an empty summary. A status is printed as it stands, even -1.
    const struct {
        NetRule rule;
        const char* summary;
    } cases[] = {
        {ruleOf(A::mock, [](NetRule& r) { r.status = 404; }), "404"},
        {ruleOf(A::mock, [](NetRule& r) { r.status = 404; r.delayMs = 1500; }), "404, +1500 ms"},
        {ruleOf(A::breakpoint, [](NetRule& r) { r.onResponse = true; }), "request, response"},
        {ruleOf(A::breakpoint, [](NetRule& r) { r.onRequest = false; r.onResponse = true; }), "response"},
        {ruleOf(A::delay, [](NetRule& r) { r.delayMs = 3000; }), "+3000 ms"},
        {ruleOf(A::fail), "Network request failed"},
        {ruleOf(A::breakpoint, [](NetRule& r) { r.onRequest = false; }), ""},
        {ruleOf(A::delay, [](NetRule& r) { r.delayMs = -5; }), ""},
        {ruleOf(A::mock, [](NetRule& r) { r.status = -1; }), "-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RulesListModel::summary(c.rule), QString::fromUtf8(c.summary)) << c.summary;
}

// Ids "0".."4"; a move lists the ids in their new order.
QString afterMove(std::vector<int> rows, int target)
{
    std::vector<NetRule> list;
    for (int i = 0; i < 5; ++i) {
        NetRule r;
        r.id = QString::number(i);
        list.push_back(r);
    }
    // One-digit ids can be joined without separators and still read as an order.
    QString order;
    for (const NetRule& r : RulesListModel::moved(list, std::move(rows), target))
        order += r.id;
    return order;
}

TEST(RulesMove, TakesTheRowsToATargetCountedBeforeTheyAreTakenOut)
{
    // The target is an insertion point in the list as it was. For rows 0 and 2 with target 4,
    // taking them out leaves 1 3 4; both lay above the target, so it becomes 4 - 2 = 2 and the
    // result is 1 3 0 2 4.
    const struct {
        std::vector<int> rows;
        int target;
        const char* order;
    } cases[] = {
        {{4}, 0, "40123"},     // the last to the top
        {{0}, 5, "12340"},     // the first to the end
        {{0}, 2, "10234"},     // down: the target counts the row itself
        {{3}, 1, "03124"},     // up
        {{1, 3}, 0, "13024"},  // several keep their order
        {{0, 2}, 4, "13024"},  // several, down
        {{3, 1}, 5, "02413"},  // given out of order
        {{2}, 2, "01234"},     // onto its own place
        {{2}, 3, "01234"},
        {{7, -1}, 0, "01234"}, // rows that do not exist
        {{1}, 99, "02341"},    // a target past the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(afterMove(c.rows, c.target), QString::fromUtf8(c.order)) << c.order;
}

// Every list action assigns the store's list exactly once.
TEST(RulesListModel, EachActionIsOneAssignmentOfTheList)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    // Removed before the store is composed, so that rules kept under this key by an earlier run
    // play no part.
    Defaults::standard().remove(QStringLiteral("mirelto.rules"));
    // Declared before the model and the spy, which both refer to the store, so it is destroyed
    // after them.
    std::unique_ptr<AppStore> owned = composeStore(AppStore::defaultPort);
    AppStore& store = *owned;
    std::vector<NetRule> five;
    for (int i = 0; i < 5; ++i) {
        NetRule r = NetRule::make();
        r.name = QStringLiteral("r%1").arg(i);
        five.push_back(r);
    }
    // Assigned before the spy exists, so the five starting rules are not counted.
    store.setRules(five);
    RulesListModel model(store);
    QSignalSpy assigned(&store, &AppStore::rulesChanged);
    auto names = [&] {
        QStringList n;
        for (const NetRule& r : store.rules())
            n << r.name;
        return n.join(u' ');
    };

    model.setEnabled(1, false);
    EXPECT_FALSE(store.rules()[1].enabled);
    model.setEnabled(1, false); // already off: nothing to send
    EXPECT_EQ(assigned.count(), 1);

    model.duplicate(2);
    EXPECT_EQ(assigned.count(), 2);
    // Stops the test here if the copy is absent, since the next lines index element 5.
    ASSERT_EQ(store.rules().size(), 6u);
    EXPECT_EQ(store.rules()[5].name, u"r2");
    // The copy goes to the end under an id of its own; with a shared id, removal by id would take
    // the original too.
    EXPECT_NE(store.rules()[5].id, store.rules()[2].id);

    model.move({5}, 0);
    EXPECT_EQ(assigned.count(), 3);
    EXPECT_EQ(names(), u"r2 r0 r1 r2 r3 r4");

    // A list that holds one id twice loses both.
    std::vector<NetRule> twice = store.rules();
    // The list is r2 r0 r1 r2 r3 r4, so this gives r3 the id of r0, and removing that id leaves r2
    // r1 r2 r4.
    twice[4].id = twice[1].id;
    store.setRules(twice);
    // The assignment just made was signalled as well. Counting starts again from zero, and the
    // later counts run on from here.
    assigned.clear();
    model.removeId(twice[1].id);
    EXPECT_EQ(assigned.count(), 1);
    EXPECT_EQ(names(), u"r2 r1 r2 r4");

    // Both rows refer to the list before the removal. Taken one after the other, row 2 would be r4
    // by then and r1 r2 would remain.
    model.removeAt({0, 2});
    EXPECT_EQ(assigned.count(), 2);
    EXPECT_EQ(names(), u"r1 r4");

    // Saving keeps the place of a rule in the list and appends one that is not.
    NetRule changed = store.rules()[0];
    // The copy keeps its id, which is how save finds the rule to replace although its name has
    // changed.
    changed.name = QStringLiteral("one");
    model.save(changed);
    NetRule added = NetRule::make();
    added.name = QStringLiteral("new");
    model.save(added);
    EXPECT_EQ(names(), u"one r4 new");
    // Deleting a rule that is gone sends the list again unchanged.
    model.removeId(QStringLiteral("gone"));
    // Two removals, two saves and the removal that found nothing make five.
    EXPECT_EQ(assigned.count(), 5);
    EXPECT_EQ(names(), u"one r4 new");
    EXPECT_EQ(model.rowCount(), 3);
}

TEST(WholeNumber, ReadsWholeNumbersInTheLocaleAndNothingElse)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale fr(QLocale::French, QLocale::France);
    // The same sign means different things by locale: the dot groups digits in German but marks a
    // fraction in English, where "1.5" is refused. Spaces around the number are ignored, and one
    // more than the largest qint64 gives no value instead of wrapping.
    const struct {
        QLocale locale;
        const char* text;
        std::optional<qint64> value;
    } cases[] = {
        {en, "2000", 2000},
        {en, "2,000", 2000},
        {en, " -1,500 ", -1500},
        {en, "9223372036854775807", std::numeric_limits<qint64>::max()},
        {en, "9223372036854775808", std::nullopt},
        {en, "1.5", std::nullopt},
        {en, "12a", std::nullopt},
        {en, "", std::nullopt},
        {de, "1.234", 1234},
        {de, "1,5", std::nullopt},
        {fr, "1 234", 1234},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeNumber::read(QString::fromUtf8(c.text), c.locale), c.value) << c.text;
    EXPECT_EQ(WholeNumber::format(1234567, en), u"1,234,567");
}

} // namespace
