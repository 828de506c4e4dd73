// The tour's pages, built anew on each read, and the finishing step.

#include "guide/GuideCenter.h"
#include "guide/Tour.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

class TourTest : public ::testing::Test {
protected:
    // The expected titles are English, so the language must not depend on the machine or on an
    // earlier test.
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }
};

} // namespace

TEST_F(TourTest, SixPagesWithTheirPicturesButtonsAndPoints)
{
    const auto pages = Tour::pages();
    // An assertion that stops the test, since the code below indexes the pages up to 5.
    ASSERT_EQ(pages.size(), 6u);
    struct Row {
        const char* art;
        const char* title;
        size_t points;
        std::optional<Tool> tool;
        // Only whether the page has a documentation address is compared, not the address itself.
        bool docs;
        std::optional<QString> tab;
    };
    const Row rows[] = {
        {"waiting", "Welcome to MirelTo", 2, std::nullopt, false, std::nullopt},
        {"network", "1. Connect your app", 3, std::nullopt, true, std::nullopt},
        {"logs", "2. Watch what happens", 4, Tool::network, false, std::nullopt},
        {"rules", "3. Change how the app behaves", 3, Tool::rules, false, std::nullopt},
        {"commands", "4. Automate", 2, Tool::tests, false, std::nullopt},
        {"plugins", "5. Let AI agents help", 3, std::nullopt, true, QStringLiteral("mcp")},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TourPage& page = pages[size_t(i)];
        // Ids follow the position, starting at 0.
        EXPECT_EQ(page.id, i);
        EXPECT_EQ(page.art, QString::fromLatin1(rows[i].art));
        EXPECT_EQ(page.title, QString::fromLatin1(rows[i].title));
        EXPECT_EQ(page.points.size(), rows[i].points);
        EXPECT_EQ(page.tool, rows[i].tool);
        EXPECT_EQ(page.docs.has_value(), rows[i].docs);
        EXPECT_EQ(page.settingsTab, rows[i].tab);
    }
    // Key caps as the menus give them.
    EXPECT_EQ(pages[0].points[0].keys, QStringList{QStringLiteral("Ctrl+/")});
    // Gathered over all four points of the page; with three shortcuts in total, at least one point
    // has none.
    QStringList keys;
    for (const TourPoint& p : pages[2].points)
        keys += p.keys;
    EXPECT_EQ(keys, (QStringList{"Ctrl+K", "Ctrl+Shift+P", "Ctrl+Shift+S"}));
    // Links and documentation pages are addresses under the documentation site.
    ASSERT_EQ(pages[1].points[1].links.size(), 3u);
    EXPECT_EQ(pages[1].points[1].links[2].first, QStringLiteral("KMP"));
    EXPECT_TRUE(pages[1].points[1].links[2].second.startsWith(QStringLiteral("https://")));
    // The command forwards port 9797 on the device to the same port on the computer.
    EXPECT_EQ(pages[1].points[2].code, QStringList{QStringLiteral("adb reverse tcp:9797 tcp:9797")});
    EXPECT_EQ(pages[1].points[2].links[0].first, QStringLiteral("Connection guide"));
    // The agent page gives one address in two places, and they must not drift apart.
    EXPECT_EQ(pages[5].points[1].links[0].second, *pages[5].docs);
}

TEST_F(TourTest, AgentLinesFollowThePortAndTheLanguageAtEachRead)
{
    int port = 9911;
    // Captures port by reference, so the later change to 9922 reaches the pages through the same
    // function, provided they ask for the address at each read.
    Tour::setMcpAddress([&] { return QStringLiteral("http://127.0.0.1:%1/mcp").arg(port); });
    auto last = Tour::pages().back();
    EXPECT_EQ(last.points[1].code,
              QStringList{QStringLiteral(
                  "claude mcp add --transport http mirelto http://127.0.0.1:9911/mcp --header \"Authorization: Bearer <token>\"")});
    // Each line of the snippet is its own list element, indentation included.
    EXPECT_EQ(last.points[2].code, (QStringList{"\"mirelto\": {", "  \"url\": \"http://127.0.0.1:9911/mcp\",",
                                                "  \"headers\": { \"Authorization\": \"Bearer <token>\" }", "}"}));
    port = 9922;
    last = Tour::pages().back();
    // The space here and the quote in the next check mark where the address ends, so nothing may
    // follow "/mcp".
    EXPECT_TRUE(last.points[1].code[0].contains(QStringLiteral("127.0.0.1:9922/mcp ")));
    EXPECT_TRUE(last.points[2].code[1].contains(QStringLiteral("127.0.0.1:9922/mcp\"")));
    // The function refers to the local port and would outlive it, so it is cleared before the test
    // ends. The checks above are EXPECTs for this reason: a failing ASSERT would return early and
    // skip this line.
    Tour::setMcpAddress({});

    // Russian texts; the fixed ones stay as they are.
    const auto english = Tour::pages(QStringLiteral("en"));
    // The argument takes precedence over the English set in SetUp().
    const auto pages = Tour::pages(QStringLiteral("ru"));
    EXPECT_EQ(pages[0].title, QStringLiteral("Добро пожаловать в MirelTo"));
    // Product names are among the fixed texts.
    EXPECT_EQ(pages[1].points[0].title, QStringLiteral("React Native"));
    EXPECT_EQ(pages[1].points[2].links[0].first, QStringLiteral("Как подключить"));
    EXPECT_EQ(pages[5].points[1].title, QStringLiteral("Claude Code"));
    // Page i is compared in both languages, which needs the same pages in the same order; a title
    // or text left untranslated fails here.
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_NE(pages[i].title, english[i].title) << i;
        EXPECT_NE(pages[i].text, english[i].text) << i;
    }
}

TEST_F(TourTest, FinishingStoresTheFlagAndClosesTheTour)
{
    Defaults defaults;
    // Built without the store above, so the flag found there comes from finish().
    GuideCenter guide;
    // Opened first, so that the final check proves finish() closed it.
    guide.setShowTour(true);
    Tour::finish(guide, defaults);
    EXPECT_EQ(defaults.boolean(QStringLiteral("guide.tourDone")), true);
    EXPECT_FALSE(guide.showTour());
}
