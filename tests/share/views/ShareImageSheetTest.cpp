/*
 * Tests the sheet that turns a captured request into a picture, from its options to copying,
 * saving and sharing. Messages fed over a simulated phone connection fill the store, and a sheet
 * or card is then built from the newest entry. Drawing finishes later, so the tests wait for a new
 * image before they look at the result. File dialogs are answered by a scripted panel set, which
 * the fixture installs for the process and removes again. The last test skips the sheet and
 * renders cards directly.
 */
#include "network/views/NetworkViewSupport.h"

#include "app/views/GlobalActions.h"
#include "share/ShareCard.h"
#include "share/ShareRenderer.h"
#include "network/views/NetInspector.h"
#include "network/views/NetworkView.h"
#include "share/views/ShareImageSheet.h"
#include "network/RequestTableModel.h"
#include "support/AnsweringPanels.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The phone's hello gives the device details that the card's app line is checked against. The
// temporary folder receives the saved files and also serves as the runtime folder for the share
// step.
struct Sheet : StoreViewTest {
    QUuid phone;
    std::shared_ptr<AnsweringPanels> panels = std::make_shared<AnsweringPanels>();
    QTemporaryDir dir;

    void SetUp() override
    {
        StoreViewTest::SetUp();
        FilePanels::setShared(panels);
        phone = connect(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15"})");
    }
    // The panels are shared by the whole process, so they are taken out before the base teardown;
    // otherwise later code would still reach this test's answers.
    void TearDown() override
    {
        FilePanels::setShared(nullptr);
        StoreViewTest::TearDown();
    }
    // Feeds the start before the end, as a device would, and returns the store's own entry rather
    // than a copy.
    const NetEntry& captured(const QByteArray& start, const QByteArray& end)
    {
        feed(phone, start);
        feed(phone, end);
        return store.requests().back();
    }
    // A failed wait leaves only this helper, so the caller's following checks still run and fail
    // on the null image.
    static void waitForImage(ShareImageSheet& sheet)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.image().isNull(); }, 60000)) << "no card was drawn";
    }
    // Applies a change and waits for the picture it causes. Cache keys are compared, not pixels,
    // because a redraw may look the same as before and would then never be noticed.
    static QImage shown(ShareImageSheet& sheet, const std::function<void()>& change)
    {
        const QImage before = sheet.image();
        change();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.image().cacheKey() != before.cacheKey(); }, 60000));
        return sheet.image();
    }
};

// The request has a header to mask but no bodies, so both body switches are disabled while the
// masking and header switches can be tried.
TEST_F(Sheet, OptionsFollowTheRequestAndEveryChangeDrawsTheCardAgain)
{
    const NetEntry& e = captured(R"({"t":"net.start","id":"1","method":"GET","url":"https://api.test/users/42",)"
                                 R"("headers":{"Authorization":"Bearer abc.def"}})",
                                 R"({"t":"net.end","id":"1","status":200,"ms":84,"size":2100})");
    ShareImageSheet sheet(store, e);
    sheet.show();
    // Until the first picture arrives: the spinner, and no button, Close and Escape included.
    EXPECT_TRUE(sheet.image().isNull());
    EXPECT_FALSE(sheet.buttonRow()->isEnabled());
    EXPECT_FALSE(sheet.sizeLabel()->isVisible());
    // Escape is ignored until the first picture is there; the sheet must still be visible
    // afterwards.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(sheet.requestBodyToggle()->isChecked());
    EXPECT_FALSE(sheet.requestBodyToggle()->isEnabled());
    EXPECT_TRUE(sheet.responseBodyToggle()->isChecked());
    EXPECT_FALSE(sheet.responseBodyToggle()->isEnabled());
    EXPECT_EQ(sheet.size(), QSize(780, 780));
    EXPECT_EQ(sheet.appText(), u"Shop · iPhone 15 · iOS") << "the device's title and subtitle";

    waitForImage(sheet);
    EXPECT_TRUE(sheet.buttonRow()->isEnabled());
    EXPECT_FALSE(sheet.spinner()->isVisible());
    EXPECT_EQ(sheet.image().width(), 1920);
    // The width is fixed, while the height depends on the content, so the expected label takes it
    // from the image.
    EXPECT_EQ(sheet.sizeLabel()->text(), QStringLiteral("1920 \u00D7 %1 px").arg(sheet.image().height()));
    EXPECT_FALSE(sheet.warning()->isVisible());
    // The name is built from the method, the last part of the path and the status: GET, /users/42
    // and 200 give get-42-200.
    EXPECT_EQ(sheet.model()->fileName(), u"mirelto-get-42-200.png");
    screenshot(sheet, "share-sheet");

    // Kept for a pixel comparison: unmasking has to change the picture, and masking again has to
    // give back exactly this one.
    const QImage masked = sheet.image();
    const QImage open = shown(sheet, [&] { sheet.maskToggle()->click(); });
    EXPECT_TRUE(sheet.warning()->isVisible());
    EXPECT_NE(open, masked);
    EXPECT_FALSE(sheet.model()->masked);
    const QImage again = shown(sheet, [&] { sheet.maskToggle()->click(); });
    EXPECT_FALSE(sheet.warning()->isVisible());
    EXPECT_EQ(again, masked);

    // A burst of changes ends with the newest options drawn.
    for (int i = 0; i < 5; ++i)
        sheet.headersToggle()->click();
    // Five clicks are an odd number, so the headers end up off. The wait looks at the model rather
    // than for any new image, since a picture from an earlier click may arrive first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.model() && !sheet.model()->requestHeaders.size(); }, 60000));
    EXPECT_FALSE(sheet.options().headers);
}

// Goes through the three ways out of the sheet, checking the confirmation of each and the note
// shown when saving or sharing fails.
TEST_F(Sheet, CopySaveAndShareConfirmOrSayWhatFailed)
{
    const NetEntry& e = captured(R"({"t":"net.start","id":"2","method":"GET","url":"https://api.test/users/42"})",
                                 R"({"t":"net.end","id":"2","status":200,"body":"{\"id\":42}"})");
    ShareImageSheet sheet(store, e);
    sheet.show();
    waitForImage(sheet);

    // The Return key copies, with no button clicked. The clipboard gets the picture as PNG and no
    // text beside it.
    QTest::keyClick(&sheet, Qt::Key_Return);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(QStringLiteral("image/png")));
    EXPECT_FALSE(data->hasText());
    EXPECT_EQ(QImage::fromData(data->data(QStringLiteral("image/png"))).width(), 1920);
    const QString copied = QStringLiteral("Copied, paste it into a chat");
    EXPECT_EQ(sheet.note(), copied);

    // A second copy keeps the note until the first one's time is up.
    sheet.copyButton()->click();
    // Each copy started its own timer, so there are two although the note reads the same. Firing
    // the first one clears the note.
    std::vector<QTimer*> timers = sheet.flashTimers();
    ASSERT_EQ(timers.size(), 2);
    EXPECT_EQ(timers[0]->interval(), 2000);
    // Fires the timer's signal directly, so the test doesn't wait out the two seconds.
    QMetaObject::invokeMethod(timers[0], "timeout", Qt::DirectConnection);
    EXPECT_TRUE(sheet.note().isEmpty());
    // An older timer leaves a newer, different text alone.
    sheet.flash(QStringLiteral("Saved"));
    timers = sheet.flashTimers();
    // This timer was started for the copy note. Its text no longer matches the one shown, so
    // "Saved" has to stay.
    QMetaObject::invokeMethod(timers[0], "timeout", Qt::DirectConnection);
    EXPECT_EQ(sheet.note(), u"Saved");

    // The scripted panel returns this path as the user's choice and records the name the sheet
    // proposed.
    panels->answer = dir.filePath(QStringLiteral("card.png"));
    sheet.saveButton()->click();
    EXPECT_EQ(panels->asked.proposedName, u"mirelto-get-42-200.png");
    EXPECT_EQ(QImage(panels->answer).size(), sheet.image().size());
    EXPECT_EQ(sheet.note(), u"Saved");
    EXPECT_FALSE(sheet.noteIsError());

    // Empties the note first; otherwise the earlier "Saved" would still be there and the check
    // after the cancelled save would mean nothing.
    sheet.showNote(QString(), false);
    // An empty answer stands for a cancelled dialog.
    panels->answer.clear();
    sheet.saveButton()->click();
    EXPECT_TRUE(sheet.note().isEmpty()) << "a cancelled save shows nothing";
    // card.png is the file saved above, so a path below it can't be created and the write is sure
    // to fail. The note has to name that path.
    panels->answer = dir.filePath(QStringLiteral("card.png/inside.png"));
    sheet.saveButton()->click();
    EXPECT_TRUE(sheet.noteIsError());
    EXPECT_TRUE(sheet.note().contains(panels->answer)) << sheet.note().toStdString();

    // Share writes into the runtime folder's share folder.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Points the share folder into the temporary folder. The variable belongs to the whole
    // process, which is why the old value is put back at the end.
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    sheet.shareButton()->click();
    EXPECT_FALSE(sheet.noteIsError()) << sheet.note().toStdString();
    const QString file = QDir(ShareRenderer::shareFolder()).filePath(QStringLiteral("mirelto-get-42-200.png"));
    EXPECT_TRUE(QFileInfo::exists(file));
    // Sharing puts the file's address on the clipboard, where copying puts the picture itself.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls().value(0), QUrl::fromLocalFile(file));
    // A share folder that is a link is refused with a note.
    ASSERT_TRUE(QDir(ShareRenderer::shareFolder()).removeRecursively());
    // The real folder has to be removed first, because QFile::link doesn't replace an existing
    // name.
    ASSERT_TRUE(QFile::link(dir.path(), ShareRenderer::shareFolder()));
    sheet.shareButton()->click();
    EXPECT_TRUE(sheet.noteIsError());
    qputenv("XDG_RUNTIME_DIR", runtime);

    // The same key that was ignored before the first picture now closes the sheet.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// Opens the sheet the way the network page does, from a request's menu, and checks that closing it
// also clears the page's share target.
TEST_F(Sheet, TheNetworkPageShowsTheSheetForItsShareTargetUntilItCloses)
{
    feed(phone, R"({"t":"net.start","id":"3","method":"GET","url":"https://api.test/users/42"})");
    feed(phone, R"({"t":"net.end","id":"3","status":404})");
    NetworkView view(store, new GlobalActions(store));
    view.resize(1300, 760);
    view.show();
    view.model().flush();
    // An entry's id combines the device with the request's own id, because two devices may both
    // use "3".
    view.select(NetEntry::makeId(deviceOf(phone), QStringLiteral("3")));
    std::unique_ptr<QMenu> menu(view.requestMenu(*view.inspected(), nullptr));
    // Relies on sharing being the last entry of the menu; an entry added after it would be
    // triggered instead.
    menu->actions().last()->trigger();
    ASSERT_NE(view.shareSheet(), nullptr);
    ASSERT_TRUE(view.shareTarget());
    waitForImage(*view.shareSheet());
    view.shareSheet()->closeButton()->click();
    // The page drops the sheet only after events have been processed, so this waits instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shareSheet() == nullptr; }, 5000));
    EXPECT_FALSE(view.shareTarget());
}

// Cards of three kinds of request; kept for a look by eye when
// $MIRELTO_SCREENSHOTS is set.
TEST_F(Sheet, CardsOfAPendingAFailedAndAGraphQLRequestAreDrawn)
{
    // Empty when the variable is not set. The cards are then drawn and measured, but no file is
    // written.
    const QString folder = qEnvironmentVariable("MIRELTO_SCREENSHOTS");
    const ShareLook look = ShareLook::current();
    // Builds the model and renders the card without a sheet. A wrong width ends just this call,
    // and the remaining cards are still drawn.
    auto draw = [&](const NetEntry& e, const char* name) {
        const ShareModel model = ShareModel::make(e, {}, QStringLiteral("Shop · iPhone 15"));
        const QImage card = ShareCard::render(model, look);
        ASSERT_EQ(card.width(), 1920) << name;
        // The picture has two pixels for each unit of the layout, so a measured height of 400.5
        // has to give 801. This also ties measuring and rendering together: a row counted in only
        // one of them would show up here.
        EXPECT_EQ(card.height(), qRound(ShareCard::measure(model, look).height() * 2)) << name;
        if (!folder.isEmpty())
            card.save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    };
    // Only the start is fed, so the card is drawn for a request with no status or response yet.
    feed(phone, R"({"t":"net.start","id":"p","method":"POST","url":"https://api.test/orders?draft=1",)"
                R"("headers":{"Content-Type":"application/json"},"body":"{\"items\":[1,2],\"note\":\"gift\"}"})");
    draw(store.requests().back(), "card-pending");
    // Puts sensitive values in several places at once: the query, a cookie, the authorization
    // header and, in the answer, a new cookie.
    feed(phone, R"({"t":"net.start","id":"c","method":"GET","url":"https://api.test/me?session=abc123&page=2",)"
                R"("headers":{"Cookie":"sid=abc; theme=dark","Authorization":"Bearer eyJabc.def"}})");
    feed(phone, R"({"t":"net.end","id":"c","status":404,"ms":230,"size":91,"headers":{"Set-Cookie":"sid=new; Path=/; HttpOnly",)"
                R"("Content-Type":"application/json"},"body":"{\"error\":\"not found\",\"code\":404}"})");
    draw(store.requests().back(), "card-404-masked-cookies");
    feed(phone, R"({"t":"net.start","id":"g","method":"POST","url":"https://api.test/graphql",)"
                R"("body":"{\"query\":\"query GetCart { cart { id } }\"}"})");
    // The end carries an error and no status, which makes this a failed request rather than an
    // HTTP error like the 404 above.
    feed(phone, R"({"t":"net.end","id":"g","error":"The network connection was lost.","ms":1000})");
    draw(store.requests().back(), "card-graphql-error");
}

} // namespace
