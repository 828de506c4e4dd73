/*
 * Checks how the appearance settings read and write their store, and how they follow the desktop's
 * colour scheme and change the window icon. Most tests write through a setter and then look at the
 * store, the revision text or the resolved palette; others fill a Defaults first and build the
 * settings from it. For the colour scheme, a private D-Bus daemon carries values from a fake
 * portal on its own thread to the settings on the main thread. The bus must run and the portal be
 * registered before the settings are built, because they ask for the scheme at creation.
 */
#include "UiTestSupport.h"

#include "ui/BundledImages.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>

using namespace mirelto;
using mirelto::test::UiFixture;

namespace {

// Gives the full key in the store: k("theme") is "appearance.theme". Tests use it to look at the
// store directly, without going through the getters they check.
QString k(const char* name)
{
    return QStringLiteral("appearance.") + QLatin1String(name);
}

} // namespace

TEST_F(UiFixture, FreshInstallHasTheDocumentedDefaults)
{
    EXPECT_EQ(settings->theme(), "midnight");
    EXPECT_EQ(settings->accent(), "");
    EXPECT_EQ(settings->density(), Density::regular);
    EXPECT_EQ(settings->textScale(), 1.0);
    EXPECT_EQ(settings->monoFont(), "SF Mono");
    EXPECT_FALSE(settings->hour12());
    EXPECT_TRUE(settings->showMs());
    EXPECT_FALSE(settings->altRows());
    EXPECT_TRUE(settings->glow());
    EXPECT_EQ(settings->radius(), 8.0);
    EXPECT_EQ(settings->language(), "system");
    EXPECT_EQ(settings->appIcon(), "radar");
    EXPECT_EQ(settings->palette().id, "midnight");
    // The accent text is empty, so this colour is the midnight palette's own accent.
    EXPECT_EQ(settings->accentHex(), 0x29B8CCu);
    // Reading at creation writes nothing back.
    EXPECT_TRUE(defaults->keys().isEmpty());
}

TEST(AppearanceSettingsStored, MalformedValuesFallBackAndKnownOnesAreKept)
{
    // Unknown names are treated in two ways: density and icon fall back to their defaults, while
    // theme, font and language keep the stored text.
    Defaults d;
    d.setString(k("density"), "roomy");
    d.setString(k("appIcon"), "classic");
    d.setString(k("theme"), "ocean");
    // The right number in the wrong type: the text "1.5" is not converted, so the scale stays at
    // 1.0. The radius "12" below likewise stays at 8.0.
    d.setString(k("textScale"), "1.5");
    d.setBool(k("showMs"), false);
    // A number does not count as a boolean. Read as one, 0 would turn the glow off, yet the
    // default true is expected.
    d.setNumber(k("glow"), 0);
    d.setString(k("radius"), "12");
    d.setString(k("monoFont"), "No Such Font");
    d.setString(k("language"), "xx");
    d.setString(k("icon"), "legacy");
    AppearanceSettings s(d, std::nullopt);
    EXPECT_EQ(s.density(), Density::regular);
    EXPECT_EQ(s.appIcon(), "radar");
    EXPECT_EQ(s.theme(), "ocean");
    // The setting keeps the name "ocean", but the palette it resolves to is the default one.
    EXPECT_EQ(s.palette().id, "midnight");
    EXPECT_EQ(s.textScale(), 1.0);
    EXPECT_FALSE(s.showMs());
    EXPECT_TRUE(s.glow());
    EXPECT_EQ(s.radius(), 8.0);
    EXPECT_EQ(s.monoFont(), "No Such Font");
    EXPECT_EQ(s.language(), "xx");
    EXPECT_FALSE(d.contains(k("icon"))) << "the old icon key is removed at start";

    // Each value here differs from its default, so these checks cannot pass through the fallback.
    Defaults good;
    good.setString(k("density"), "compact");
    good.setString(k("appIcon"), "sunset");
    good.setNumber(k("textScale"), 1.15);
    good.setBool(k("hour12"), true);
    AppearanceSettings s2(good, std::nullopt);
    EXPECT_EQ(s2.density(), Density::compact);
    EXPECT_EQ(s2.appIcon(), "sunset");
    EXPECT_EQ(s2.textScale(), 1.15);
    EXPECT_TRUE(s2.hour12());
}

TEST_F(UiFixture, EveryWriteIsStoredAtOnceWithItsTypeAndChangesTheRevision)
{
    struct Case {
        const char* key;
        std::function<void()> write;
        Defaults::Value stored;
    };
    // Each write must differ from the default, or the revision would stay the same and the check
    // below would fail. The language is left out because it does not change the revision. An icon
    // name that is not in the list is still stored as given.
    const std::vector<Case> cases = {
        {"theme", [&] { settings->setTheme("paper"); }, QString("paper")},
        {"accent", [&] { settings->setAccent("#EC4899"); }, QString("#EC4899")},
        {"density", [&] { settings->setDensity(Density::comfortable); }, QString("comfortable")},
        {"textScale", [&] { settings->setTextScale(1.25); }, 1.25},
        {"monoFont", [&] { settings->setMonoFont("Fira Code"); }, QString("Fira Code")},
        {"hour12", [&] { settings->setHour12(true); }, true},
        {"showMs", [&] { settings->setShowMs(false); }, false},
        {"altRows", [&] { settings->setAltRows(true); }, true},
        {"glow", [&] { settings->setGlow(false); }, false},
        {"radius", [&] { settings->setRadius(12); }, 12.0},
        {"appIcon", [&] { settings->setAppIcon("unknown-icon"); }, QString("unknown-icon")},
    };
    // Eleven writes must give eleven signals in all, so a setter that signals twice fails the
    // count just as a silent one does.
    QSignalSpy changed(settings.get(), &AppearanceSettings::changed);
    for (const auto& c : cases) {
        const QString before = settings->revision();
        c.write();
        EXPECT_EQ(defaults->value(k(c.key)), c.stored) << c.key;
        EXPECT_NE(settings->revision(), before) << c.key;
    }
    EXPECT_EQ(changed.count(), int(cases.size()));

    const QString before = settings->revision();
    settings->setLanguage("ru");
    EXPECT_EQ(defaults->string(k("language")), QString("ru"));
    EXPECT_EQ(settings->revision(), before) << "the language is read at the next start, not redrawn";
}

TEST_F(UiFixture, RevisionJoinsTheTwelveValues)
{
    // The dark flag depends on the machine that runs the test, so it is taken from the settings
    // rather than fixed.
    const QString dark = settings->systemDark() ? "true" : "false";
    // The empty accent leaves two bars side by side, and whole numbers keep one decimal: 1.0 and
    // 8.0, not 1 and 8.
    EXPECT_EQ(settings->revision(), "midnight||regular|1.0|SF Mono|false|true|false|true|8.0|" + dark + "|radar");
    settings->setTextScale(1.15);
    settings->setRadius(10.5);
    settings->setAccent("#22C55E");
    EXPECT_EQ(settings->revision(),
              "midnight|#22C55E|regular|1.15|SF Mono|false|true|false|true|10.5|" + dark + "|radar");
}

TEST_F(UiFixture, ResetStoresEveryDefaultAndKeepsTheLanguage)
{
    // Every setting is first moved off its default, so a reset that skipped one would show in the
    // stored values below.
    settings->setTheme("dune");
    settings->setAccent("#A855F7");
    settings->setDensity(Density::compact);
    settings->setTextScale(0.9);
    settings->setMonoFont("Menlo");
    settings->setHour12(true);
    settings->setShowMs(false);
    settings->setAltRows(true);
    settings->setGlow(false);
    settings->setRadius(4);
    settings->setAppIcon("lens");
    settings->setLanguage("de");
    settings->reset();

    EXPECT_EQ(settings->theme(), "midnight");
    EXPECT_EQ(settings->appIcon(), "radar");
    EXPECT_EQ(settings->language(), "de");
    EXPECT_EQ(defaults->string(k("language")), QString("de"));
    EXPECT_EQ(defaults->string(k("theme")), QString("midnight"));
    EXPECT_EQ(defaults->string(k("accent")), QString(""));
    EXPECT_EQ(defaults->string(k("density")), QString("regular"));
    EXPECT_EQ(defaults->number(k("textScale")), 1.0);
    EXPECT_EQ(defaults->string(k("monoFont")), QString("SF Mono"));
    EXPECT_EQ(defaults->boolean(k("hour12")), false);
    EXPECT_EQ(defaults->boolean(k("showMs")), true);
    EXPECT_EQ(defaults->boolean(k("altRows")), false);
    EXPECT_EQ(defaults->boolean(k("glow")), true);
    EXPECT_EQ(defaults->number(k("radius")), 8.0);
    EXPECT_EQ(defaults->string(k("appIcon")), QString("radar"));

    // A reset of settings that are already defaults still writes them all.
    Defaults fresh;
    AppearanceSettings untouched(fresh, std::nullopt);
    untouched.reset();
    // These are the eleven stored values that go into the revision; its twelfth, the dark flag,
    // comes from the system. A reset that also wrote the language would make it twelve keys.
    EXPECT_EQ(fresh.keys().size(), 11);
}

TEST_F(UiFixture, AccentTextIsSixHexDigitsAfterRemovingEveryHash)
{
    struct Case {
        const char* accent;
        std::optional<std::uint32_t> expected; // none: the palette's own accent
    };
    // The hashes go first, wherever they stand: "#2#9#B#8#C#C" becomes "29B8CC". What is left must
    // be exactly six hex digits. "+12345" and "0x1234" are six characters long and a lenient
    // number parser could take them, so each character has to be a digit.
    const std::vector<Case> cases = {
        {"", std::nullopt},         {"#29b8cc", 0x29B8CC},     {"##29B8CC", 0x29B8CC},
        {"29b8cc", 0x29B8CC},       {"#EC4899", 0xEC4899},     {"#2#9#B#8#C#C", 0x29B8CC},
        {"#29B8C", std::nullopt},   {"#12345", std::nullopt},  {"#GG0000", std::nullopt},
        {"29B8CC0", std::nullopt},  {" 29B8CC", std::nullopt}, {"-12345", std::nullopt},
        {"+12345", std::nullopt},   {"0x1234", std::nullopt},
    };
    // Graphite's own accent is 0xF59E0B. Under midnight it would be 0x29B8CC, the very colour many
    // cases spell out, and a rejected text would look like an accepted one.
    settings->setTheme("graphite");
    for (const auto& c : cases) {
        settings->setAccent(c.accent);
        EXPECT_EQ(settings->accentHex(), c.expected.value_or(0xF59E0B)) << c.accent;
    }
}

TEST(AppearanceSettingsLuminance, MatchesTheRelativeLuminanceFormula)
{
    struct Case {
        std::uint32_t rgb;
        double expected;
    };
    for (const Case& c : std::vector<Case>{{0xFFFFFF, 1.0},
                                           {0x000000, 0.0},
                                           {0x29B8CC, 0.391},
                                           {0x3B82F6, 0.236},
                                           {0xF97316, 0.325},
                                           {0x14B8A6, 0.372},
                                           {0xF59E0B, 0.439},
                                           {0xC084FC, 0.347}}) {
        // The expected values are rounded to three decimals, so the tolerance has to cover at
        // least half a unit of the last one.
        EXPECT_NEAR(AppearanceSettings::luminance(c.rgb), c.expected, 0.0015) << std::hex << c.rgb;
    }
    // Channel value 10 (s = 0.0392) lies below the 0.03928 threshold and
    // takes the linear branch.
    EXPECT_DOUBLE_EQ(AppearanceSettings::luminance(0x0A0000), 0.2126 * (10.0 / 255.0) / 12.92);
}

TEST(BundledImages, AnAbsentPictureIsLookedUpOnce)
{
    // The counter belongs to the whole process and other tests may have raised it, so only the
    // difference counts. The second request must be answered from the remembered miss.
    const int before = BundledImages::lookups();
    EXPECT_FALSE(BundledImages::image("Icons", "no-such-picture"));
    EXPECT_FALSE(BundledImages::image("Icons", "no-such-picture"));
    EXPECT_EQ(BundledImages::lookups(), before + 1);
    // A folder of ".." must not lead to pictures outside the bundled folders.
    EXPECT_FALSE(BundledImages::image("..", "ui/icons/edit-copy"));
}

TEST_F(UiFixture, AnIconWithoutPictureIsStoredAndLeavesTheWindowIconAlone)
{
    // The cache key changes when the icon is replaced, so an equal key afterwards shows that the
    // window icon was not touched.
    const qint64 before = QGuiApplication::windowIcon().cacheKey();
    settings->setAppIcon("classic");
    EXPECT_EQ(defaults->string(k("appIcon")), QString("classic"));
    EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), before);
}

// Every icon of the list is drawn: a square picture whose rounded body is
// opaque and whose corners are free, each unlike the others, and choosing one
// makes it the window icon.
TEST_F(UiFixture, EveryAppIconIsDrawnAndBecomesTheWindowIcon)
{
    QList<QImage> seen;
    for (const AppIconChoice& choice : AppIconChoice::all()) {
        // The picture is optional; the assertion below ends the test before an empty one is
        // dereferenced.
        const auto img = BundledImages::image("Icons", choice.id);
        ASSERT_TRUE(img) << choice.id.toStdString();
        EXPECT_EQ(img->size(), QSize(512, 512)) << choice.id.toStdString();
        EXPECT_EQ(img->pixelColor(256, 256).alpha(), 255) << choice.id.toStdString();
        // The body spans the 824-unit square of the 1024 canvas.
        EXPECT_EQ(img->pixelColor(54, 256).alpha(), 255) << choice.id.toStdString();
        // At 512 pixels the body is 412 wide and starts at x = 50, so column 54 lies just inside
        // it and column 46 just outside.
        EXPECT_EQ(img->pixelColor(46, 256).alpha(), 0) << choice.id.toStdString();
        // This point is ten pixels inside both edges of the body's square, so it is transparent
        // only when the corner is cut round.
        EXPECT_EQ(img->pixelColor(60, 60).alpha(), 0) << choice.id.toStdString() << " corner is rounded";
        // Comparing with all earlier pictures covers every pair once.
        for (const QImage& other : seen)
            EXPECT_NE(*img, other) << choice.id.toStdString();
        seen.append(*img);
        // With this variable set, the pictures are also saved there to be looked at; the checks do
        // not depend on it.
        if (const QByteArray dir = qgetenv("MIRELTO_RENDER_DIR"); !dir.isEmpty())
            img->save(QString::fromLocal8Bit(dir) + QStringLiteral("/icon-") + choice.id + QStringLiteral(".png"));

        const qint64 before = QGuiApplication::windowIcon().cacheKey();
        // Moves to another icon first, since the choice may already be the current one, as "radar"
        // is in a fresh fixture, and setting it again need not do anything.
        settings->setAppIcon(choice.id == "radar" ? "lens" : "radar");
        settings->setAppIcon(choice.id);
        EXPECT_NE(QGuiApplication::windowIcon().cacheKey(), before) << choice.id.toStdString();
        // A new key only shows that some icon was set; the centre pixel, with both pictures at 64
        // by 64, ties it to this choice.
        EXPECT_EQ(QGuiApplication::windowIcon().pixmap(64).toImage().pixelColor(32, 32),
                  img->scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(32, 32))
            << choice.id.toStdString();
    }
}

// A colour-scheme portal of our own on a private session bus.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Both counters are atomic because the slot runs on the portal's thread while the test sets
    // and reads them from the main thread.
    std::atomic<uint> scheme{0};
    std::atomic<int> reads{0};

public Q_SLOTS:
    // The slot is exported under its own name and signature, so both have to match the portal's
    // Read method for the call to arrive.
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        ++reads;
        if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant());
        // The portal wraps the value twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(scheme))));
    }
};

// Gives each test a message bus of its own, so neither the desktop's real portal nor its settings
// can affect the result.
class PortalBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without forking, the daemon stays the child that TearDown can terminate. It prints its
        // address on standard output, and its socket lies in the temporary folder.
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                   QStringLiteral("--address=unix:path=") + dir.filePath(QStringLiteral("bus"))});
        ASSERT_TRUE(bus.waitForStarted(10000)) << "dbus-daemon did not start; run scripts/bootstrap.sh";
        QElapsedTimer timer;
        timer.start();
        // A started process is not yet a bus that accepts clients, so this waits up to ten seconds
        // for the address line.
        while (!bus.canReadLine() && timer.elapsed() < 10000)
            bus.waitForReadyRead(200);
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon gave no address";
    }
    void TearDown() override
    {
        // The thread must have ended before the portal is deleted, or a slot could still be
        // running in the object. In tests without a portal the thread never ran and the pointer is
        // null, which delete accepts.
        if (portalThread.isRunning()) {
            portalThread.quit();
            portalThread.wait();
        }
        delete portal;
        // Qt keeps connections by name for the whole process. Left in place, these names would
        // give the next test a connection to this test's dead bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        bus.terminate();
        bus.waitForFinished(5000);
    }

    // Serves the portal from a thread of its own, since the settings ask it
    // with a blocking call from the main thread.
    void startPortal(uint initial)
    {
        portal = new FakePortal;
        portal->scheme = initial;
        portal->moveToThread(&portalThread);
        portalThread.start();
        QDBusConnection c = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
        ASSERT_TRUE(c.isConnected());
        // The object is registered before the service name, so whoever sees the name can already
        // call it.
        ASSERT_TRUE(c.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(c.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    // Sends the change signal only and leaves the portal's own `scheme` as it was. The value is
    // wrapped once here, while Read wraps it twice.
    void announce(uint value, const char* ns = "org.freedesktop.appearance")
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(ns) << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection(QStringLiteral("portal")).send(signal);
    }

    QDBusConnection client() { return QDBusConnection::connectToBus(address, QStringLiteral("client")); }

    // Declared before the process so that it is destroyed after it: the daemon's socket lies in
    // this folder.
    QTemporaryDir dir;
    QProcess bus;
    QString address;
    QThread portalThread;
    FakePortal* portal = nullptr;
};

TEST_F(PortalBus, SystemDarkFollowsTheDesktopColourScheme)
{
    // Must come before the settings are built, since they read the scheme in their constructor.
    startPortal(1);
    Defaults d;
    d.setString(k("theme"), "system");
    AppearanceSettings s(d, client());
    EXPECT_TRUE(s.systemDark());
    EXPECT_EQ(s.palette().id, "midnight");
    // One read at creation serves both getters above; they do not ask the portal again.
    EXPECT_EQ(portal->reads.load(), 1);

    const QString darkRevision = s.revision();
    QSignalSpy spy(&s, &AppearanceSettings::systemDarkChanged);
    // The portal would still answer 1 to a read, so turning light shows that the value was taken
    // from the signal itself.
    announce(2);
    ASSERT_TRUE(spy.wait(5000)) << "no SettingChanged arrived";
    EXPECT_FALSE(s.systemDark());
    EXPECT_EQ(s.palette().id, "daylight");
    EXPECT_NE(s.revision(), darkRevision);

    // Other settings of the portal change nothing.
    announce(1, "org.gnome.desktop.interface");
    announce(1);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(s.systemDark());
    // Two changes in all: to light, then back to dark.
    EXPECT_EQ(spy.count(), 2);

    // "No preference" falls back to the palette's lightness.
    announce(0);
    // Polls instead of waiting for a signal: the settings are dark now, and if the palette is dark
    // too, nothing changes and no signal comes.
    QTRY_COMPARE_WITH_TIMEOUT(s.systemDark(), AppearanceSettings::paletteIsDark(), 5000);
}

TEST_F(PortalBus, WithoutAPortalTheApplicationPaletteDecides)
{
    Defaults d;
    // The bus works here but nobody owns the portal's name, so the request fails; the second
    // settings object has no bus at all. Both must end at the palette.
    AppearanceSettings s(d, client());
    EXPECT_EQ(s.systemDark(), AppearanceSettings::paletteIsDark());
    AppearanceSettings noBus(d, std::nullopt);
    EXPECT_EQ(noBus.systemDark(), AppearanceSettings::paletteIsDark());
    EXPECT_EQ(AppearanceSettings::darkFromColorScheme(1), true);
    EXPECT_EQ(AppearanceSettings::darkFromColorScheme(2), false);
    // An empty result means that the scheme decides nothing, which holds for 0 as well as for
    // unknown numbers such as 7.
    EXPECT_EQ(AppearanceSettings::darkFromColorScheme(0), std::nullopt);
    EXPECT_EQ(AppearanceSettings::darkFromColorScheme(7), std::nullopt);
}

TEST_F(UiFixture, ApplicationPaletteChangeIsFollowedWithoutAPortal)
{
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette original = QGuiApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::WindowText, QColor(10, 10, 10));
    // Only the "system" theme lets the dark flag choose the palette, which the "daylight" check
    // below relies on.
    settings->setTheme("system");
    QGuiApplication::setPalette(dark);
    // Gives the settings a chance to handle the palette change before they are asked. Going dark
    // and then light makes at least one step a real change, whatever the palette was before.
    QCoreApplication::processEvents();
    EXPECT_TRUE(settings->systemDark());
    QGuiApplication::setPalette(light);
    QCoreApplication::processEvents();
    EXPECT_FALSE(settings->systemDark());
    EXPECT_EQ(settings->palette().id, "daylight");
    QGuiApplication::setPalette(original);
}

#include "AppearanceSettingsTest.moc"
