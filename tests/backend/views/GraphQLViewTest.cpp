// The GraphQL page driven offscreen against graphql-js behind graphql-http.

#include "api/ApiClient.h"
#include "backend/BackendFiles.h"
#include "backend/BackendSecrets.h"
#include "backend/GQLExplorerModel.h"
#include "backend/GQLRecords.h"
#include "backend/GQLSchema.h"
#include "backend/GraphQLClient.h"
#include "backend/GraphQLPeers.h"
#include "backend/views/GQLExplorerView.h"
#include "backend/views/GraphQLView.h"
#include "network/views/BodyView.h"
#include "platform/KeychainStore.h"
#include "store/JSONValue.h"
#include "support/Screenshot.h"
#include "ui/Theme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeTextController.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/MiniTag.h"
#include "ui/views/NoticeList.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ViewFixture.h"
#include "ui/views/WrappedText.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Drives a real GraphQLView offscreen with simulated clicks and keys, then checks both the widgets
// and the GraphQLClient behind them. The client, the ApiClient and the page are separate objects:
// tests change state through the client or through a widget and expect the other side to follow.
// The client is built by SetUp, the page by open(), and the server runs just in tests that call
// startServer(). The page keeps working on the client and api it was given, so it has to go before
// they do; being declared last, it is also destroyed first.
class GraphQLViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The folder is emptied before the client is built, because a new client reads its state
        // and history files from there. Otherwise history or saved queries of an earlier test
        // would change the counts below.
        QDir(BackendFiles::folder(GQLFiles::folder)).removeRecursively();
        client = std::make_unique<GraphQLClient>();
        api = std::make_unique<ApiClient>();
    }

    void TearDown() override
    {
        // The page goes first, while the client, the api and what the base fixture set up still
        // exist.
        page.reset();
        ViewTest::TearDown();
    }

    GraphQLView& open()
    {
        // The new page is built before the assignment destroys the old one. Tests that open
        // several pages call page.reset() first, so that two pages never share the client.
        page = std::make_unique<GraphQLView>(*client, *api);
        page->resize(1200, 720);
        page->show();
        QCoreApplication::processEvents();
        return *page;
    }

    bool startServer()
    {
        // Returns a bool because a gtest ASSERT cannot stand in a function that returns a value.
        // The caller wraps the call in ASSERT_TRUE to stop its own test.
        if (!server.start()) {
            ADD_FAILURE() << server.error().toStdString();
            return false;
        }
        return true;
    }

    bool loadSchema(GraphQLView& view, const QString& path)
    {
        view.endpointField()->setText(server.url(path));
        // QLineEdit::setText does not emit textEdited, which stands for typing by the user, so the
        // signal is emitted by hand to carry the address to the client.
        view.endpointField()->textEdited(view.endpointField()->text());
        QTest::keyClick(view.endpointField(), Qt::Key_Return);
        // True means that loading has ended, not that it succeeded: a refused introspection
        // returns true as well, so callers check schema() or schemaError(). The condition is
        // tested at once, so the key press has to start the load before it returns.
        return QTest::qWaitFor([&] { return !client->loadingSchema(); }, 60000);
    }

    QModelIndex find(const QString& sectionLabel, const QString& name, const QString& inType = {})
    {
        // Works on the open page's model, so open() must come first. Without inType it compares
        // the rows directly under the section; with it, it looks one level deeper in rows of that
        // name. find("Types", "user", "Team") thus gives the field in Team, not a type called
        // user. An invalid index means not found, which the search tests rely on. An index should
        // be looked up again after the search text changes.
        GQLExplorerModel& m = *page->explorerModel();
        for (int s = 0; s < m.rowCount(); ++s) {
            const QModelIndex section = m.index(s, 0);
            if (section.data().toString() != sectionLabel)
                continue;
            for (int r = 0; r < m.rowCount(section); ++r) {
                QModelIndex row = m.index(r, 0, section);
                if (inType.isEmpty() && row.data().toString() == name)
                    return row;
                if (row.data().toString() != inType)
                    continue;
                for (int c = 0; c < m.rowCount(row); ++c)
                    if (m.index(c, 0, row).data().toString() == name)
                        return m.index(c, 0, row);
            }
        }
        return {};
    }

    void click(const QModelIndex& index)
    {
        GQLExplorerView* tree = page->explorer();
        // A row outside the viewport has no point there to click, so it is scrolled into view and
        // pending events run before its rectangle is read.
        tree->scrollTo(index);
        QCoreApplication::processEvents();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }

    GraphQLServer server;
    std::unique_ptr<GraphQLClient> client;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<GraphQLView> page;
};

} // namespace

TEST_F(GraphQLViewTest, ANewPageStartsOnTheSchemaTabWithButtonsFollowingTheFields)
{
    GraphQLView& view = open();
    EXPECT_EQ(view.leftTab(), 0);
    EXPECT_TRUE(view.search().isEmpty());
    EXPECT_FALSE(view.showHeaders());
    EXPECT_FALSE(view.showSave());
    EXPECT_TRUE(view.saveName().isEmpty());
    // The editor and the query box have to share one text view, or caret and text could differ
    // between them.
    EXPECT_EQ(view.editor()->textView(), view.queryBox()->textView());
    EXPECT_FALSE(view.environmentTag()->isVisible());

    // Empty endpoint: neither load nor send; a blank query blocks only Send.
    EXPECT_FALSE(view.loadButton()->isEnabled());
    EXPECT_FALSE(view.sendButton()->isEnabled());
    view.endpointField()->setText("http://127.0.0.1:1/graphql");
    view.endpointField()->textEdited(view.endpointField()->text());
    EXPECT_EQ(client->endpoint(), "http://127.0.0.1:1/graphql");
    // Spaces, a tab and a newline count as a blank query, so Send stays off although the text is
    // not empty.
    client->setQuery(" \n\t ");
    EXPECT_TRUE(view.loadButton()->isEnabled());
    EXPECT_FALSE(view.sendButton()->isEnabled());
    client->setQuery("{ a }");
    EXPECT_TRUE(view.sendButton()->isEnabled());
    EXPECT_EQ(view.queryBox()->text(), "{ a }");

    // Headers · N counts enabled rows with a name.
    EXPECT_EQ(view.headersButton()->text(), "Headers");
    // A counts; B is switched off and the third row has no name, so three rows give 1.
    client->setHeaders({ApiPair::make("A", "1"), ApiPair::make("B", "2", false), ApiPair::make("", "x")});
    EXPECT_EQ(view.headersButton()->text(), "Headers · 1");
    view.headersButton()->click();
    EXPECT_TRUE(view.showHeaders());
    EXPECT_EQ(view.headersPopover()->size(), QSize(520, 280));
    view.setShowHeaders(false);

    // The environment tag shows while an environment is active.
    ApiEnvironment env = ApiEnvironment::make("Staging");
    api->setEnvironments({env});
    api->setActiveEnvironment(env.id);
    EXPECT_TRUE(view.environmentTag()->isVisible());

    // Return with an empty endpoint still asks the model, which says why.
    view.endpointField()->setText("");
    view.endpointField()->textEdited("");
    // The refusal comes without a request, so the error can be read right after the key press. The
    // message ends with the rejected address, here empty, which leaves the trailing space.
    QTest::keyClick(view.endpointField(), Qt::Key_Return);
    EXPECT_EQ(client->schemaError(), "Invalid URL: ");
    EXPECT_EQ(view.schemaMessage()->text(), "Invalid URL: ");
    EXPECT_TRUE(client->history().empty()) << "Return never sends";
}

TEST_F(GraphQLViewTest, ReturnLoadsTheSchemaAndFieldsInsertAtTheCaret)
{
    ASSERT_TRUE(startServer());
    GraphQLView& view = open();
    client->setQuery("query {\n  \n}");
    ASSERT_TRUE(loadSchema(view, "/graphql"));
    ASSERT_TRUE(client->schema()) << client->schemaError().toStdString();
    // The schema pane shows one of several containers, and the explorer's parent is the one that
    // holds the list.
    EXPECT_EQ(view.schemaShown(), view.explorer()->parentWidget());
    EXPECT_TRUE(client->history().empty()) << "Return never sends";

    // The caret in the middle of the query: the root field's insertion lands there.
    QTextCursor caret = view.queryBox()->textView()->textCursor();
    // "query {" takes positions 0 to 6, the newline 7 and the two spaces 8 and 9, so 10 is the end
    // of the indented empty line.
    caret.setPosition(10);
    view.queryBox()->textView()->setTextCursor(caret);
    const QModelIndex user = find("Query", "user");
    ASSERT_TRUE(user.isValid());
    click(user);
    // A root field brings its argument list and a selection of subfields, while the text on both
    // sides of the caret stays as it was.
    EXPECT_EQ(client->query(), "query {\n  user(id: ) { id name email }\n}");

    // The same name inside a type row inserts the name only.
    client->setQuery("{ }");
    // The cursor is fetched again after setQuery has replaced the text. Position 2 lies between
    // the space and the closing brace.
    caret = view.queryBox()->textView()->textCursor();
    caret.setPosition(2);
    view.queryBox()->textView()->setTextCursor(caret);
    view.explorer()->expand(find("Types", "Team"));
    const QModelIndex inType = find("Types", "user", "Team");
    ASSERT_TRUE(inType.isValid());
    click(inType);
    EXPECT_EQ(client->query(), "{ user}");

    // Search: roots without a match go, a type that matches by a field stays.
    view.setSearch("email");
    // The root field user goes although its inserted text would contain email: a root is matched
    // by itself, not by what it selects.
    EXPECT_FALSE(find("Query", "user").isValid());
    EXPECT_TRUE(find("Types", "User").isValid());
    EXPECT_FALSE(find("Types", "Team").isValid());
    view.setSearch("no such thing");
    EXPECT_EQ(view.explorerModel()->rowCount(), 0);
    EXPECT_TRUE(view.searchField()->isVisible()) << "the search stays while the list is empty";
}

TEST_F(GraphQLViewTest, ResponsesErrorsAndCancelShowInTheResponsePane)
{
    ASSERT_TRUE(startServer());
    GraphQLView& view = open();
    EXPECT_EQ(view.responseShown(), view.responseEmpty());
    client->setQuery("{ users { id } }");

    // This endpoint answers with HTTP 200 and GraphQL errors in the body, so the status and the
    // errors tag have to show together.
    client->setEndpoint(server.url("/errors"));
    view.sendButton()->click();
    // Sending has to begin within the click, or this wait would end before the request started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->sending(); }, 30000));
    EXPECT_EQ(view.responseShown(), view.bodyView());
    EXPECT_EQ(view.responseStatus()->text(), "200");
    EXPECT_TRUE(view.errorsTag()->isVisible());
    EXPECT_TRUE(view.responseMeta()->text().contains(" ms · "));
    // The body view prepares its document separately, so the end of the request is not enough to
    // read the text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.bodyView()->ready(); }, 30000));
    EXPECT_TRUE(view.bodyView()->document()->displayText().contains("boom"));

    // A stalled request: Send turns into Cancel, Ctrl+Return cancels.
    client->setEndpoint(server.url("/stall"));
    view.sendButton()->click();
    EXPECT_EQ(view.sendButton()->text(), "Cancel");
    EXPECT_TRUE(view.sendButton()->isEnabled());
    // The key goes to the query's text view, where the shortcut must work while the user is
    // typing.
    QTest::keyClick(view.queryBox()->textView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(client->sending());
    EXPECT_EQ(view.sendButton()->text(), "Send");
    // Sending ends at once on cancel, but the history entry follows later, hence the wait. The two
    // entries are the errors request and the cancelled one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->history().size() == 2; }, 30000));
    EXPECT_EQ(view.responseShown(), view.responseError()->parentWidget());
    EXPECT_EQ(view.responseError()->text(), HttpEngine::errorText(HttpError::cancelled));
    EXPECT_FALSE(view.responseStatus()->isVisible()) << "an error shows no status";
    EXPECT_FALSE(view.errorsTag()->isVisible());

    // The history shows ERR for the cancelled request, newest first.
    view.setLeftTab(2);
    ASSERT_EQ(view.historyList()->count(), 2);
    // Item 0 is the latest request, and the first label found in its row widget carries the
    // status.
    const QLabel* status = view.historyList()->itemWidget(view.historyList()->item(0))->findChild<QLabel*>();
    EXPECT_EQ(status->text(), "ERR");
    view.clearHistoryButton()->click();
    EXPECT_TRUE(client->history().empty());
    // The file is read straight after the click with no events run in between, so a delayed write
    // would fail here.
    QFile file(BackendFiles::path(GQLFiles::folder, GQLFiles::history));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(JSONValue::parseUtf8(file.readAll()).value->size(), 0) << "history.json is rewritten at once";
}

TEST_F(GraphQLViewTest, DisabledIntrospectionShowsItsErrorOnlyWithoutASchema)
{
    ASSERT_TRUE(startServer());
    GraphQLView& view = open();
    // The load ends with an error, yet loadSchema returns true because it waits just for the end.
    ASSERT_TRUE(loadSchema(view, "/closed"));
    EXPECT_FALSE(client->schema());
    EXPECT_EQ(view.schemaShown(), view.schemaMessage()->parentWidget());
    EXPECT_TRUE(view.schemaMessage()->text().contains("introspection")) << view.schemaMessage()->text().toStdString();
    screenshot(view, "graphql-introspection-error");

    // The same page now gets a schema and then fails again. The client keeps both the old schema
    // and the new error, and the view gives the schema precedence.
    ASSERT_TRUE(loadSchema(view, "/graphql"));
    ASSERT_TRUE(loadSchema(view, "/closed"));
    EXPECT_TRUE(client->schema());
    EXPECT_FALSE(client->schemaError().isEmpty());
    EXPECT_EQ(view.schemaShown(), view.explorer()->parentWidget()) << "the old schema stays, its error hidden";
}

TEST_F(GraphQLViewTest, TheSaveSheetSuggestsANameAndShowsTheSavedList)
{
    GraphQLView& view = open();
    // With no operation name set, the suggestion is taken from the query text, here GetUser.
    client->setQuery("query GetUser {\n  user(id: 1) { id }\n}");
    view.starButton()->click();
    EXPECT_TRUE(view.showSave());
    EXPECT_EQ(view.saveName(), "GetUser");
    EXPECT_EQ(view.saveField()->text(), "GetUser");
    // A blank name does not stop the save: Return closes the sheet and the entry is stored as
    // "Query".
    view.saveField()->setText("  ");
    view.saveField()->textEdited("  ");
    QTest::keyClick(view.saveField(), Qt::Key_Return);
    EXPECT_FALSE(view.showSave());
    ASSERT_EQ(client->saved().size(), 1u);
    EXPECT_EQ(client->saved()[0].name, "Query");
    EXPECT_EQ(view.leftTab(), 1);
    EXPECT_EQ(view.tabs()->selection(), 1);
    ASSERT_EQ(view.savedList()->count(), 1);
    const QList<QLabel*> labels = view.savedList()->itemWidget(view.savedList()->item(0))->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    // The second label is a one-line preview in which a newline becomes one space and existing
    // spaces stay. The newline and the two-space indent therefore give three spaces after the
    // brace.
    EXPECT_EQ(labels[1]->text(), "query GetUser {   user(id: 1) { id } }");

    // Clicking the row opens it.
    client->setQuery("{ other }");
    QListWidget* list = view.savedList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(client->query(), "query GetUser {\n  user(id: 1) { id }\n}");

    // The query still declares GetUser, so this shows that an operation name set on the client
    // wins over the one in the text.
    client->setOperationName("Named");
    view.starButton()->click();
    EXPECT_EQ(view.saveName(), "Named");
    // Dismissing the sheet has to clear the view's flag too, or the view would still count it as
    // open.
    view.saveSheet()->reject();
    EXPECT_FALSE(view.showSave());
}

TEST_F(GraphQLViewTest, RendersInDarkAndLight)
{
    ASSERT_TRUE(startServer());
    for (const char* theme : {"midnight", "daylight"}) {
        SCOPED_TRACE(theme);
        // The theme is set before open(), so the page is built in it from the start.
        settings->setTheme(QString::fromLatin1(theme));
        GraphQLView& view = open();
        // The client outlives the page in this loop, so the second round begins with the schema
        // and history of the first. What the picture depends on is therefore set again.
        client->setQuery("query GetUser {\n  user(id: 1) { id name }\n}");
        ASSERT_TRUE(loadSchema(view, "/graphql"));
        view.setSearch("e");
        client->setEndpoint(server.url("/graphql"));
        view.sendButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client->sending(); }, 30000));
        const QImage image = renderOver(view, Theme::solidSurface());
        EXPECT_FALSE(image.isNull());
        screenshot(view, QStringLiteral("graphql-page-%1").arg(QLatin1String(theme)));
        view.starButton()->click();
        QCoreApplication::processEvents();
        screenshot(*view.saveSheet(), QStringLiteral("graphql-save-sheet-%1").arg(QLatin1String(theme)));
        // The sheet is closed before the next request, so the error picture shows the page alone.
        view.saveSheet()->reject();
        client->setEndpoint(server.url("/cut"));
        view.sendButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client->sending(); }, 30000));
        screenshot(view, QStringLiteral("graphql-error-%1").arg(QLatin1String(theme)));
        // Ends this round's page before the theme changes and the next open() builds another on
        // the same client.
        page.reset();
    }
}

// Two files set aside and a missing keyring at one start: the three notices
// stand whole under the toolbar, the set-aside paths included, at the page's
// widths in both themes; the keyring's own error only under Details.
TEST_F(GraphQLViewTest, EveryNoticeShowsWholeUnderTheToolbar)
{
    // The client reads its files when it is built, so the one from SetUp goes first and the broken
    // files are in place before its successor starts.
    client.reset();
    for (const QString& file : {GQLFiles::state, GQLFiles::history}) {
        QFile bad(BackendFiles::path(GQLFiles::folder, file));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // The JSON stops after a key, so it cannot be parsed. The QFile closes at the end of the
        // round, which puts the bytes on disk before the client reads them.
        bad.write("{\"endpoint\": ");
    }
    const QString error = QStringLiteral("Failed to execute child process \u201cdbus-launch\u201d (No such file or directory)");
    auto keyring = std::make_shared<MemoryKeychain>();
    keyring->setFailure(error);
    // The backend is shared by the whole process, so the failing one is installed before
    // BackendSecrets is built and replaced at the end of the test.
    KeychainStore::setBackend(keyring);
    BackendSecrets secrets;
    client = std::make_unique<GraphQLClient>(nullptr, &secrets);
    // The secrets load in the background, and the keyring notice is the last of the three: state
    // file, history file, keyring.
    ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.isLoaded(); }, 20000));
    ASSERT_EQ(client->notices().size(), 3u) << client->fileNotice().toStdString();
    EXPECT_TRUE(client->notices()[0].text.contains(QStringLiteral("state.json.unreadable-")))
        << client->notices()[0].text.toStdString();
    EXPECT_TRUE(client->notices()[1].text.contains(QStringLiteral("history.json.unreadable-")));
    EXPECT_EQ(client->notices()[2].detail, error);
    EXPECT_FALSE(client->notices()[2].text.contains(error)) << "the system's error is a detail";

    for (const QSize size : {QSize(725, 480), QSize(1030, 840)}) {
        for (const char* theme : {"midnight", "daylight"}) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(size.width()));
            settings->setTheme(QString::fromLatin1(theme));
            GraphQLView& view = open();
            view.resize(size);
            QCoreApplication::processEvents();
            NoticeList* list = view.noticeList();
            ASSERT_FALSE(list->isHidden());
            for (int i = 0; i < 3; ++i) {
                WrappedText* text = list->textView(i);
                ASSERT_TRUE(text);
                // A copy, since remove() changes the string in place. The exact comparison
                // therefore comes before the one without spaces.
                QString whole = text->text();
                EXPECT_EQ(whole, client->notices()[size_t(i)].text);
                // Wrapping may drop the space at a line break, so spaces are left out on both
                // sides. A cut or elided line would still differ.
                EXPECT_EQ(text->shownLines().join(QString()).remove(u' '), whole.remove(u' ')) << "every character is shown";
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every line has its room";
                EXPECT_LE(text->geometry().right(), list->width());
            }
            EXPECT_EQ(list->detailsButton(0), nullptr) << "a file notice has no system error";
            QAbstractButton* details = list->detailsButton(2);
            ASSERT_TRUE(details);
            // The system's error stays hidden until its Details button is clicked.
            EXPECT_TRUE(list->detailLabel(2)->isHidden());
            details->click();
            EXPECT_EQ(list->detailLabel(2)->text(), error);
            QCoreApplication::processEvents();
            screenshot(view, QStringLiteral("graphql-notices-%1-%2").arg(size.width()).arg(QLatin1String(theme)));
            page.reset();
        }
    }
    // A click on a notice puts them all away.
    GraphQLView& view = open();
    QTest::mouseClick(view.noticeList()->textView(0), Qt::LeftButton);
    // The notices are cleared in the client, not merely hidden, so a page opened later would not
    // bring them back.
    EXPECT_TRUE(client->notices().empty());
    EXPECT_TRUE(view.noticeList()->isHidden());
    // The client was given a pointer to the local secrets, while page and client are fixture
    // members that would outlive it. Both are ended here, page first, before secrets goes out of
    // scope.
    page.reset();
    client.reset();
    // Later tests in this process get a working in-memory keychain again.
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
}
