#pragma once

#include "json/JSONValue.h"
#include "store/SystemPushSender.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mirelto {

struct Device;

// A real notification for the app under development: an APNs file through
// the iOS Simulator's tool, or an FCM broadcast through adb on an Android
// emulator. Every operation blocks on its tools, so none runs on the UI thread.
namespace SystemPush {

using Outcome = SystemPushOutcome;

struct SimulatorApp {
    QString udid;
    QString bundle;
    // The .app folder's name, then the display name and bundle name when declared.
    QStringList names;
    bool operator==(const SimulatorApp&) const = default;
};

struct ToolResult {
    // The exit status, -1 when the tool could not start or was cut off.
    int status = -1;
    // Absent when not UTF-8; standard error also when empty.
    std::optional<QString> out;
    std::optional<QString> err;
    // The tool ran past its time limit and was killed.
    bool cutOff = false;
};

// Where the tools of the iOS path are and how long any tool may run; tests
// point them at scripts and fixtures.
struct Tools {
    QString ps = QStringLiteral("/bin/ps");
    QString xcrun = QStringLiteral("/usr/bin/xcrun");
    // The string entries of an app's Info.plist; empty when it cannot be read.
    std::function<QVariantMap(const QString& appPath)> infoPlist;
    QString temporaryFolder;
    int limitMs = 20000;
};
// The tools of this computer.
Tools defaultTools();
// The tools the store's pushes use: this computer's unless a test set others
// (none restores them).
Tools currentTools();
void setTools(std::optional<Tools> tools);

// Kept of each of a tool's output streams.
constexpr qsizetype outputLimit = 1024 * 1024;

const QSet<QString>& reserved();

// The key that matches a simulator's app to a connected app: lower-cased,
// only letters and digits kept ("My App-2" gives "myapp2").
QString normalized(const QString& name);
// "mirelto-" and the milliseconds since 1970.
QString messageID();
JSONValue apns(const JSONValue& payload, const QString& id);
std::vector<std::pair<QString, QString>> fcmExtras(const JSONValue& payload, const QString& id);
QString text(const JSONValue& value);
QString adbCommand(const QString& package, const std::vector<std::pair<QString, QString>>& extras);
std::vector<SimulatorApp> simulatorApps(const QString& psOutput,
                                        const std::function<QVariantMap(const QString&)>& infoPlist);
std::optional<SimulatorApp> pick(const std::vector<SimulatorApp>& apps, const QString& appName);
QString firstLine(const QString& text);
ToolResult run(const QString& program, const QStringList& args, int limitMs);

// The string entries of the Info.plist (XML form) of an app folder inside a
// simulator's data/Containers/Bundle/Application/, read up to 1 MiB; anything
// else gives nothing.
QVariantMap readInfoPlist(const QString& appPath);

Outcome sendIOS(const Device& device, const JSONValue& payload, const Tools& tools = defaultTools());
Outcome sendAndroid(const std::optional<QString>& adb, const std::optional<QString>& serial,
                    const std::optional<QString>& package, const JSONValue& payload, int limitMs = 20000);

} // namespace SystemPush

} // namespace mirelto
