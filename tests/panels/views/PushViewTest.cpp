/*
 * Walks the push page from no connection to sent pushes and deep links, then renders it in two
 * palettes. Each test makes its page through `page()`, over the store of the link and the
 * fixture's `defaults`, so a setting written before that call is there when the page is built.
 * User steps are clicks, keys and signals emitted by hand; their effects are read from the page's
 * widgets, from `defaults` and from the messages that reach `peer`.
 */
#include "panels/PushModel.h"
#include "panels/views/PushView.h"

#include "platform/Defaults.h"
#include "support/Screenshot.h"
#include "support/StoreLink.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/GlassField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QListWidget>
#include <QMenu>

using namespace mirelto;

namespace {

struct PushPage : test::StoreLink {
    Defaults defaults;

    std::unique_ptr<PushView> page()
    {
        auto view = std::make_unique<PushView>(*store, defaults);
        view->resize(860, 900);
        view->show();
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this method returns the page.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    QStringList menuTexts(PushView& view)
    {
        // The click opens the menu as a user would, so the texts are those of that moment. Section
        // headings are separators with a text and get a `# ` in front, which keeps a heading apart
        // from an item of the same name. The menu is hidden again so that it does not stay open
        // over later steps.
        view.samplesButton()->click();
        QStringList out;
        for (QAction* a : view.samplesMenu()->actions())
            out << (a->isSeparator() ? QStringLiteral("# ") + a->text() : a->text());
        view.samplesMenu()->hide();
        return out;
    }
};

} // namespace

TEST_F(PushPage, TheCardsFollowTheConnectionTheModeAndTheSamples)
{
    auto view = page();
    EXPECT_FALSE(view->sendButton()->isEnabled());
    EXPECT_FALSE(view->openButton()->isEnabled());
    EXPECT_TRUE(view->samplesHint()->isVisible());
    EXPECT_EQ(view->editor()->text(), PushModel::titleBodyAndData());
    EXPECT_TRUE(view->explanation()->text().startsWith(QStringLiteral("The payload goes to handlers")));
    EXPECT_EQ(menuTexts(*view), (QStringList{"# Examples", "Title, body and data", "APNs payload with aps"}));

    app("shop", JSONValue::object({{"t", "hello"}, {"app", "Shop"}, {"platform", "android"}}));
    deliver("shop",
            JSONValue::object({{"t", "push.samples"},
                               {"list", JSONValue::array({JSONValue::object({{"name", "Promo"}, {"payload", "{\"p\":1}"}})})}}),
            [&] { return !view->samplesHint()->isVisible(); });
    EXPECT_TRUE(view->sendButton()->isEnabled());
    view->modePicker()->setSelection(QStringLiteral("system"));
    // The chosen mode is stored as soon as it is picked, with no send in between.
    EXPECT_EQ(defaults.string(PushModel::modeKey), u"system");
    EXPECT_TRUE(view->explanation()->text().startsWith(QStringLiteral("A real notification")));
    view->modePicker()->setSelection(QStringLiteral("handler"));

    view->editor()->setText(QStringLiteral("[1]"));
    // The signal is emitted by hand, standing in for typing, since the text was set from code.
    Q_EMIT view->editor()->textEdited(QStringLiteral("[1]"));
    view->sendButton()->click();
    EXPECT_TRUE(view->noteLabel()->isVisible());
    EXPECT_EQ(view->noteLabel()->text(), u"Sent. The result shows up in Logs.");
    ASSERT_TRUE(peer->waitForKind("shop", "push"));
    view->editor()->setText(QStringLiteral("{\n  \"a\": 1\n}"));
    Q_EMIT view->editor()->textEdited(view->editor()->text());
    view->sendButton()->click();
    // Two payloads were sent, but `[1]` is not among the recent ones. The object was sent on three
    // lines and is listed on one, its line breaks and indent reduced to single spaces.
    EXPECT_EQ(menuTexts(*view), (QStringList{"# From the app", "Promo", "# Examples", "Title, body and data",
                                             "APNs payload with aps", "# Recently sent", "{ \"a\": 1 }"}));
    // Choosing an item loads it and clears the note.
    view->samplesMenu()->actions()[1]->trigger();
    // Action 0 is the heading `From the app`, so action 1 is Promo, the model's sample 0.
    EXPECT_EQ(view->editor()->text(), view->model()->samples().at(0).payload);
    EXPECT_FALSE(view->noteLabel()->isVisible());

    QTest::keyClicks(view->linkField(), QStringLiteral("myapp://a"));
    EXPECT_TRUE(view->openButton()->isEnabled());
    QTest::keyClick(view->linkField(), Qt::Key_Return);
    ASSERT_TRUE(peer->waitForKind("shop", "deeplink"));
    // Emptied so that the text found after the item click can only have come from the list.
    view->linkField()->clear();
    ASSERT_EQ(view->linkList()->count(), 1);
    Q_EMIT view->linkList()->itemClicked(view->linkList()->item(0));
    EXPECT_EQ(view->linkField()->text(), u"myapp://a");
    // A single click fills the field, a double click sends the link again: index 1 is the second
    // `deeplink`, after the one from Return.
    Q_EMIT view->linkList()->itemDoubleClicked(view->linkList()->item(0));
    ASSERT_TRUE(peer->waitForKind("shop", "deeplink", 1));
}

TEST_F(PushPage, RendersInBothPalettes)
{
    AppearanceSettings& settings = Theme::settings();
    // The theme settings are shared beyond this test, so the theme is kept here and put back at
    // the end.
    const QString theme = settings.theme();
    app("shop", JSONValue::object({{"t", "hello"}, {"app", "Shop"}, {"platform", "ios"}}));
    // One link per line, stored before the page is built.
    defaults.setString(PushModel::linksKey, QStringLiteral("myapp://product/42\nmyapp://cart"));
    for (const char* palette : {"midnight", "paper"}) {
        settings.setTheme(QString::fromLatin1(palette));
        auto view = page();
        view->modePicker()->setSelection(QStringLiteral("system"));
        view->sendButton()->click();
        // The picture is taken once sending has ended, so it shows the outcome and not the state
        // in between.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->sending(); }, 60000));
        test::screenshot(*view, QStringLiteral("push-page-") + palette);
    }
    settings.setTheme(theme);
}
