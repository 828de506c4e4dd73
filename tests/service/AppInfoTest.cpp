/*
 * Checks how the device identifier is derived from candidate files and a Defaults store, what form
 * the version strings have, and how a service address is built and judged secure. The identifier
 * tests write their own files into a temporary directory and pass the paths with a local Defaults
 * to machineID, so both the file route and the stored fallback can be forced. The address test
 * sets the base through the same kind of store, then runs a table of URLs through isSecure.
 */
#include "service/AppInfo.h"
#include "service/ServiceAPI.h"
#include "platform/Defaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace mirelto;

namespace {

// The returned path is ready to read: the QFile destructor flushes and closes on return. The
// directory must outlive the path, since QTemporaryDir removes its content when destroyed.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// The fixed 8 is the UUID version digit, and [89AB] keeps the two variant bits at binary 10.
const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-8[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));

} // namespace

TEST(AppInfo, MachineIdIsAStableKeyedHashAndNeverTheMachineIdText)
{
    QTemporaryDir dir;
    const QByteArray raw = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    const QString file = writeFile(dir, "machine-id", raw + "\n");
    const QString other = writeFile(dir, "other-id", "00112233445566778899aabbccddeeff\n");
    Defaults defaults;

    const QString id = AppInfo::machineID({file}, defaults);
    EXPECT_TRUE(upperUuid.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(AppInfo::machineID({file}, defaults), id) << "the same on every run";
    QString digits = id;
    digits.remove(u'-');
    EXPECT_NE(digits.toLower(), QString::fromLatin1(raw));
    // The first eight digits fill the first UUID group, so this also catches a partial copy that
    // the whole-text comparison misses.
    EXPECT_FALSE(id.toLower().contains(QString::fromLatin1(raw.left(8))));
    EXPECT_NE(AppInfo::machineID({other}, defaults), id);
    EXPECT_FALSE(defaults.contains("device.machineId")) << "nothing is stored while the machine id is readable";

    // The process-wide value comes from the system's file and stays put.
    EXPECT_EQ(AppInfo::machineID(), AppInfo::machineID());
    // A host without that file may get a stored identifier, whose form is looser, so the pattern
    // is not required there.
    EXPECT_TRUE(upperUuid.match(AppInfo::machineID()).hasMatch() || !QFile::exists("/etc/machine-id"));
}

TEST(AppInfo, WithoutAUsableMachineIdAStoredIdentifierIsMadeOnceAndKept)
{
    QTemporaryDir dir;
    const QStringList unusable = {dir.filePath("missing"), writeFile(dir, "garbage", "not a machine id\n"),
                                  writeFile(dir, "zeros", QByteArray(32, '0') + "\n"),
                                  writeFile(dir, "short", "3d1219c7\n")};
    Defaults defaults;
    const QString made = AppInfo::machineID(unusable, defaults);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F-]{36}$").match(made).hasMatch()) << made.toStdString();
    EXPECT_EQ(defaults.string("device.machineId"), made);
    // The second call must read back what the first stored; a newly made identifier would differ.
    EXPECT_EQ(AppInfo::machineID(unusable, defaults), made);

    // A stored identifier of any form is used as it is.
    defaults.setString("device.machineId", "kept-as-is");
    EXPECT_EQ(AppInfo::machineID(unusable, defaults), QStringLiteral("kept-as-is"));
}

TEST(AppInfo, VersionsComeFromTheBuildAndTheDistribution)
{
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(AppInfo::appVersion()).hasMatch());
    EXPECT_NE(AppInfo::appVersion(), QStringLiteral("0.0.0")) << "the build gives its version";
    EXPECT_FALSE(AppInfo::osVersion().isEmpty());
}

TEST(ServiceAPI, EndpointsAreTheBaseAndPathAsTextAndOnlyHttpsOrLocalHttpIsSecure)
{
    Defaults defaults;
    EXPECT_EQ(ServiceAPI::endpoint("/v1/connect/cert", defaults).toString(),
              ServiceAPI::defaultBase() + "/v1/connect/cert");
    EXPECT_TRUE(ServiceAPI::defaultBase().startsWith("https://"));
    defaults.setString("service.api", "https://api.example.test/");
    // Base and path are joined without tidying, so a base ending in a slash gives two.
    EXPECT_EQ(ServiceAPI::endpoint("/v1/telemetry", defaults).toString(), "https://api.example.test//v1/telemetry");
    defaults.setString("service.api", "http://exa mple.test");
    EXPECT_TRUE(ServiceAPI::endpoint("/v1/telemetry", defaults).isEmpty());

    const struct {
        const char* url;
        bool secure;
    } cases[] = {
        {"https://api.example.test/v1/connect/cert", true},
        {"https://192.168.1.20:8443/x", true},
        {"http://127.0.0.1:9797/x", true},
        {"http://localhost/x", true},
        {"http://LOCALHOST:80/x", true},
        {"http://192.168.1.20/x", false},
        {"http://127.0.0.2/x", false},
        {"http://localhost.example.test/x", false},
        {"http://127.0.0.1.example.test/x", false},
        {"http://localhost@example.test/x", false},
        {"http://[::1]/x", false},
        {"ftp://127.0.0.1/x", false},
        {"api.example.test/v1/connect/cert", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceAPI::isSecure(QUrl(QString::fromUtf8(c.url))), c.secure) << c.url;
}
