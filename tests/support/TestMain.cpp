#include "support/TestMain.h"

#include "localisation/HTTPEngineTexts.h"
#include "platform/Defaults.h"
#include "performance/NativeSampler.h"
#include "platform/KeychainStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelto::test {

namespace {
std::string& home()
{
    static std::string h;
    return h;
}

// The folders of the font packages scripts/bootstrap.sh installs. Tests see
// only these, so none depends on a font that merely happens to be on the
// machine.
const char* const kBootstrapFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu",         // fonts-dejavu-core
    "/usr/share/fonts/opentype/inter",          // fonts-inter
    "/usr/share/fonts/truetype/jetbrains-mono", // fonts-jetbrains-mono
    "/usr/share/fonts/truetype/noto",           // fonts-noto-core
    "/usr/share/fonts/opentype/noto",           // fonts-noto-cjk
    "/usr/share/fonts/truetype/firacode",       // fonts-firacode
};

// A fontconfig configuration over the bootstrap's fonts alone, with the
// system's rules and its font caches (a private cache would rescan the CJK
// fonts in every test process).
std::string writeFontConfig(const std::string& folder)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      "<fontconfig>\n";
    for (const char* dir : kBootstrapFontFolders)
        xml += std::string("  <dir>") + dir + "</dir>\n";
    xml += "  <cachedir>/var/cache/fontconfig</cachedir>\n"
           "  <cachedir>" + folder + "/cache/fontconfig</cachedir>\n"
           "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
           "</fontconfig>\n";
    const std::string path = folder + "/fonts.conf";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fwrite(xml.data(), 1, xml.size(), f);
        std::fclose(f);
    }
    return path;
}

struct RemoveHome {
    ~RemoveHome()
    {
        if (!home().empty())
            QDir(QString::fromStdString(home())).removeRecursively();
    }
};
} // namespace

void prepareEnvironment()
{
    char pattern[] = "/tmp/mirelto-test-XXXXXX";
    if (char* dir = mkdtemp(pattern))
        home() = dir;
    static RemoveHome cleanup;
    const std::string h = home();
    setenv("HOME", h.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (h + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (h + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (h + "/runtime").c_str(), 1);
    QDir().mkpath(QString::fromStdString(h + "/runtime"));
    chmod((h + "/runtime").c_str(), 0700);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No test finds the machine's adb, whose server would outlive it; a test
    // that wants one puts a fake under $ANDROID_HOME/platform-tools.
    setenv("ANDROID_HOME", (h + "/android-sdk").c_str(), 1);
    setenv("ANDROID_SDK_ROOT", (h + "/android-sdk").c_str(), 1);
    QDir().mkpath(QString::fromStdString(h + "/android-sdk"));
    NativeSampler::setPathSearch(false);
    // The fonts, theme and style are the same on every machine: no desktop
    // theme plugin or style of the user's session takes part. A test that
    // needs other fonts hands its child process a configuration of its own.
    const char* fonts = std::getenv("MIRELTO_TEST_FONTCONFIG");
    const std::string fontConfig = fonts && *fonts ? std::string(fonts) : writeFontConfig(h);
    setenv("FONTCONFIG_FILE", fontConfig.c_str(), 1);
    unsetenv("FONTCONFIG_PATH");
    unsetenv("QT_QPA_PLATFORMTHEME");
    unsetenv("QT_STYLE_OVERRIDE");
    // Nothing here may reach the user's session bus or keyring, nor the
    // machine's system bus (an Avahi client there would advertise on the real
    // network). Tests that want a bus start a private one.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + h + "/no-system-bus").c_str(), 1);
    // Loopback requests must not be handed to a proxy of the machine's.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        unsetenv(name);
    auto defaults = std::make_shared<Defaults>();
    // The product's service is a closed loopback port unless a test points
    // the setting at a server of its own.
    defaults->setString(QStringLiteral("service.api"), QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    defaults->setString(QStringLiteral("updates.feedURL"),
                        QStringLiteral("http://127.0.0.1:%1/downloads/updates/linux/latest.json").arg(closedPort()));
    // A shown main window starts the guide; its first-run tour would cover
    // the window a second later. Tests of the tour turn this off themselves.
    defaults->setBool(QStringLiteral("guide.tourDone"), true);
    Defaults::setStandard(defaults);
    // Tests that want a real keyring start a PrivateSecretService and install
    // the Secret Service backend themselves.
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
    // As the application does at start.
    HTTPEngineTexts::install();
}

int runAll(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

const char* scratchHome() { return home().c_str(); }

} // namespace mirelto::test
