/*
 * Runs a database panel and a cache panel against a peer that plays the app, and checks both the
 * frames sent and what the views then show. Each fixture says hello before it builds its view, so
 * the view starts with a connected device. A user action leads to a frame, the peer's answer goes
 * through the store, and the test waits for the view to follow. Helpers build real and damaged PNG
 * data for the preview cases. The last test calls the preview's text and image decoding directly,
 * without a link.
 */
#include "panels/CacheModel.h"
#include "panels/DatabaseModel.h"
#include "panels/views/CacheDetail.h"
#include "panels/views/CacheView.h"
#include "panels/views/DatabaseView.h"
#include "panels/views/PanelConfirm.h"
#include "panels/views/ResultGrid.h"
#include "ui/views/SidebarRow.h"

#include "platform/FilePanels.h"
#include "support/StoreLink.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>

#include <zlib.h>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct DatabasePage : test::StoreLink {
    std::unique_ptr<DatabaseView> view;

    void SetUp() override
    {
        StoreLink::SetUp();
        app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios"})"));
        view = std::make_unique<DatabaseView>(*store);
        view->resize(1000, 600);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        StoreLink::TearDown();
    }
    // Waits until the sidebar has no rebuild pending, since the row pointers read from the view
    // are only worth fetching after that. The ASSERT leaves this helper alone, so the calling test
    // carries on after a failure.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->sidebarPending(); }, 5000));
    }
};

// Encodes an image of one flat colour. Equal arguments are expected to give equal bytes, because
// the tests call it again to compare a saved file and to state the file's size.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Appends one PNG chunk to out: length, type, data and checksum, with numbers written high byte
// first. For example 60000 is 0xEA60 and goes out as 00 00 EA 60.
void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    const auto be = [&](quint32 v) {
        for (int s = 24; s >= 0; s -= 8)
            out.append(char((v >> s) & 0xFF));
    };
    // The length counts the data alone; the four type bytes are not part of it.
    be(quint32(data.size()));
    const QByteArray body = QByteArray(type) + data;
    out.append(body);
    // The checksum covers type and data but not the length, hence the joined body.
    be(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A small PNG that declares 60,000 × 60,000 pixels.
QByteArray bomb()
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    for (quint32 v : {60000u, 60000u})
        for (int s = 24; s >= 0; s -= 8)
            header.append(char((v >> s) & 0xFF));
    // The explicit length keeps the zero bytes; without it the string would end at the first of
    // them and the header would be too short.
    header.append("\x08\x02\x00\x00\x00", 5);
    chunk(out, "IHDR", header);
    // One mebibyte of zeros packs into very little, so the file stays small whatever size its
    // header declares.
    const QByteArray zeros(1 << 20, '\0');
    uLongf size = compressBound(uLong(zeros.size()));
    QByteArray packed(int(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(zeros.constData()),
             uLong(zeros.size()));
    // compress() has replaced the upper bound in size with the real packed length, so the unused
    // tail is cut off before the chunk is written.
    packed.resize(int(size));
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

} // namespace

TEST_F(DatabasePage, ATableClickRunsItsQuotedQueryInTheApp)
{
    EXPECT_TRUE(peer->waitForKind("A", "db.refresh"));
    EXPECT_TRUE(view->showsEmptyState());
    // The table name is we"ird, with a quote inside, so a query that does not double the quote
    // would fail. The peer gets a real table to run the queries on.
    ASSERT_TRUE(peer->answerQueries("A", R"(CREATE TABLE "we""ird"(id INTEGER, name TEXT, score REAL);
        INSERT INTO "we""ird" VALUES (1, 'a', 2.5), (2, NULL, 3);)"));
    deliver("A", msg(R"({"t":"db.list","databases":[{"name":"main","kind":"sqlite","tables":["we\"ird"]},{"name":"tasks","kind":"realm","tables":["Task"],"error":"locked"}]})"),
            [&] { return !view->model()->databases().empty(); });
    settle();
    EXPECT_FALSE(view->showsEmptyState());
    ASSERT_EQ(view->databaseRows().size(), 2);
    EXPECT_TRUE(view->databaseRows()[0]->selected());
    EXPECT_EQ(view->databaseRows()[0]->pill(), u"sqlite");
    EXPECT_FALSE(view->runButton()->isEnabled());
    EXPECT_EQ(view->shortcutLabel()->text(), u"Ctrl+Return");
    EXPECT_FALSE(view->realmHint()->isVisible());

    ASSERT_EQ(view->tableRows().size(), 1);
    view->tableRows()[0]->click();
    const auto query = peer->waitForKind("A", "db.query");
    ASSERT_TRUE(query);
    // The inner quote is doubled and the whole name quoted, and the same text later appears in the
    // editor.
    EXPECT_EQ(query->msg.value(u"sql").toString(), u"SELECT * FROM \"we\"\"ird\" LIMIT 200");
    EXPECT_EQ(query->msg.value(u"name").toString(), u"main");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->grid()->shows() == ResultGrid::Shows::table; }, 10000));
    EXPECT_EQ(view->editor()->text(), u"SELECT * FROM \"we\"\"ird\" LIMIT 200");
    ResultGridModel* grid = view->grid()->model();
    // Row 1 holds the NULL name, which the grid shows as the word NULL; column 2 of row 0 shows
    // 2.5.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), u"name");
    EXPECT_EQ(grid->index(1, 1).data().toString(), u"NULL");
    EXPECT_EQ(grid->index(0, 2).data().toString(), u"2.5");
    EXPECT_EQ(view->resultLine()->text(), u"2 rows · 1.5 ms");
    settle();
    ASSERT_EQ(view->historyRows().size(), 1);

    // The app's error goes to the card; Ctrl+Return runs the editor's text.
    view->activateWindow();
    // Keyboard focus and shortcuts depend on the active window in Qt, so typing waits for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->editor()->textView()->setFocus();
    view->editor()->textView()->moveCursor(QTextCursor::End);
    // The text goes after the generated query, which then ends in "LIMIT 200 nonsense" and is no
    // longer valid SQL.
    QTest::keyClicks(view->editor()->textView(), " nonsense");
    QTest::keyClick(view->editor()->textView(), Qt::Key_Return, Qt::ControlModifier);
    // Index 1 is the second query frame; index 0 was the table click.
    ASSERT_TRUE(peer->waitForKind("A", "db.query", 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->grid()->shows() == ResultGrid::Shows::error; }, 10000));
    EXPECT_FALSE(view->resultLine()->isVisible());

    // A Realm database takes the bare type name.
    view->databaseRows()[1]->click();
    settle();
    EXPECT_TRUE(view->realmHint()->isVisible());
    ASSERT_TRUE(view->databaseError());
    EXPECT_EQ(view->databaseError()->text(), u"locked");
    view->tableRows()[0]->click();
    const auto realm = peer->waitForKind("A", "db.query", 2);
    ASSERT_TRUE(realm);
    EXPECT_EQ(realm->msg.value(u"sql").toString(), u"Task");

    peer->close("A");
    // The run must come after the store has noticed the closed link. The error is then checked
    // without a wait, so it has to appear within the click itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->focusDevice() || !store->focusDevice()->connected; }, 10000));
    view->runButton()->click();
    ASSERT_EQ(view->grid()->shows(), ResultGrid::Shows::error);
    EXPECT_EQ(view->grid()->errorLabel()->text(), u"The app is not connected");
}

namespace {

struct CachePage : test::StoreLink {
    QUuid device;
    std::unique_ptr<CacheView> view;
    // Index of the next "cache.read" frame. It moves on only when a frame was found, so files that
    // are not asked for leave it in place.
    int reads = 0;

    void SetUp() override
    {
        StoreLink::SetUp();
        device = app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios"})"));
        view = std::make_unique<CacheView>(*store);
        view->resize(1180, 760);
        view->show();
        // The first two sizes sit on either side of the limit: 3145728 is 3 × 1024 × 1024 and
        // 3145729 is one byte more. The photo and the bomb carry their real byte counts, and the
        // folder "lost" is missing from the roots sent below.
        const QString files = QStringLiteral(R"([
            {"root":"img","path":"exact.png","size":3145728,"kind":"image"},
            {"root":"img","path":"over.png","size":3145729,"kind":"image"},
            {"root":"img","path":"photo.png","size":%1,"kind":"image"},
            {"root":"img","path":"bad.png","size":40,"kind":"image"},
            {"root":"img","path":"bomb.png","size":%2,"kind":"image"},
            {"root":"img","path":"notes.txt","size":10,"kind":"data"},
            {"root":"img","path":"clip.mov","size":10,"kind":"video"},
            {"root":"img","path":"../escape.json","size":10,"kind":"data"},
            {"root":"img","path":"","size":10,"kind":"data"},
            {"root":"lost","path":"x/y.json","size":10,"kind":"data"}])")
                                  .arg(png(640, 480).size())
                                  .arg(bomb().size());
        deliver("A",
                msg(("{\"t\":\"cache\",\"total\":10,\"roots\":[{\"id\":\"img\",\"name\":\"Images\",\"path\":\"/c/img\",\"size\":4096,\"count\":10},"
                     "{\"id\":\"tmp\",\"name\":\"Tmp\",\"path\":\"/c/tmp\",\"size\":0,\"count\":0}],\"files\":"
                     + files + "}")
                        .toUtf8()
                        .constData()),
                [&] { return view->model()->snapshot() != nullptr; });
    }
    void TearDown() override
    {
        // The handler is shared beyond one test and may hold references to a test's local
        // variables, so it is cleared before the next test can reach it.
        PanelConfirm::answerForTesting({});
        view.reset();
        StoreLink::TearDown();
    }
    // Selects a file and says whether the app was asked for it.
    bool asks(const QString& path, const QString& root = QStringLiteral("img"))
    {
        // The model names a file as root/path, so an empty path selects "img/".
        view->model()->select(root + u'/' + path);
        sync("A");
        // A file that is not asked for shows up as a wait that ends without a frame, so each such
        // check costs the full wait.
        const auto got = peer->waitForKind("A", "cache.read", reads, 300);
        if (!got)
            return false;
        ++reads;
        EXPECT_EQ(got->msg, JSONValue::object({{"t", "cache.read"}, {"root", root}, {"path", path}}));
        return true;
    }
    // Plays the app's reply for a file of the "img" folder and returns once the store holds a
    // preview for it. The view may still be decoding then, so callers wait for the view
    // separately.
    void answer(const QString& path, const QByteArray& data, const QString& mime)
    {
        deliver("A",
                JSONValue::object({{"t", "cache.file"}, {"root", "img"}, {"path", path}, {"mime", mime},
                                   {"size", double(data.size())}, {"data", QString::fromLatin1(data.toBase64())}}),
                [&] { return store->cachePreview(device, "img/" + path) != nullptr; });
    }
};

// Stands in for the save dialog: it returns the preset path at once and keeps the proposed name
// for the test to check.
struct SavePanel : FilePanels {
    QString answer;
    QString proposed;
    QStringList open(const Open&) override { return {}; }
    QString save(const Save& request) override
    {
        proposed = request.proposedName;
        return answer;
    }
    void reveal(const QString&) override { }
};

} // namespace

TEST_F(CachePage, OnlySmallImagesAndDataInsideTheirFolderAreAskedForAndShown)
{
    EXPECT_TRUE(peer->waitForKind("A", "cache.refresh"));
    EXPECT_EQ(view->shows(), CacheView::Shows::content);
    // There is one button for each listed folder. The second belongs to "tmp", which holds no
    // files, so it is disabled.
    EXPECT_EQ(view->clearButtons().size(), 2);
    EXPECT_FALSE(view->clearButtons()[1]->isEnabled());

    // A file of exactly the limit is still asked for; one byte more is not, and its preview falls
    // back to a symbol.
    EXPECT_TRUE(asks("exact.png"));
    EXPECT_FALSE(asks("over.png"));
    EXPECT_EQ(view->detail()->preview()->shows(), CachePreviewBox::Shows::symbol);
    EXPECT_FALSE(asks("clip.mov"));
    // A path that climbs out of its folder is neither read nor offered for deletion.
    EXPECT_FALSE(asks("../escape.json"));
    EXPECT_FALSE(view->detail()->deleteButton()->isEnabled());
    EXPECT_FALSE(asks(""));
    // The spinner stays until the answer arrives; after that the caption comes from the decoded
    // image.
    EXPECT_TRUE(asks("photo.png"));
    EXPECT_EQ(view->detail()->preview()->shows(), CachePreviewBox::Shows::spinner);
    answer("photo.png", png(640, 480), "image/png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->detail()->preview()->shows() == CachePreviewBox::Shows::image; }, 5000));
    EXPECT_EQ(view->detail()->preview()->caption(), u"640×480");
    EXPECT_EQ(view->detail()->fact("Type"), u"Images · image/png");
    EXPECT_EQ(view->detail()->fact("Path"), u"/c/img/photo.png");
    EXPECT_TRUE(view->detail()->saveButton()->isVisible());

    // Saving writes the bytes unchanged; a failed write says so.
    QTemporaryDir dir;
    auto panel = std::make_shared<SavePanel>();
    FilePanels::setShared(panel);
    panel->answer = dir.filePath("out.png");
    view->detail()->save();
    EXPECT_EQ(panel->proposed, u"photo.png");
    QFile saved(panel->answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), png(640, 480));
    // out.png is now a plain file, so nothing can be created below it and the write has to fail.
    panel->answer = dir.filePath("out.png/under/a/file");
    view->detail()->save();
    EXPECT_TRUE(view->detail()->saveError()->isVisible());
    FilePanels::setShared(nullptr);
    // A last path part that is ".." or empty cannot serve as a file name, so "file" is proposed.
    EXPECT_EQ(CacheDetail::proposedName("a/.."), u"file");
    EXPECT_EQ(CacheDetail::proposedName(""), u"file");

    // Back to a previewed file: nothing is asked again.
    EXPECT_FALSE(asks("photo.png"));

    // The data starts with the PNG signature but is garbage after it, so the preview must end on
    // the symbol. The bomb below has well-formed chunks and is turned down for its declared size.
    EXPECT_TRUE(asks("bad.png"));
    answer("bad.png", QByteArray("\x89PNG\r\n\x1a\n\xff\xfe garbage"), "image/png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->detail()->preview()->shows() == CachePreviewBox::Shows::symbol; }, 5000));
    EXPECT_TRUE(asks("bomb.png"));
    answer("bomb.png", bomb(), "image/png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->detail()->preview()->shows() == CachePreviewBox::Shows::symbol; }, 5000));
    EXPECT_TRUE(asks("notes.txt"));
    answer("notes.txt", "line one\nline two", "text/plain");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->detail()->preview()->shows() == CachePreviewBox::Shows::text; }, 5000));
    EXPECT_EQ(view->detail()->preview()->text(), u"line one\nline two");

    // A file of a folder the app did not list.
    EXPECT_TRUE(asks("x/y.json", "lost"));
    // With no listed folder to supply a path, the folder's id stands in front of the file's path.
    EXPECT_EQ(view->detail()->fact("Path"), u"lost/x/y.json");
}

TEST_F(CachePage, ClearingAFolderAsksThenSendsTheWholeFolderAndKeepsTheList)
{
    // Something is selected first so that the test can tell a refused clearing, which keeps the
    // selection, from a confirmed one, which drops it.
    view->model()->select(QStringLiteral("img/exact.png"));
    QStringList asked;
    bool yes = false;
    // Each question adds two entries, the question and then the action. The answer is read from
    // yes at call time, so the same handler first refuses and later agrees.
    PanelConfirm::answerForTesting([&](const QString& question, const QString& action) {
        asked << question << action;
        return yes;
    });
    view->clearButtons()[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 5000));
    EXPECT_TRUE(asked[0].startsWith(u"Clear this folder?"));
    EXPECT_EQ(asked[1], u"Delete everything in Images");
    EXPECT_TRUE(view->model()->selection());
    yes = true;
    view->clearButtons()[0]->click();
    const auto sent = peer->waitForKind("A", "cache.delete");
    ASSERT_TRUE(sent);
    // An empty path stands for the whole folder.
    EXPECT_EQ(sent->msg, msg(R"({"t":"cache.delete","root":"img","path":""})"));
    EXPECT_FALSE(view->model()->selection());
    // The ten rows stay after the request; sending it does not by itself remove files from the
    // list.
    EXPECT_EQ(view->model()->rowCount(), 10);

    // A file whose path reaches beyond it is never deleted, even by the store.
    CacheFile escape;
    escape.root = "img";
    escape.path = "../escape.json";
    store->deleteCache(escape);
    sync("A");
    // Index 1 would be a second "cache.delete" frame; the folder's own request was index 0.
    EXPECT_FALSE(peer->waitForKind("A", "cache.delete", 1, 300));
}

TEST(CachePreviewText, TheFirstTwentyThousandBytesBackOffToAWholeCharacter)
{
    const QByteArray euro = QByteArray("\xE2\x82\xAC");
    // 19,999 ASCII bytes then a three-byte character cut after its first byte.
    const QByteArray cut = QByteArray(19'999, 'a') + euro + QByteArray(100, 'b');
    // The 20,000-byte cut keeps the first byte of the euro sign, so the text backs off to the
    // 19,999 letters.
    EXPECT_EQ(CachePreviewBox::textOf(cut)->size(), 19'999);
    // Here the sign ends exactly on the limit, 19,997 + 3 = 20,000 bytes, and is kept. The size
    // counts characters, so it is 19,997 + 1 = 19,998.
    const QByteArray whole = QByteArray(19'997, 'a') + euro + QByteArray(10'000, 'b');
    EXPECT_EQ(CachePreviewBox::textOf(whole)->size(), 19'998);
    // Bytes that are not valid UTF-8 give no text at all, which is different from an empty text.
    EXPECT_FALSE(CachePreviewBox::textOf(QByteArray("\xff\xfe", 2)));
    EXPECT_FALSE(CachePreviewBox::imageOf(bomb()));
    EXPECT_EQ(CachePreviewBox::imageOf(png(640, 480))->size(), QSize(640, 480));
}
