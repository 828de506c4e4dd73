/*
 * Runs the update views in real windows against a real Updater whose feed, archive and release
 * notes come from a local HTTP server. A test sets the server's next answer, lets the updater
 * check or install, then reads the texts, colours and visibility that the views took over. The
 * updater writes to the fixture's own Defaults, so a click on a switch can be read back there.
 * Inside a test the blocks build on one another: each starts from the state the last one left, so
 * their order matters.
 */
#include "guide/views/AboutView.h"
#include "guide/views/FeaturesView.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "support/HttpTestServer.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/UpdateArchive.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/CopyButton.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/StyledButton.h"
#include "ui/views/WrappedText.h"
#include "updater/Telemetry.h"
#include "updater/UpdateInstall.h"
#include "updater/Updater.h"
#include "updater/views/NotesBox.h"
#include "updater/views/UpdateSheets.h"
#include "updater/views/UpdateStatusViews.h"
#include "updater/views/UpdatesSettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Builds a feed body with the word URL where the archive's address belongs; answer() fills it in,
// since the server's address is known only at run time. The extra text is raw JSON and must bring
// its own leading comma, as in ",\"size\":5000". Nothing is escaped, so a quote in the version
// would break the body.
QByteArray feed(const QString& version, const QByteArray& extra = {})
{
    return "{\"version\":\"" + version.toUtf8() + "\",\"url\":\"URL\",\"sha256\":\"00\"" + extra + "}";
}

// Gives each test a fresh updater of version 2.3.0 with its own settings, server and install
// folder. C++ destroys members in reverse order, so what is declared first outlives what is built
// on it.
class UpdateViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare literal English texts, so the language must not depend on the machine.
        L10n::setLanguageForTesting(QStringLiteral("en"));
        settings = std::make_unique<AppearanceSettings>(themeDefaults, std::nullopt);
        Theme::setSettingsForTesting(settings.get());
        ASSERT_TRUE(server.start());
        // The server must be running before its address is stored, and both addresses are stored
        // before the updater is made.
        defaults.setString("updates.feedURL", server.url("/latest.json"));
        defaults.setString("service.api", server.url(QString()));
        updater = std::make_unique<Updater>(defaults, "2.3.0");
        // QFile creates a file but not its folder, so the folder has to come first.
        QDir().mkpath(dir.path() + "/MirelTo");
        QFile marker(dir.path() + "/MirelTo/.mirelto-install");
        marker.open(QIODevice::WriteOnly);
        updater->setInstallFolder(dir.path() + "/MirelTo");
        // An installation ends by calling this function; an empty one keeps the test process
        // alive.
        updater->setQuit([] {});
        window.resize(900, 700);
        window.show();
    }

    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT, which can leave the child process running;
        // waiting after the kill lets QProcess see its end before it is destroyed.
        if (sleeper.state() != QProcess::NotRunning) {
            sleeper.kill();
            sleeper.waitForFinished();
        }
        updater.reset();
        // Theme was handed a raw pointer, so it is taken back before the fixture destroys the
        // settings behind it.
        Theme::setSettingsForTesting(nullptr);
    }

    // Sets what the next check will read. Each "URL" in the body is replaced, also inside notes;
    // the lower-case key "url" is left alone because the match is case-sensitive. A body without
    // the word, such as "nope", goes out as it is.
    void answer(const QByteArray& body, int status = 200)
    {
        QByteArray text = body;
        text.replace("URL", server.url("/a.zip").toUtf8());
        server.route("/latest.json", ServerReply::text(status, text, "application/json"));
    }

    // Runs one check to its end. An ASSERT in a helper returns only from the helper, so after a
    // timeout the calling test still goes on and fails at its own expectations.
    void check(bool manual = true)
    {
        // The wait counts only signals that arrive while it runs, so this relies on the check
        // finishing through the event loop and not inside check() itself.
        QSignalSpy done(updater.get(), &Updater::lastCheckChanged);
        updater->check(manual);
        ASSERT_TRUE(done.wait(30000));
    }

    // Saves two pictures, for example update-chip-midnight and update-chip-daylight. Events are
    // processed after each change so that the widget has taken on the theme before it is drawn.
    void bothThemes(QWidget& w, const QString& name)
    {
        for (const char* theme : {"midnight", "daylight"}) {
            settings->setTheme(QString::fromLatin1(theme));
            QCoreApplication::processEvents();
            screenshot(w, name + u'-' + QString::fromLatin1(theme));
        }
        // Later steps go on in midnight, whichever theme was set before the call.
        settings->setTheme("midnight");
    }

    // Kept apart from the updater's store, so switching themes writes nothing among the update
    // settings.
    Defaults themeDefaults;
    std::unique_ptr<AppearanceSettings> settings;
    HttpTestServer server;
    Defaults defaults;
    QTemporaryDir dir;
    std::unique_ptr<Updater> updater;
    // Parent of most views. Those live on the test's stack, so they are destroyed first and leave
    // the parent's child list before the window could delete them.
    QWidget window;
    QProcess sleeper;
};

} // namespace

// The notes are read-only: focused by Tab or a click they are selectable
// but show no blinking caret.
TEST_F(UpdateViews, TheNotesOfBothSheetsShowNoCaret)
{
    UpdateSheet update(*updater);
    WhatsNewSheet whatsNew(*updater);
    const std::pair<QDialog*, NotesBox*> sheets[] = {{&update, update.notes()}, {&whatsNew, whatsNew.notes()}};
    for (const auto& [sheet, box] : sheets) {
        SCOPED_TRACE(sheet->metaObject()->className());
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // Keyboard focus exists only in the active window; without this hasFocus() below would be
        // false.
        QApplication::setActiveWindow(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        QTextBrowser* notes = box->browser();
        // Grabs the viewport after pending events, so a repaint caused by the change of focus is
        // already in the picture.
        const auto picture = [&] {
            QCoreApplication::processEvents();
            return notes->viewport()->grab().toImage();
        };
        // Showing a dialog may focus the notes by itself, so focus is taken away to get a picture
        // that surely has no caret.
        notes->clearFocus();
        const QImage unfocused = picture();
        notes->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(notes->hasFocus());
        const QImage focused = picture();
        // cursorRect() is in viewport coordinates, the same as the picture's. Only this area, two
        // pixels wider on each side, is compared, so changes drawn elsewhere on focus do not
        // count.
        const QRect caret = notes->cursorRect().adjusted(-2, -2, 2, 2);
        EXPECT_EQ(focused.copy(caret), unfocused.copy(caret)) << "a caret is drawn";
        sheet->hide();
    }
}

// Leads one open sheet through offer, download, failure, installation and a withdrawn offer. The
// sheet is never rebuilt, so each text must come from its following the updater. fail() is the
// lever that ends a held download between the steps.
TEST_F(UpdateViews, TheSheetFollowsEveryStateOfAnInstallation)
{
    answer(feed("2.4.0"));
    check();
    ASSERT_TRUE(updater->showUpdate());
    UpdateSheet sheet(*updater, &window);
    sheet.show();

    // Offered.
    EXPECT_EQ(sheet.line()->text(), "MirelTo 2.4.0 is ready. You have 2.3.0.");
    EXPECT_EQ(sheet.notes()->shownText(), "No release notes.");
    EXPECT_FALSE(sheet.progressRow()->isVisible());
    EXPECT_FALSE(sheet.errorRow()->isVisible());
    EXPECT_EQ(sheet.mainButton()->text(), "Install and relaunch");
    for (QWidget* b : {(QWidget*)sheet.mainButton(), (QWidget*)sheet.skipButton(), (QWidget*)sheet.laterButton()})
        EXPECT_TRUE(b->isEnabled());
    bothThemes(sheet, "update-sheet-offered");

    // Downloading without a size: an endless trickle holds the download.
    ServerReply held;
    // The server sends two bytes and then leaves the reply open, so the download can neither
    // finish nor fail while the sheet is examined.
    held.pieces = {{0, "PK"}};
    held.stall = true;
    server.route("/a.zip", held);
    // The key goes to the dialog, not to a button, and must reach the main button. The download
    // has begun by the time the call returns, so no wait is needed.
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(updater->downloading());
    EXPECT_TRUE(sheet.progressRow()->isVisible());
    // QProgressBar shows a busy bar when its range is 0 to 0. The feed gave no size, so there is
    // no total to count against and the byte counts stay hidden too.
    EXPECT_EQ(sheet.progress()->maximum(), 0) << "indeterminate";
    EXPECT_FALSE(sheet.bytes()->isVisible());
    EXPECT_EQ(sheet.mainButton()->text(), "Downloading…");
    for (QWidget* b : {(QWidget*)sheet.mainButton(), (QWidget*)sheet.skipButton(), (QWidget*)sheet.laterButton()})
        EXPECT_FALSE(b->isEnabled());
    // Return does nothing now.
    QTest::keyClick(&sheet, Qt::Key_Return);
    // Still one request: the second Return did not get through the disabled button.
    EXPECT_EQ(updater->installRequests(), 1);
    bothThemes(sheet, "update-sheet-downloading");

    // A manual check that fails while the sheet is open is not run during a
    // download; the failure of the download shows in the error row.
    updater->fail("The download is damaged (checksum mismatch).");
    // After a failure the same button is offered again, so the user can retry without a new check.
    EXPECT_FALSE(sheet.progressRow()->isVisible());
    EXPECT_TRUE(sheet.errorRow()->isVisible());
    EXPECT_EQ(sheet.errorText()->text(), "The download is damaged (checksum mismatch).");
    EXPECT_EQ(sheet.mainButton()->text(), "Install and relaunch");
    EXPECT_TRUE(sheet.mainButton()->isEnabled());
    bothThemes(sheet, "update-sheet-failed");

    // With a size: the bar and the byte counts.
    answer(feed("2.4.0", ",\"size\":5000,\"notes\":\"## Faster\\n- quicker start\""));
    check();
    // The heading's marks are gone from the shown text, so the notes were read as Markdown. The
    // open sheet took them from the new check.
    EXPECT_TRUE(sheet.notes()->shownText().startsWith("Faster"));
    ServerReply slow;
    slow.pieces = {{0, QByteArray(1200, 'x')}};
    slow.stall = true;
    server.route("/a.zip", slow);
    sheet.mainButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.progress()->value() > 0; }, 30000));
    // The bar counts in thousandths of the size: 1200 of 5000 bytes give 1200 * 1000 / 5000 = 240.
    EXPECT_EQ(sheet.progress()->maximum(), 1000);
    EXPECT_EQ(sheet.progress()->value(), 240);
    EXPECT_TRUE(sheet.bytes()->isVisible());
    // A KB is 1024 bytes here: 1200 / 1024 is 1.17 and 5000 / 1024 is 4.88, each shown with one
    // decimal.
    EXPECT_EQ(sheet.bytes()->text(), "1.2 KB / 4.9 KB");
    // Ends the stalled download, since a check is not run while one is going on.
    updater->fail("stop");

    // A whole installation: every stage names the main button in turn.
    const UpdateArchive a = updateArchive(
        JSONValue::object({{"entries", JSONValue(archiveBuild("MirelTo-2.4.0", "new"))}}), dir.path());
    // Written out by hand because feed() fixes the digest at "00", while this archive has to pass
    // the checks of its digest and signature.
    answer("{\"version\":\"2.4.0\",\"url\":\"URL\",\"sha256\":\"" + a.sha256.toUtf8() + "\",\"signature\":\""
           + a.signature.toUtf8() + "\"}");
    defaults.setString("updates.publicKey", a.publicKey);
    check();
    server.route("/a.zip", ServerReply::text(200, a.bytes, "application/zip"));
    sleeper.start("sleep", {"60"});
    ASSERT_TRUE(sleeper.waitForStarted());
    // The updater is told that the app is this child process, so the test can end "the app"
    // without ending itself.
    updater->setProcessId(sleeper.processId());
    int quits = 0;
    updater->setQuit([&] { ++quits; });
    QStringList labels;
    // Qt calls slots in the order they were connected. The sheet was made earlier, so its button
    // already shows the new stage when the label is read here.
    QObject::connect(updater.get(), &Updater::stageChanged, &sheet, [&] { labels << sheet.mainButton()->text(); });
    sheet.mainButton()->click();
    // Waits for either outcome: a quit on success, or the end of the download on failure. A
    // failure thus shows its message in the next line and not only after a minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0 || !updater->downloading(); }, 60000));
    EXPECT_EQ(updater->error(), "");
    // The list begins with "Verifying…": the start of the download is not expected to emit
    // stageChanged.
    EXPECT_EQ(labels, QStringList({"Verifying…", "Checking the signature…", "Unpacking…", "Restarting…"}));
    sleeper.kill();
    sleeper.waitForFinished();
    // The archive was built with "new" and this folder; the file shows that the installed build
    // was started once the old process had gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.path() + "/started-new"); }, 30000));
    // Quitting was only counted, so the updater still stands in its last stage and has to be
    // brought out of it before the next check.
    updater->fail("reset for the rest of the test");

    // The offer gone while the sheet is open: empty version, no notes.
    answer(feed("2.3.0"));
    check();
    // A feed naming the running version withdraws the offer. Both spaces around the empty version
    // remain, hence the double space.
    EXPECT_EQ(sheet.line()->text(), "MirelTo  is ready. You have 2.3.0.");
    EXPECT_EQ(sheet.notes()->shownText(), "No release notes.");
    // The button is enabled here, so the click counts as a request although there is nothing to
    // download.
    const int before = updater->installRequests();
    sheet.mainButton()->click();
    EXPECT_FALSE(updater->downloading());
    EXPECT_EQ(updater->installRequests(), before + 1);

    // The checkbox stores at once.
    sheet.autoInstall()->click();
    EXPECT_EQ(defaults.boolean("updates.autoInstall"), true);
}

// The presenter opens and closes sheets as showUpdate and whatsNew change; the chip is the way
// back to an offer whose sheet was closed.
TEST_F(UpdateViews, CheckForUpdatesShowsTheSheetLaterShowsTheChip)
{
    UpdatePresenter presenter(*updater, &window);
    UpdateChip chip(*updater, &window);
    EXPECT_FALSE(chip.isVisible());

    answer(feed("2.4.0"));
    check();
    ASSERT_TRUE(presenter.updateSheet());
    EXPECT_TRUE(presenter.updateSheet()->isVisible());
    EXPECT_FALSE(chip.isVisible()) << "hidden while the sheet is open";

    presenter.updateSheet()->laterButton()->click();
    EXPECT_FALSE(updater->showUpdate());
    // The field changes at once, but the sheet may go only when the event loop runs, so its end is
    // waited for. The chip stays hidden until then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.updateSheet(); }, 5000));
    EXPECT_TRUE(chip.isVisible());
    EXPECT_EQ(chip.text(), "Update to 2.4.0");
    bothThemes(chip, "update-chip");

    chip.click();
    ASSERT_TRUE(presenter.updateSheet());
    EXPECT_TRUE(presenter.updateSheet()->isVisible());

    // Closing the sheet sets the field back; skipping keeps the offer.
    presenter.updateSheet()->reject();
    EXPECT_FALSE(updater->showUpdate());
    // Opens a new sheet before returning, which the next line relies on.
    updater->setShowUpdate(true);
    presenter.updateSheet()->skipButton()->click();
    EXPECT_FALSE(updater->showUpdate());
    EXPECT_TRUE(QTest::qWaitFor([&] { return chip.isVisible(); }, 5000)) << "a skipped version is still offered";

    // What's new: the sheet while notes wait; Continue closes it.
    updater->setWhatsNew(WhatsNew{"2.3.0", "## Hello\n- one"});
    ASSERT_TRUE(presenter.whatsNewSheet());
    EXPECT_EQ(presenter.whatsNewSheet()->title()->text(), "What's new in MirelTo 2.3.0");
    bothThemes(*presenter.whatsNewSheet(), "whats-new");
    QTest::keyClick(presenter.whatsNewSheet(), Qt::Key_Return);
    EXPECT_FALSE(updater->whatsNew());
    // Empty notes still open the sheet, with a sentence in their place.
    updater->setWhatsNew(WhatsNew{"2.3.0", ""});
    EXPECT_EQ(presenter.whatsNewSheet()->notes()->shownText(), "Release notes are not available offline.");
}

// Capsule and settings page watch one updater, so a check started from either must show in both.
TEST_F(UpdateViews, CapsuleAndStatusLineFollowTheCheck)
{
    UpdateStatusCapsule capsule(*updater, &window);
    QWidget main;
    capsule.setMainWindow([&] { return &main; });
    UpdatesSettingsView page(*updater, Telemetry::shared(), &window);
    page.resize(760, 600);
    capsule.show();
    page.show();

    // Never checked.
    EXPECT_EQ(capsule.capsule()->text(), "Check for updates");
    EXPECT_EQ(page.statusLine()->text(), "Not checked yet");
    EXPECT_EQ(page.actionButton()->text(), "Check now");
    bothThemes(page, "updates-page-never");

    // Checking: the spinner and a disabled "Check now".
    QByteArray current = feed("2.3.0");
    // answer() cannot delay a reply, so its replacement of the address is repeated here. The half
    // second leaves time to see the checking state.
    current.replace("URL", server.url("/a.zip").toUtf8());
    ServerReply slow = ServerReply::text(200, current, "application/json");
    slow.delayMs = 500;
    server.route("/latest.json", slow);
    // One spy serves the three checks below, as each wait() needs a new signal.
    QSignalSpy done(updater.get(), &Updater::lastCheckChanged);
    capsule.capsule()->click();
    ASSERT_TRUE(updater->checking());
    EXPECT_TRUE(capsule.capsule()->symbol().isEmpty());
    EXPECT_EQ(capsule.capsule()->text(), "Checking…");
    EXPECT_EQ(page.statusLine()->text(), "Checking…");
    EXPECT_FALSE(page.actionButton()->isEnabled());
    ASSERT_TRUE(done.wait(30000));

    // Up to date.
    EXPECT_EQ(capsule.capsule()->text(), "Up to date");
    EXPECT_EQ(page.statusLine()->text(), "You have the latest version");
    bothThemes(capsule, "capsule-up-to-date");

    // A failure: red status line with the message, the capsule offers a check.
    answer("nope", 500);
    page.actionButton()->click();
    ASSERT_TRUE(done.wait(30000));
    // The body is no JSON either, but the message names the HTTP status. The capsule shows no
    // error and simply offers another check.
    EXPECT_EQ(page.statusLine()->text(), "Could not read the update feed (HTTP 500)");
    EXPECT_EQ(page.statusLine()->colour(), Theme::red());
    EXPECT_EQ(capsule.capsule()->text(), "Check for updates");

    // Available: the capsule's update button, "Update…" on Return.
    answer(feed("2.4.0"));
    page.actionButton()->click();
    ASSERT_TRUE(done.wait(30000));
    // The manual check has raised the field; it is lowered so that Return and the click below can
    // each be seen to raise it again.
    updater->setShowUpdate(false);
    EXPECT_TRUE(capsule.updateButton()->isVisible());
    EXPECT_EQ(capsule.updateButton()->text(), "Update 2.4.0 available");
    EXPECT_EQ(page.statusLine()->text(), "Version 2.4.0 is available");
    EXPECT_EQ(page.actionButton()->text(), "Update…");
    bothThemes(page, "updates-page-available");
    bothThemes(capsule, "capsule-available");
    // The key is sent to a switch to show that Return reaches the page's main action from there.
    QTest::keyClick(page.autoCheckSwitch(), Qt::Key_Return);
    EXPECT_TRUE(updater->showUpdate());
    updater->setShowUpdate(false);
    capsule.updateButton()->click();
    EXPECT_TRUE(updater->showUpdate());
    // A failed installation keeps the offer, in red.
    updater->fail("The update has no app inside.");
    EXPECT_EQ(page.statusLine()->text(), "Version 2.4.0 is available");
    EXPECT_EQ(page.statusLine()->colour(), Theme::red());

    // Last checked, in the system locale.
    const QDateTime when = QDateTime(QDate(2026, 3, 4), QTime(9, 30), Qt::LocalTime);
    // The expected time is formatted with the same system locale, so the test holds on any
    // machine. 4 March 2026 is a Wednesday, which is day 3 for QLocale.
    const QString text = UpdatesSettingsView::checkedAt(when);
    EXPECT_TRUE(text.contains(QLocale::system().toString(QTime(9, 30), QLocale::ShortFormat))) << text.toStdString();
    EXPECT_TRUE(text.contains("2026")) << text.toStdString();
    EXPECT_FALSE(text.contains(QLocale::system().dayName(3))) << "no weekday";
}

// A failure's message, however long, shows whole in the status line, in red,
// at the page's widths.
TEST_F(UpdateViews, ALongFailureShowsWholeInTheStatusLine)
{
    UpdatesSettingsView page(*updater, Telemetry::shared(), &window);
    page.show();
    const QString message = UpdateInstall::folderProblem(QString());
    // Guards the test itself: a short message would fit on one line and prove nothing about
    // wrapping.
    ASSERT_GT(message.size(), 80);
    updater->fail(message);
    for (const int width : {760, 560}) {
        SCOPED_TRACE(width);
        page.resize(width, 600);
        // A new width can change the line breaks, these the height, and that the layout again, so
        // several rounds of events are allowed.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        WrappedText* line = page.statusLine();
        EXPECT_EQ(line->text(), message);
        // remove() changes a string in place, so a copy is used and the message stays whole for
        // the second width. Spaces are left out of the comparison because wrapping may drop them
        // at line ends.
        QString whole = message;
        EXPECT_EQ(line->shownLines().join(QString()).remove(u' '), whole.remove(u' ')) << "every character is shown";
        EXPECT_GT(line->shownLines().size(), 1);
        EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "every line has its room";
        EXPECT_LE(line->mapTo(&page, QPoint(line->width(), 0)).x(), page.width());
        EXPECT_EQ(line->colour(), Theme::red());
        bothThemes(page, QStringLiteral("updates-page-long-failure-%1").arg(width));
    }
}

// Uses its own Telemetry, so the shared one is neither emptied nor switched off.
TEST_F(UpdateViews, SwitchesWriteThroughTheServices)
{
    Defaults statsDefaults;
    Telemetry telemetry(statsDefaults);
    telemetry.track("tab.open", JSONValue::object({{"tab", "logs"}}));
    UpdatesSettingsView page(*updater, telemetry, &window);
    page.show();
    // The fixture stores nothing for this switch, so on is its default.
    EXPECT_TRUE(page.autoCheckSwitch()->isChecked());
    page.autoCheckSwitch()->click();
    EXPECT_EQ(defaults.boolean("updates.autoCheck"), false);
    page.autoInstallSwitch()->click();
    EXPECT_EQ(defaults.boolean("updates.autoInstall"), true);

    ASSERT_FALSE(telemetry.queue().empty());
    page.statisticsSwitch()->click();
    EXPECT_FALSE(telemetry.enabled());
    EXPECT_TRUE(telemetry.queue().empty()) << "emptied at once";
    page.statisticsSwitch()->click();
    EXPECT_TRUE(telemetry.enabled());
    // Switching back on does not bring the dropped events back.
    EXPECT_TRUE(telemetry.queue().empty());

    server.route("/v1/whatsnew", ServerReply::text(200, R"({"releases":[{"title":"T","body":"b"}]})", "application/json"));
    QSignalSpy shown(updater.get(), &Updater::whatsNewChanged);
    page.showNotesButton()->click();
    ASSERT_TRUE(shown.wait(30000));
    // The title becomes a second-level heading above the body. The release in the reply has no
    // version, and the notes carry the running one.
    EXPECT_EQ(updater->whatsNew(), (WhatsNew{"2.3.0", "## T\n\nb"}));
}

TEST_F(UpdateViews, AboutCopiesTheVersionAndFeaturesNameTheShortVersion)
{
    EXPECT_EQ(AboutView::copyText("2.3.0", "41"), "MirelTo 2.3.0 (41)");
    AboutView about(*updater, &window);
    about.resize(680, 340);
    about.show();
    // A known text goes in first, so that a version left from an earlier copy could not pass for
    // this one.
    QGuiApplication::clipboard()->setText("before");
    about.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "MirelTo 2.3.0 (" + AboutView::build() + ")");
    EXPECT_TRUE(about.copyButton()->copied());
    EXPECT_EQ(about.iconButtons().size(), 4u);
    bothThemes(about, "about");

    // The short form is the first two parts that are not empty: "1..4.5" skips the gap and gives
    // "1.4".
    for (auto [version, shortened] : {std::pair{"2.3.1", "2.3"}, std::pair{"2", "2"}, std::pair{"", ""},
                                      std::pair{"1..4.5", "1.4"}})
        EXPECT_EQ(FeaturesView::shortVersion(version), shortened) << version;

    Updater running(defaults, "2.3.1");
    FeaturesView features(running, &window);
    features.resize(1100, 800);
    features.show();
    EXPECT_EQ(features.chips().front()->text(), "v2.3.1");
    EXPECT_EQ(features.buttons().back()->text(), "What's new in 2.3");
    EXPECT_EQ(features.cards().size(), 8u);
    bothThemes(features, "features");

    EXPECT_FALSE(AboutView::open("not an address"));
    // A well-formed address is refused as well, so the scheme counts and not only the syntax.
    EXPECT_FALSE(AboutView::open("file:///etc/passwd"));
}

// Feeds the views a version of 10,002 characters and very long notes, and checks that their sizes
// keep to fixed bounds.
TEST_F(UpdateViews, HostileVersionsAndNotesStayInTheirBoxes)
{
    const QString version = "9." + QString(10'000, u'9');
    QByteArray lines;
    // Fills the notes to just past 64 KiB below the feed's limit; the rest leaves room for the
    // long version and the other fields, so the feed is still accepted.
    while (lines.size() < Updater::feedLimit - 65536)
        lines += "- a line of release notes with **bold** words\\n";
    answer(feed(version, ",\"notes\":\"" + lines + "\""));
    check();
    ASSERT_TRUE(updater->available());
    UpdateSheet sheet(*updater, &window);
    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.width(), 620);
    EXPECT_LE(sheet.notes()->height(), 320);
    EXPECT_LT(sheet.line()->shownText().size(), 200) << "elided";
    EXPECT_FALSE(sheet.grab().isNull());

    // Notes of 4 MiB in the what's-new sheet: cut, scrolled, drawn.
    QString huge;
    huge.reserve(4 << 20);
    while (huge.size() < (4 << 20))
        huge += QStringLiteral("- another line of notes\n");
    // Set directly, so the feed's size limit does not apply to these notes.
    updater->setWhatsNew(WhatsNew{version, huge});
    WhatsNewSheet notes(*updater, &window);
    notes.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(notes.width(), 600);
    EXPECT_LE(notes.notes()->height(), 320);
    // The tenth on top leaves room for a cut that does not fall exactly on the limit.
    EXPECT_LT(notes.notes()->shownText().size(), NotesBox::shownLimit + NotesBox::shownLimit / 10) << "cut";
    EXPECT_FALSE(notes.grab().isNull());

    UpdateChip chip(*updater, &window);
    // The chip hides while the update sheet is wanted, so the field is lowered first.
    updater->setShowUpdate(false);
    chip.show();
    EXPECT_LE(chip.sizeHint().width(), 500);
    UpdateStatusCapsule capsule(*updater, &window);
    capsule.show();
    EXPECT_LE(capsule.sizeHint().width(), 600);
    UpdatesSettingsView page(*updater, Telemetry::shared(), &window);
    page.resize(760, 600);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_LE(page.sizeHint().width(), 900);
    EXPECT_FALSE(page.grab().isNull());
}
