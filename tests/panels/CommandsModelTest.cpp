/*
 * Drives the model of the commands page over a store and a set of defaults. Messages go into the
 * store under a connection id, and the model is then read for the focused app's commands or for
 * its link history. The second test ends one model's scope and builds another over the same
 * defaults, so what the later one shows must have been stored.
 */
#include "app/Composition.h"
#include "panels/CommandListModel.h"
#include "panels/CommandsModel.h"

#include "platform/Defaults.h"
#include "support/StoreTestSupport.h"

using namespace mirelto;
using mirelto::test::msg;

namespace {

QStringList names(const CommandListModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.command(r).name;
    return out;
}

} // namespace

TEST(CommandsModel, ListsTheFocusedAppsOwnCommands)
{
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    Defaults defaults;
    CommandsModel m(store, defaults);
    EXPECT_FALSE(m.hasFocus());
    EXPECT_FALSE(m.disconnected());
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    store.handle(b, msg(R"({"t":"hello","app":"B","platform":"ios"})"), false);
    store.handle(b, msg(R"({"t":"commands","list":[{"name":"onlyB"}]})"), false);
    store.handle(a, msg(R"({"t":"hello","app":"A","platform":"ios"})"), false);
    store.handle(a, msg(R"({"t":"commands","list":[{"name":"logout","title":"Log out","arg":true},{"name":"mirelto.x"},{"name":"Mirelto.y"},{"name":""}]})"), false);
    // A has reported too, yet B's list stays: a later app does not take the focus by itself.
    EXPECT_EQ(names(*m.commands()), QStringList{"onlyB"});
    store.setSelectedDevice(store.connToDevice().value(a));
    // The mirelto. prefix is matched by case, so Mirelto.y is kept, and so is a command with an
    // empty name.
    EXPECT_EQ(names(*m.commands()), (QStringList{"logout", "Mirelto.y", ""}));
    store.closed(a);
    EXPECT_TRUE(m.disconnected());
}

TEST(CommandsModel, OpenedLinksAreTrimmedRememberedNewestFirstAndCapped)
{
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    Defaults defaults;
    {
        CommandsModel m(store, defaults);
        EXPECT_EQ(m.url(), u"");
        EXPECT_FALSE(m.canOpen());
        m.setUrl("  \t ");
        // Blank text counts as openable, but it trims to nothing, so opening it leaves both
        // history and defaults alone.
        EXPECT_TRUE(m.canOpen());
        m.openURL();
        EXPECT_TRUE(m.history().isEmpty());
        EXPECT_FALSE(defaults.contains("urlHistory"));

        m.setUrl("  myapp://x\t ");
        m.openURL();
        // Trimming applies to what is remembered; the field keeps the text as typed.
        EXPECT_EQ(m.url(), u"  myapp://x\t ");
        EXPECT_EQ(defaults.string("lastURL"), u"myapp://x");
        for (int i = 1; i <= 9; ++i) {
            m.setUrl(QStringLiteral("myapp://%1").arg(i));
            m.openURL();
        }
        // Ten links were opened, x and then 1 to 9, so a cap of eight drops the two oldest, x and
        // 1.
        EXPECT_EQ(m.history().size(), 8);
        EXPECT_EQ(m.history().front(), u"myapp://9");
        EXPECT_EQ(m.history().back(), u"myapp://2");
        // The third entry moves to the front; the length stays.
        m.openHistory(2);
        EXPECT_EQ(m.history().front(), u"myapp://7");
        EXPECT_EQ(m.history().size(), 8);
        EXPECT_EQ(m.url(), u"myapp://7");
        // Line breaks are not trimmed.
        m.setUrl(" myapp://line\n ");
        m.openURL();
        EXPECT_EQ(m.history().front(), u"myapp://line\n");
    }
    EXPECT_EQ(CommandsModel::storedHistory(defaults).size(), 8);
    EXPECT_EQ(CommandsModel::storedHistory(defaults).front(), u"myapp://line\n");
    CommandsModel again(store, defaults);
    EXPECT_EQ(again.url(), u"myapp://line\n");
    EXPECT_EQ(again.history().size(), 8);

    // Anything but an array of strings reads as no history.
    for (const char* stored : {R"(["a",1])", R"({"a":1})", "not json", R"("a")"}) {
        defaults.setData("urlHistory", stored);
        EXPECT_TRUE(CommandsModel::storedHistory(defaults).isEmpty()) << stored;
    }
    // A valid array stored as a string instead of as data is not read as history either.
    defaults.setString("urlHistory", R"(["a"])");
    EXPECT_TRUE(CommandsModel::storedHistory(defaults).isEmpty());
    defaults.setNumber("lastURL", 5);
    EXPECT_EQ(CommandsModel(store, defaults).url(), u"");
}
