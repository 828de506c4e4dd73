// The pairs, body and auth editors of the API client, offscreen, over a real
// store: typing goes through ApiClient::update and comes back.

#include "api/ApiBinding.h"
#include "api/ApiClient.h"
#include "api/views/ApiAuthEditor.h"
#include "api/views/ApiBodyEditor.h"
#include "api/views/ApiPairsEditor.h"
#include "api/views/ApiTextWell.h"
#include "platform/FilePanels.h"
#include "support/AnsweringPanels.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/LongTextView.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ViewFixture.h"

#include "api/ApiStoreSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace mirelto;
using namespace mirelto::test;

namespace {

using Panels = AnsweringPanels;

// The fixture gives a test one client with one request, and `id` names that request. An editor is
// built over `binding()`, the test then types into it or calls `store()`, and `stored()` reads the
// result back. Both directions therefore run through the same client: a keystroke has to reach the
// store, and a store change has to reach the widgets.
class ApiEditorsTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The call fills in `id`, which is empty until then, so nothing may use `stored()` or
        // `binding()` before this line.
        client = clientWithARequest(id);
        FilePanels::setShared(panels);
    }
    void TearDown() override
    {
        // The panels are set through a static function, so they would stay installed for later
        // tests if they were not taken out here.
        FilePanels::setShared(nullptr);
        ViewTest::TearDown();
    }

    // Returns a copy read at the moment of the call. It dereferences the lookup without a check,
    // so `id` must still name a request in the client.
    ApiRequest stored() const { return *client->request(id); }
    // Changes one request by reading it whole, editing the copy and writing it back. The copy is
    // taken at call time, so what an editor has already written is kept and not overwritten by
    // older values.
    void store(const std::function<void(ApiRequest&)>& change)
    {
        ApiRequest r = stored();
        change(r);
        client->update(r);
    }
    ApiBinding<ApiRequest> binding() { return requestBinding(*client, id); }

    std::unique_ptr<ApiClient> client;
    QString id;
    // The test keeps its own pointer to the panels it installs, so it can set the next answer in
    // `chosen` and read the `opens` count while the editor uses the same object.
    std::shared_ptr<Panels> panels = std::make_shared<Panels>();
};

// Turns pairs into short strings for comparison: "@" in front marks a file, "=" an enabled pair
// and "~" a disabled one. An enabled file pair reads "@upload=/tmp/x", a disabled X-Off with value
// 1 reads "X-Off~1". Ids are left out, so a test that cares about them checks them separately.
QStringList shown(const std::vector<ApiPair>& pairs)
{
    QStringList out;
    for (const ApiPair& p : pairs)
        out << (p.file ? "@" : "") + p.key + (p.enabled ? "=" : "~") + p.value;
    return out;
}

// Chooses the entry with this value as the user does.
void pick(QComboBox* picker, int value)
{
    // Looks the entry up by its data, not its position, so the order of the picker's entries can
    // change. A value that is not there gives -1, which clears the selection.
    const int index = picker->findData(value);
    picker->setCurrentIndex(index);
    // Setting the index from code does not emit `activated`, which Qt keeps for choices made by
    // the user, so it is sent by hand.
    Q_EMIT picker->activated(index);
}

// The text arrives as one key press after another, so the editor and the store go through a full
// update for each character, as they do under real typing.
void typeInto(QWidget* w, const QString& text)
{
    w->setFocus();
    QTest::keyClicks(w, text);
}

} // namespace

TEST_F(ApiEditorsTest, TypingIntoTheGhostRowKeepsTheFieldAndAddsARowBelow)
{
    ApiPairsEditor editor(binding().field(&ApiRequest::headers), "Header", "Value", false);
    editor.resize(640, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // The id is taken before typing because the ghost turns into a real row under the same id,
    // while a new ghost with another id appears below it.
    const QString ghost = editor.ghost().id;
    ASSERT_EQ(editor.rowIds(), QStringList({ghost}));
    const ApiPairsEditor::Row* row = editor.row(ghost);
    EXPECT_FALSE(row->enabled->isVisibleTo(&editor)) << "the ghost has no checkbox";
    EXPECT_FALSE(row->remove->isVisibleTo(&editor)) << "nor a delete button";
    EXPECT_EQ(row->key->placeholderText(), "Header");
    EXPECT_EQ(row->value->placeholderText(), "Value");

    QLineEdit* key = editor.keyField(ghost);
    typeInto(key, "a");
    EXPECT_EQ(QApplication::focusWidget(), key);
    EXPECT_EQ(key->cursorPosition(), 1);
    EXPECT_EQ(shown(stored().headers), QStringList({"a="}));
    // Rows are looked up by id, so keeping the ghost's id lets the same field go on serving the
    // pair, with its focus and cursor intact.
    EXPECT_EQ(stored().headers[0].id, ghost) << "the pair keeps the ghost's id";
    ASSERT_EQ(editor.rowIds().size(), 2);
    EXPECT_EQ(editor.rowIds()[0], ghost);
    EXPECT_NE(editor.ghost().id, ghost);
    EXPECT_TRUE(editor.row(ghost)->enabled->isVisibleTo(&editor));

    QTest::keyClicks(key, "ccept");
    QTest::keyClick(key, Qt::Key_Backspace);
    QTest::keyClicks(key, "t");
    EXPECT_EQ(QApplication::focusWidget(), key);
    EXPECT_EQ(shown(stored().headers), QStringList({"accept="}));
    // The keys typed so far give "accept", then "accep" after Backspace, then "accept" again, so
    // one undo takes off the last "t". QLineEdit clears its history on `setText`, so writing the
    // stored value back into the field being typed in would break this.
    key->undo();
    EXPECT_EQ(key->text(), "accep") << "the field's undo history survives the store";

    // A single space in the new ghost's value counts as content.
    typeInto(editor.valueField(editor.ghost().id), " ");
    EXPECT_EQ(stored().headers.size(), 2u);
    EXPECT_EQ(stored().headers[1].value, " ");
    // Two stored pairs and the new ghost below them make three rows.
    EXPECT_EQ(editor.rowIds().size(), 3);

    // Disabled rows are drawn at half opacity; the delete button removes.
    const QString first = stored().headers[0].id;
    editor.row(first)->enabled->click();
    EXPECT_FALSE(stored().headers[0].enabled);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(editor.row(first)->widget->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
    editor.row(first)->enabled->click();
    // An enabled row has no effect object at all, not one with opacity 1, so the test looks for
    // null.
    EXPECT_EQ(editor.row(first)->widget->graphicsEffect(), nullptr);
    editor.row(first)->remove->click();
    // The pair left over is the one whose value is a single space. It moves up to index 0, which
    // is the pair that the store change below renames.
    EXPECT_EQ(stored().headers.size(), 1u);
    EXPECT_FALSE(editor.rowIds().contains(first));

    // A change from elsewhere shows in place.
    store([](ApiRequest& r) { r.headers[0].key = "X-From-Store"; });
    EXPECT_EQ(editor.keyField(stored().headers[0].id)->text(), "X-From-Store");
}

TEST_F(ApiEditorsTest, BulkModeAndFileRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.png");
    // The third pair is empty on purpose. It gets no line in the bulk text, yet it has to be there
    // still after switching to bulk and back without an edit.
    store([&](ApiRequest& r) {
        r.bodyKind = ApiBodyKind::multipart;
        r.form = {ApiPair::make("upload", path, true, true), ApiPair::make("a", "1"), ApiPair::make()};
    });
    const std::vector<ApiPair> before = stored().form;
    ApiPairsEditor editor(binding().field(&ApiRequest::form), "Field", "Value", true);
    editor.resize(640, 300);
    editor.show();
    const ApiPairsEditor::Row* file = editor.row(before[0].id);
    ASSERT_TRUE(file && file->fileName);
    EXPECT_EQ(file->fileName->text(), "photo.png");
    EXPECT_EQ(file->fileName->toolTip(), path);
    EXPECT_FALSE(file->value->isVisibleTo(&editor));
    EXPECT_EQ(file->kind->toolTip(), "File");

    // Switching to bulk and back without an edit changes nothing.
    editor.modeButton()->click();
    ASSERT_TRUE(editor.bulk());
    EXPECT_EQ(editor.modeButton()->text(), "Table");
    // One "key: value" line stands for one pair. The file pair shows its full path here, while its
    // table row shows just the file name, and the empty pair has no line.
    EXPECT_EQ(editor.bulkEditor()->text(), "upload: " + path + "\na: 1");
    editor.modeButton()->click();
    EXPECT_EQ(stored().form, before);

    // An edit of another line keeps the file row a file row.
    editor.setBulk(true);
    CodeTextView* text = editor.bulkEditor()->textView();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    // The cursor sits after the final "1", so the last line becomes "a: 12" and the form is
    // written from the text. The untouched first line keeps its file flag and id, and the empty
    // pair, which has no line, is dropped. That leaves two pairs.
    QTest::keyClicks(text, "2");
    EXPECT_EQ(shown(stored().form), QStringList({"@upload=" + path, "a=12"}));
    EXPECT_EQ(stored().form[0].id, before[0].id);
    editor.setBulk(false);
    EXPECT_TRUE(editor.row(before[0].id)->fileName->isVisibleTo(&editor));

    // The ghost's switch appends an empty file row; Choose… sets its path.
    const QString ghost = editor.ghost().id;
    editor.row(ghost)->kind->click();
    // Two pairs were left after the bulk edit, so the former ghost becomes the third and sits at
    // index 2.
    ASSERT_EQ(stored().form.size(), 3u);
    EXPECT_TRUE(stored().form[2].file);
    EXPECT_EQ(editor.row(ghost)->fileName->text(), "No file");
    // `chosen` has not been set yet, so the panel comes back without a file and the stored value
    // must stay empty. The click still counts as an open, which is why `opens` is 2 after the next
    // one.
    editor.row(ghost)->choose->click(); // cancelled
    EXPECT_EQ(stored().form[2].value, "");
    panels->chosen = {dir.filePath("b.bin")};
    editor.row(ghost)->choose->click();
    EXPECT_EQ(panels->opens, 2);
    EXPECT_EQ(stored().form[2].value, dir.filePath("b.bin"));
    EXPECT_EQ(editor.row(ghost)->fileName->text(), "b.bin");

    // Without file rows there is no switch.
    ApiPairsEditor plain(binding().field(&ApiRequest::headers), "Header", "Value", false);
    EXPECT_EQ(plain.row(plain.ghost().id)->kind, nullptr);
}

TEST_F(ApiEditorsTest, BodyEditorKindsAndBeautify)
{
    ApiBodyEditor editor(binding());
    editor.resize(640, 360);
    editor.show();
    EXPECT_EQ(editor.kindPicker()->currentText(), "None");
    EXPECT_TRUE(editor.noBodyNote()->isVisible());
    EXPECT_FALSE(editor.beautifyButton()->isVisible());

    // The picker's entries carry the kind as an int in their data, which is what `pick` searches
    // for.
    auto choose = [&](ApiBodyKind kind) { pick(editor.kindPicker(), int(kind)); };
    choose(ApiBodyKind::json);
    EXPECT_TRUE(editor.beautifyButton()->isVisible());
    // The comma before the closing brace makes this invalid JSON. The store must hold it exactly
    // as typed, since typing neither corrects nor rejects it.
    typeInto(editor.textEditor()->textView(), R"({"b":1,"a":2,})");
    EXPECT_EQ(stored().body, R"({"b":1,"a":2,})");
    editor.beautifyButton()->click();
    EXPECT_EQ(editor.errorLabel()->text(), "Not valid JSON");
    EXPECT_TRUE(editor.errorLabel()->isVisible());
    QTest::keyClick(editor.textEditor()->textView(), Qt::Key_Home);
    EXPECT_TRUE(editor.errorLabel()->isVisible()) << "the line stays through edits";
    // The error belongs to the JSON kind: another kind hides it without clearing it, and it shows
    // again when JSON is chosen.
    choose(ApiBodyKind::text);
    EXPECT_FALSE(editor.errorLabel()->isVisible());
    choose(ApiBodyKind::json);
    EXPECT_TRUE(editor.errorLabel()->isVisible()) << "and comes back with the kind";

    store([](ApiRequest& r) { r.body = R"({"b":1,"a":2})"; });
    EXPECT_EQ(editor.textEditor()->text(), R"({"b":1,"a":2})");
    editor.beautifyButton()->click();
    // Beautifying puts the keys in alphabetical order, so "a" comes before "b" although it was
    // written second. It indents by two spaces and puts a space on both sides of the colon.
    EXPECT_EQ(stored().body, "{\n  \"a\" : 2,\n  \"b\" : 1\n}");
    EXPECT_FALSE(editor.errorLabel()->isVisible());

    // A kind change changes only the kind.
    store([](ApiRequest& r) { r.form = {ApiPair::make("f", "/tmp/x", true, true)}; });
    // Going through multipart to form passes two kinds that share the same `form` pairs. Neither
    // step may rewrite the pairs or the JSON body, so going back to JSON finds its text again.
    choose(ApiBodyKind::multipart);
    choose(ApiBodyKind::form);
    EXPECT_EQ(stored().bodyKind, ApiBodyKind::form);
    EXPECT_EQ(stored().body, "{\n  \"a\" : 2,\n  \"b\" : 1\n}");
    ASSERT_EQ(stored().form.size(), 1u);
    EXPECT_TRUE(stored().form[0].file) << "file rows keep their flag under form";
    EXPECT_TRUE(editor.formEditor()->isVisible());
    choose(ApiBodyKind::json);
    EXPECT_EQ(editor.textEditor()->text(), stored().body);
}

TEST_F(ApiEditorsTest, ALongBodyIsEditedInTheLongTextViewAndBeautified)
{
    // One line of JSON far past what the text view lays out quickly.
    QString big = QStringLiteral("{\"items\":[");
    // The length is tested before an item is added, so the loop ends at or just past the
    // `longText` limit, and the body is long whatever that limit is.
    while (big.size() < LongTextView::longText)
        big += QStringLiteral("{\"id\":1,\"ok\":true},");
    // The last item added by the loop ends in a comma, so an empty object has to follow before the
    // list is closed. Without it the text would not be valid JSON and could not be beautified.
    big += QStringLiteral("{}]}");
    store([&](ApiRequest& r) {
        r.bodyKind = ApiBodyKind::json;
        r.body = big;
    });
    ApiBodyEditor editor(binding());
    editor.resize(640, 360);
    editor.show();
    editor.activateWindow();
    // A widget has keyboard focus only inside the active window, and the `hasFocus` check at the
    // end depends on that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    LongTextView* longView = editor.textEditor()->longTextView();
    ASSERT_NE(longView, nullptr);
    EXPECT_FALSE(editor.textEditor()->textView()->isVisible());
    EXPECT_TRUE(editor.textEditor()->textView()->text().isEmpty()) << "the hidden view holds no copy";
    longView->setFocus();
    // Position 1 lies between the opening brace and the first quote, so the typed space gives "{ "
    // followed by everything after the brace.
    longView->setPosition(1);
    QTest::keyClicks(longView, QStringLiteral(" "));
    EXPECT_EQ(stored().body, "{ " + big.mid(1));
    EXPECT_EQ(editor.textEditor()->text(), stored().body);
    screenshot(editor, "api-body-long");

    editor.beautifyButton()->click();
    EXPECT_TRUE(stored().body.startsWith("{\n  \"items\" : [\n    {\n      \"id\" : 1,"));
    // Beautifying adds line breaks and indentation, so the text stays past the limit and the same
    // view must be kept, not replaced.
    ASSERT_EQ(editor.textEditor()->longTextView(), longView);
    EXPECT_EQ(longView->text(), stored().body);
    EXPECT_FALSE(editor.errorLabel()->isVisible());

    // A short body goes back to the text view, focus and all.
    store([](ApiRequest& r) { r.body = QStringLiteral("{}"); });
    EXPECT_EQ(editor.textEditor()->longTextView(), nullptr);
    EXPECT_TRUE(editor.textEditor()->textView()->isVisible());
    EXPECT_TRUE(editor.textEditor()->textView()->hasFocus());
    EXPECT_EQ(editor.textEditor()->text(), "{}");
    // `longView` is still used after the editor has stopped reporting it, so the editor must keep
    // the widget alive and just empty it.
    EXPECT_TRUE(longView->text().isEmpty());
}

TEST_F(ApiEditorsTest, AuthEditorKeepsEveryKindsFields)
{
    ApiAuthEditor editor(binding().field(&ApiRequest::auth));
    editor.resize(640, 300);
    editor.show();
    EXPECT_EQ(editor.kindPicker()->currentText(), "No auth");
    EXPECT_TRUE(editor.note()->isVisible());
    EXPECT_FALSE(editor.tokenField()->isVisible());

    auto choose = [&](ApiAuthKind kind) { pick(editor.kindPicker(), int(kind)); };
    choose(ApiAuthKind::basic);
    typeInto(editor.usernameField(), "jane");
    typeInto(editor.passwordField(), "s3cret");
    EXPECT_EQ(editor.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor.usernameField()->echoMode(), QLineEdit::Normal);
    choose(ApiAuthKind::bearer);
    // The braces are stored as plain text. The editor does not put a variable's value in their
    // place.
    typeInto(editor.tokenField(), "{{token}}");
    EXPECT_EQ(editor.tokenField()->echoMode(), QLineEdit::Normal);
    choose(ApiAuthKind::basic);
    EXPECT_EQ(editor.usernameField()->text(), "jane");
    EXPECT_EQ(editor.passwordField()->text(), "s3cret");
    EXPECT_EQ(stored().auth.token, "{{token}}");
    EXPECT_EQ(stored().auth.kind, ApiAuthKind::basic);

    choose(ApiAuthKind::apiKey);
    // The name is filled in although nothing was typed. The placeholder reads the same, so the
    // text is checked separately to show that it is a real value.
    EXPECT_EQ(editor.keyNameField()->text(), "X-API-Key");
    EXPECT_EQ(editor.keyNameField()->placeholderText(), "X-API-Key");
    EXPECT_EQ(editor.keyValueField()->echoMode(), QLineEdit::Normal);
    // The selection carries a bool, the same one as `inQuery`: false at first, and true once the
    // second button is clicked.
    EXPECT_EQ(editor.addTo()->selection(), QVariant(false));
    editor.addTo()->button(1)->click();
    EXPECT_TRUE(stored().auth.inQuery);
    for (ApiAuthKind k : {ApiAuthKind::none, ApiAuthKind::bearer, ApiAuthKind::basic, ApiAuthKind::apiKey}) {
        choose(k);
        EXPECT_TRUE(editor.footer()->isVisible());
        EXPECT_EQ(editor.footer()->text(), "Variables like {{token}} work in every field.");
    }
}

TEST_F(ApiEditorsTest, RendersShowTheWellsAndFadedRows)
{
    store([](ApiRequest& r) {
        r.headers = {ApiPair::make("Accept", "application/json"), ApiPair::make("X-Off", "1", false)};
        r.bodyKind = ApiBodyKind::multipart;
        r.form = {ApiPair::make("upload", "/tmp/photo.png", true, true), ApiPair::make("t", "v")};
        r.auth.kind = ApiAuthKind::basic;
        r.auth.username = "jane";
        r.auth.password = "pw";
    });
    for (const char* theme : {"midnight", "daylight"}) {
        SCOPED_TRACE(theme);
        settings->setTheme(QString::fromLatin1(theme));
        const bool dark = QStringLiteral("midnight") == QLatin1String(theme);
        const QColor background = dark ? QColor(30, 30, 34) : QColor(236, 236, 240);
        ApiPairsEditor pairs(binding().field(&ApiRequest::headers), "Header", "Value", false);
        pairs.resize(620, 140);
        pairs.show();
        QCoreApplication::processEvents();
        const QImage image = renderOver(pairs, background);
        // Inside the first key well, away from its text and edges.
        const ApiPairsEditor::Row* first = pairs.row(stored().headers[0].id);
        // The point is 6 pixels from the right edge and 4 from the top of the key field, beyond
        // the end of a short key such as "Accept". It is mapped into the editor because the image
        // covers the whole editor.
        const QPoint inWell = first->key->mapTo(&pairs, QPoint(first->key->width() - 6, 4));
        const QColor well = image.pixelColor(inWell);
        // On the dark theme a red of 30 under black at 0.25 comes to about 22. On the light theme
        // 236 under white at 0.55 comes to about 246. The tolerance of 3 leaves room for rounding.
        const QColor expected = over(background, dark ? Qt::black : Qt::white, dark ? 0.25 : 0.55);
        EXPECT_NEAR(well.red(), expected.red(), 3);
        EXPECT_NEAR(well.green(), expected.green(), 3);
        // The disabled row's well is half as far from the background.
        const ApiPairsEditor::Row* off = pairs.row(stored().headers[1].id);
        const QColor faded = image.pixelColor(off->key->mapTo(&pairs, QPoint(off->key->width() - 6, 4)));
        // On the light theme the disabled well lies halfway between 236 and 246, at about 241.
        // That is more than the tolerance away from both the plain background and an enabled well.
        EXPECT_NEAR(faded.red(), over(background, expected, 0.5).red(), 3);
        screenshot(pairs, QStringLiteral("api-pairs-%1").arg(theme));
        ApiBodyEditor body(binding());
        body.resize(620, 200);
        screenshot(body, QStringLiteral("api-body-%1").arg(theme));
        ApiAuthEditor auth(binding().field(&ApiRequest::auth));
        auth.resize(620, 220);
        screenshot(auth, QStringLiteral("api-auth-%1").arg(theme));
    }
}

TEST_F(ApiEditorsTest, AFileRowKeptThroughABulkEditSendsTheFilesBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("payload.bin");
    // The length of 19 is given because the first byte is zero, and a QByteArray made from the
    // bare literal would end there. The other bytes test the transfer: 0xff is not valid UTF-8,
    // and a line break followed by two dashes looks like the start of a multipart boundary.
    const QByteArray bytes = QByteArray("\x00\x01 file bytes \xff\r\n--", 19) + QByteArray(3000, 'z');
    writeFile(path, bytes);
    store([&](ApiRequest& r) {
        r.method = "POST";
        r.bodyKind = ApiBodyKind::multipart;
        r.form = {ApiPair::make("upload", path, true, true), ApiPair::make("note", "one")};
    });
    ApiPairsEditor editor(binding().field(&ApiRequest::form), "Field", "Value", true);
    editor.show();
    editor.setBulk(true);
    CodeTextView* text = editor.bulkEditor()->textView();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, "s");
    ASSERT_EQ(shown(stored().form), QStringList({"@upload=" + path, "note=ones"}));

    QProcess echo;
    echo.start(findProgram("python3", {"/usr/bin/python3"}), {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/api/echo_peer.py")});
    ASSERT_TRUE(echo.waitForStarted());
    // The server prints its port as its first line, so a full line means that the port can be
    // read. Text that is not a number gives 0, which the check below catches.
    ASSERT_TRUE(QTest::qWaitFor([&] { return echo.canReadLine(); }, 20000)) << echo.readAllStandardError().constData();
    const int port = echo.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    store([&](ApiRequest& r) { r.url = QStringLiteral("http://127.0.0.1:%1/upload").arg(port); });

    std::optional<ApiResponse> response;
    client->send(id, [&](const ApiResponse& r) { response = r; });
    const bool answered = QTest::qWaitFor([&] { return response.has_value(); }, 20000);
    // The server is stopped before the assertion, because a failed assertion leaves the test at
    // once.
    echo.kill();
    echo.waitForFinished();
    ASSERT_TRUE(answered);
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(response->data.contains(bytes)) << "the file's bytes reached the server";
    EXPECT_TRUE(response->data.contains("ones"));
}

TEST_F(ApiEditorsTest, APasted50000LineBulkTextBuildsNoHiddenTable)
{
    store([](ApiRequest& r) { r.bodyKind = ApiBodyKind::multipart; });
    ApiBodyEditor body(binding());
    body.resize(640, 400);
    body.show();
    ApiPairsEditor* multipart = body.multipartEditor();
    multipart->setBulk(true);
    QString text;
    for (int i = 0; i < 50000; ++i)
        text += QStringLiteral("X-%1: %1\n").arg(i);
    multipart->bulkEditor()->textView()->setFocus();
    // The text goes in as one insertion, like a paste. Its last line break leaves an empty line at
    // the end, which must not become a pair, so the count is exactly 50000.
    multipart->bulkEditor()->textView()->insertPlainText(text);
    ASSERT_EQ(stored().form.size(), 50000u);
    EXPECT_EQ(stored().form[49999].key, "X-49999");
    // The form editor works on the same pairs as the multipart editor. Its one row is the ghost,
    // which shows that no rows were built for the 50000 pairs while it was hidden.
    EXPECT_EQ(body.formEditor()->rowIds().size(), 1) << "the hidden form table waits until it is shown";
}
