/*
 * Drives saving, opening and handed-over arguments of session files, with the file chooser
 * replaced by a lambda that returns a path, or an empty string to cancel. The fixture fills a
 * store with one live device; the tests save it to a temporary folder, load it back and read the
 * outcome from the store. Loading goes on after open returns, so they turn the event loop until a
 * session is there.
 */
#include "localisation/L10n.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "store/views/SessionFilePanel.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

JSONValue msg(const char* json)
{
    return *JSONValue::parseUtf8(QByteArray(json)).value;
}

struct Panel : ::testing::Test {
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    QTemporaryDir dir;

    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        ASSERT_TRUE(dir.isValid());
        const QUuid conn = QUuid::createUuid();
        // Both messages share one connection id, so they land on a single device, which the open
        // test counts on.
        for (const char* m : {R"({"t":"hello","app":"My Shop","platform":"ios"})", R"({"t":"log","msg":"one"})"}) {
            store.handle(conn, msg(m), true);
            store.record(conn, msg(m));
        }
    }
};

TEST_F(Panel, SaveProposesTheNameWritesTheChosenFileOrShowsWhyNot)
{
    QString proposed;
    int asked = 0;
    SessionFilePanel::save(nullptr, store, [&](QWidget*, const QString& name) {
        ++asked;
        proposed = name;
        return QString();
    });
    EXPECT_EQ(asked, 1);
    // The space of the app name "My Shop" becomes an underscore in the proposed name.
    EXPECT_TRUE(proposed.startsWith(u"My_Shop-")) << proposed.toStdString();
    EXPECT_TRUE(proposed.endsWith(u".mirelto"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    const QString path = dir.filePath(QStringLiteral("a.mirelto"));
    SessionFilePanel::save(nullptr, store, [&](QWidget*, const QString&) { return path; });
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(store.sessionError().isEmpty());

    // New files cannot be created directly under /proc, even by root, so this save fails whoever
    // runs the tests.
    SessionFilePanel::save(nullptr, store, [&](QWidget*, const QString&) { return QStringLiteral("/proc/a.mirelto"); });
    EXPECT_FALSE(store.sessionError().isEmpty());
}

TEST_F(Panel, OpenReplaysTheChosenFileBehindProgressAndCancelChangesNothing)
{
    const QString path = dir.filePath(QStringLiteral("b.mirelto"));
    SessionFilePanel::save(nullptr, store, [&](QWidget*, const QString&) { return path; });
    QWidget window;

    SessionFilePanel::open(&window, store, [](QWidget*, const QString&) { return QString(); });
    EXPECT_FALSE(store.session());
    EXPECT_FALSE(store.loadingSession());
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_TRUE(store.devices()[0].connected);

    SessionFilePanel::open(&window, store, [&](QWidget*, const QString& proposed) {
        EXPECT_TRUE(proposed.isEmpty());
        return path;
    });
    // No event loop has turned since open returned, so the load must still be under way here.
    EXPECT_TRUE(store.loadingSession());
    EXPECT_TRUE(window.findChild<QProgressDialog*>(QStringLiteral("sessionProgress")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.session().has_value(); }, 30000));
    EXPECT_EQ(store.session()->name, u"b.mirelto");
    ASSERT_EQ(store.devices().size(), 1u);
    // The device now comes from the file, so the count stays at one but it is no longer connected.
    EXPECT_FALSE(store.devices()[0].connected);
    // The dialog may outlive the arrival of the session, so its end is awaited separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QProgressDialog*>(QStringLiteral("sessionProgress")); }, 5000));

    SessionFilePanel::open(&window, store, [&](QWidget*, const QString&) { return dir.filePath("missing.mirelto"); });
    EXPECT_FALSE(store.sessionError().isEmpty());
    // A failed open reports its error and leaves the session loaded before it in place.
    EXPECT_EQ(store.session()->name, u"b.mirelto");
}

TEST_F(Panel, HandedArgumentsOpenOnlySessionFiles)
{
    const QString path = dir.filePath(QStringLiteral("c d.mirelto"));
    SessionFilePanel::save(nullptr, store, [&](QWidget*, const QString&) { return path; });
    // The copy holds a valid session, so its refusal below rests on the file name's ending, not on
    // the content.
    QFile::copy(path, dir.filePath(QStringLiteral("c.json")));
    EXPECT_FALSE(SessionFilePanel::openHanded(nullptr, store, QStringLiteral("mirelto://share/abc")));
    EXPECT_FALSE(SessionFilePanel::openHanded(nullptr, store, dir.filePath(QStringLiteral("c.json"))));
    EXPECT_FALSE(SessionFilePanel::openHanded(nullptr, store, dir.filePath(QStringLiteral("none.mirelto"))));
    EXPECT_FALSE(store.loadingSession());
    // This time the file arrives as a file URL; the session name must still show the space.
    EXPECT_TRUE(SessionFilePanel::openHanded(nullptr, store, QUrl::fromLocalFile(path).toString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.session().has_value(); }, 30000));
    EXPECT_EQ(store.session()->name, u"c d.mirelto");
}

} // namespace
