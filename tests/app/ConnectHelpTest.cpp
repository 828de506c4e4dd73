/*
 * Compares the setup cards and the listening messages with their expected texts, so a change to a
 * setup line, a title or the order of the cards fails here. The port and the address are passed in
 * as arguments, and nothing has to listen for the tests to run. The fixture sets the language
 * before each test, because titles and messages are compared in English.
 */
#include "app/ConnectHelp.h"
#include "localisation/L10n.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

class ConnectHelpTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }
};

QStringList titles(const std::vector<ConnectHelp::Card>& cards)
{
    QStringList out;
    for (const ConnectHelp::Card& c : cards)
        out << c.title;
    return out;
}

} // namespace

TEST_F(ConnectHelpTest, AppCardsCarryTheExactSetupLines)
{
    const std::vector<ConnectHelp::Card> cards = ConnectHelp::appCards(9797, QStringLiteral("192.168.1.23"));
    // Fatal on a mismatch, because the lines below index cards 0 to 2.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(titles(cards), QStringList({"React Native", "iOS · Android · KMP", "Any device"}));
    EXPECT_EQ(cards[0].lines, QStringList({"npm i mirelto-react-native", "mirelto.connect({ name: 'MyApp' });"}));
    EXPECT_EQ(cards[1].lines, QStringList({"Mirelto.connect(name: \"MyApp\")", "install(MireltoKtor.Plugin)"}));
    EXPECT_EQ(cards[2].lines, QStringList({"Host  192.168.1.23:9797", "adb reverse tcp:9797 tcp:9797"}));
    EXPECT_EQ(cards[0].icon, QStringLiteral("square.stack.3d.up"));
    EXPECT_EQ(cards[1].icon, QStringLiteral("iphone"));
    EXPECT_EQ(cards[2].icon, QStringLiteral("globe"));
    // Compared as the address of a Theme member, so the test checks which colour is chosen and not
    // its value.
    EXPECT_EQ(cards[0].tint, &Theme::accent);
    EXPECT_EQ(cards[1].tint, &Theme::green);
    EXPECT_EQ(cards[2].tint, &Theme::purple);

    // A second port and address show that neither is fixed text: 40123 has to appear in the host
    // line and on both sides of the adb command.
    const std::vector<ConnectHelp::Card> other = ConnectHelp::appCards(40123, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(other[2].lines, QStringList({"Host  10.0.0.2:40123", "adb reverse tcp:40123 tcp:40123"}));
}

TEST_F(ConnectHelpTest, WebCardsCarryTheExactSetupLines)
{
    const std::vector<ConnectHelp::Card> cards = ConnectHelp::webCards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(titles(cards), QStringList({"npm", "React · Next.js · Vue", "Script tag"}));
    EXPECT_EQ(cards[0].lines, QStringList({"npm i -D mirelto-browser", "import { mirelto } from 'mirelto-browser';",
                                           "mirelto.connect({ name: 'MyApp' });"}));
    EXPECT_EQ(cards[1].lines,
              QStringList({"<MireltoDevtools name=\"MyApp\" />", "app.use(createMirelto({ name: 'MyApp' }))"}));
    ASSERT_EQ(cards[2].lines.size(), 2);
    // The script's address comes from browserScriptUrl() and is not repeated here; the test adds
    // the opening tag and the closing quote around it.
    EXPECT_EQ(cards[2].lines[0], QStringLiteral("<script src=\"") + ConnectHelp::browserScriptUrl() + u'"');
    EXPECT_TRUE(ConnectHelp::browserScriptUrl().startsWith(QStringLiteral("https://")));
    EXPECT_EQ(cards[2].lines[1], QStringLiteral("  data-name=\"MyApp\"></script>"));
}

TEST_F(ConnectHelpTest, TheListeningTextsNameThePort)
{
    EXPECT_EQ(ConnectHelp::appListening(9797),
              QStringLiteral("MirelTo is listening on port 9797. Connect an app with the SDK and run it in debug mode, "
                             "it finds this computer by itself."));
    EXPECT_TRUE(ConnectHelp::webListening(9797).startsWith(QStringLiteral("MirelTo is listening on port 9797. Add")));
    // With no address found the card still needs a host to show, and that is loopback.
    EXPECT_EQ(ConnectHelp::shownAddress(std::nullopt), QStringLiteral("127.0.0.1"));

}
