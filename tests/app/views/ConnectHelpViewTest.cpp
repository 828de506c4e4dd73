/*
 * Checks the two help pages shown while no app is connected, one for apps and one for web apps.
 * Each view reads the store: the tests change it through handshakeFailed, hello or serverStatus,
 * let events run, and then compare the labels, colours and cards. The app view also takes a
 * function that looks up this computer's address, so the tests can choose the address or take it
 * away. The views must be shown and events processed before sizes and positions mean anything.
 */
#include "app/Composition.h"
#include "app/views/ConnectCard.h"
#include "app/views/ConnectHelpView.h"
#include "app/views/WebConnectHelpView.h"
#include "ui/Theme.h"
#include "ui/views/CopyButton.h"
#include "ui/views/ThemedLabel.h"

#include "ShellViewTest.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace mirelto;
using mirelto::test::ShellViewTest;

namespace {

// Titles in card order, so a comparison checks the order as well as the texts.
QStringList cardTitles(const ConnectHelpView& view)
{
    QStringList out;
    for (ConnectCard* c : view.cards())
        out << c->title();
    return out;
}

} // namespace

TEST_F(ShellViewTest, ConnectHelpShowsThePortTheCardsAndTheAddress)
{
    // The lookup function captures this variable by reference, so changing it later changes what
    // the view finds. It is declared before the view and therefore outlives it.
    std::optional<QString> address = QStringLiteral("192.168.1.23");
    ConnectHelpView view(store, [&address] { return address; });
    view.resize(1100, 760);
    view.show();
    // Lets the layout run; widths and card positions are not final before that.
    QApplication::processEvents();

    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Waiting for your app"));
    EXPECT_EQ(view.listeningLabel()->text(),
              QStringLiteral("MirelTo is listening on port 9797. Connect an app with the SDK and run it in debug "
                             "mode, it finds this computer by itself."));
    // The text wraps inside a column of at most 460 pixels, however wide the window is.
    EXPECT_LE(view.listeningLabel()->width(), 460);
    EXPECT_FALSE(view.noticeLabel()->isVisible());
    EXPECT_EQ(cardTitles(view), QStringList({"React Native", "iOS · Android · KMP", "Any device"}));

    ConnectCard* any = view.cards()[2];
    EXPECT_EQ(any->lines(), QStringList({"Host  192.168.1.23:9797", "adb reverse tcp:9797 tcp:9797"}));
    // The first card sets the line that the others must share.
    const int top = view.cards()[0]->geometry().top();
    for (ConnectCard* c : view.cards())
        EXPECT_EQ(c->geometry().top(), top) << "cards stand in one top-aligned row";
    mirelto::test::screenshot(view, "connect-help");

    // A known text is put there first, so a click that copies nothing cannot pass.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(any->copyButton(), Qt::LeftButton);
    // The button copies the card's lines joined by a line break, with the address and port filled
    // in.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Host  192.168.1.23:9797\nadb reverse tcp:9797 tcp:9797"));
    QTest::mouseClick(view.cards()[0]->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("npm i mirelto-react-native\nmirelto.connect({ name: 'MyApp' });"));

    // Looked up again when the page comes back: the computer changed networks.
    address.reset();
    view.hide();
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(view.cards().size(), 3u);
    // Goes through cards() again instead of the earlier pointer, since the cards may have been
    // replaced. Both the visible line and the text to copy must follow the new address.
    EXPECT_EQ(view.cards()[2]->lines().value(0), QStringLiteral("Host  127.0.0.1:9797"));
    EXPECT_EQ(view.cards()[2]->copyButton()->copyText(), QStringLiteral("Host  127.0.0.1:9797\nadb reverse tcp:9797 tcp:9797"));
}

TEST_F(ShellViewTest, BothHelpViewsShowTheSecureConnectionNotice)
{
    ConnectHelpView app(store, [] { return std::optional<QString>(QStringLiteral("10.0.0.2")); });
    WebConnectHelpView web(store);
    // Cast to the common base so that one loop can handle both views.
    for (QWidget* w : {static_cast<QWidget*>(&app), static_cast<QWidget*>(&web)}) {
        w->resize(1100, 800);
        w->show();
    }
    // A failed secure handshake is what makes the store offer a notice.
    store.handshakeFailed(true);
    QApplication::processEvents();
    const QString notice = store.connectNotice();
    // An empty notice would make the text comparison below meaningless.
    ASSERT_FALSE(notice.isEmpty());
    for (ConnectHelpView* v : {&app, static_cast<ConnectHelpView*>(&web)}) {
        EXPECT_TRUE(v->noticeLabel()->isVisible());
        EXPECT_EQ(v->noticeLabel()->text(), notice);
        EXPECT_EQ(v->noticeLabel()->palette().color(QPalette::WindowText), Theme::orange());
        // The notice is mapped to the content widget because its own position is relative to its
        // parent. The order from top to bottom must be the listening text, the notice, then the
        // cards.
        EXPECT_LT(v->listeningLabel()->geometry().bottom(), v->noticeLabel()->mapTo(v->widget(), QPoint()).y());
        EXPECT_LT(v->noticeLabel()->mapTo(v->widget(), QPoint()).y(), v->cards()[0]->mapTo(v->widget(), QPoint()).y());
    }
    mirelto::test::screenshot(app, "connect-help-notice");
    mirelto::test::screenshot(web, "web-connect-help-notice");

    // A secure app that gets through ends the notice.
    JSONParseResult hello = JSONValue::parseUtf8(QByteArrayLiteral(R"({"app":"Shop","platform":"ios"})"));
    // The last argument marks the connection as secure; this hello clears the notice in the store,
    // and both views hide their labels.
    store.hello(QUuid::createUuid(), *hello.value, true);
    QApplication::processEvents();
    ASSERT_TRUE(store.connectNotice().isEmpty());
    EXPECT_FALSE(app.noticeLabel()->isVisible());
    EXPECT_FALSE(web.noticeLabel()->isVisible());
}

TEST_F(ShellViewTest, WebConnectHelpShowsTheBrowserKitCardsAndTheNote)
{
    WebConnectHelpView view(store);
    view.resize(1100, 800);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Waiting for your web app"));
    EXPECT_TRUE(view.listeningLabel()->text().startsWith(QStringLiteral("MirelTo is listening on port 9797.")));
    // The web text has a slightly wider column than the app help: 480 against 460.
    EXPECT_LE(view.listeningLabel()->width(), 480);
    ASSERT_TRUE(view.noteLabel());
    EXPECT_EQ(view.noteLabel()->text(),
              QStringLiteral("A browser extension for any site is coming later. If your browser blocks the connection "
                             "from an https page, open the dev server over http."));
    EXPECT_EQ(cardTitles(view), QStringList({"npm", "React · Next.js · Vue", "Script tag"}));
    // The copied text has to match the lines on the card, without a line break at the end, which a
    // terminal would run at once when pasted.
    EXPECT_EQ(view.cards()[2]->copyButton()->copyText(),
              view.cards()[2]->lines().join(u'\n'));
    EXPECT_FALSE(view.cards()[2]->copyButton()->copyText().endsWith(u'\n'));
    mirelto::test::screenshot(view, "web-connect-help");

    // Emptied first, so the text found afterwards can come from this click alone.
    QApplication::clipboard()->clear();
    QTest::mouseClick(view.cards()[0]->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("npm i -D mirelto-browser\nimport { mirelto } from 'mirelto-browser';\n"
                             "mirelto.connect({ name: 'MyApp' });"));
}

// The link does not listen (its port is taken): neither help says it is
// listening; both show the footer's error with what to do.
TEST_F(ShellViewTest, BothHelpViewsSayWhenTheLinkCouldNotListen)
{
    ConnectHelpView app(store, [] { return std::optional<QString>(QStringLiteral("10.0.0.2")); });
    WebConnectHelpView web(store);
    const QString error = QStringLiteral("The bound address is already in use");
    for (ConnectHelpView* v : {&app, static_cast<ConnectHelpView*>(&web)}) {
        v->resize(1100, 800);
        v->show();
    }
    // Reports that the listener failed, with the reason. The views put this reason after the port
    // number in their own sentence.
    store.serverStatus(false, error);
    QApplication::processEvents();
    for (ConnectHelpView* v : {&app, static_cast<ConnectHelpView*>(&web)}) {
        EXPECT_EQ(v->titleLabel()->text(), QStringLiteral("Apps cannot connect"));
        EXPECT_EQ(v->listeningLabel()->text(),
                  QStringLiteral("MirelTo could not listen on port 9797: The bound address is already in use. If "
                                 "another program uses this port, quit it, then start MirelTo again."));
        EXPECT_FALSE(v->listeningLabel()->text().contains(QStringLiteral("is listening")));
        // Red sets this failure apart from the orange notice about secure connections.
        EXPECT_EQ(v->listeningLabel()->palette().color(QPalette::WindowText), Theme::red());
        // heightForWidth gives the height that the wrapped text needs at its current width; a
        // smaller label would cut off the advice at the end.
        EXPECT_GE(v->listeningLabel()->height(), v->listeningLabel()->heightForWidth(v->listeningLabel()->width()))
            << "shown whole";
        EXPECT_EQ(v->cards().size(), 3u) << "the setup cards stay for later";
    }
    mirelto::test::screenshot(app, "connect-help-port-taken");

    // Before the listener has answered, the help speaks of listening.
    std::unique_ptr<AppStore> startingOwned = composeStore(AppStore::defaultPort);
    // A new store that has had no serverStatus call yet, so neither success nor failure is known.
    AppStore& starting = *startingOwned;
    ConnectHelpView fresh(starting, [] { return std::nullopt; });
    // The text is already set by the constructor, as this view is never shown.
    EXPECT_TRUE(fresh.listeningLabel()->text().startsWith(QStringLiteral("MirelTo is listening on port 9797.")));
}
