#pragma once

#include "updater/Updater.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace mirelto::UpdateInstall {

// The file our release archive ships in the install folder; only a folder
// holding it is ever replaced.
inline constexpr const char* markerName = ".mirelto-install";

// Why an installation attempt ends; `message` is what the user reads.
struct Failure {
    QString message;
};

// What prepare() works on; copies, so it runs on any thread.
struct Job {
    UpdateInfo update;
    // The downloaded archive.
    QString zip;
    // The folder of this attempt under the temporary folder.
    QString work;
    // The running installation, replaced by the script.
    QString installFolder;
    // Made by prepare() beside the install folder; the new folder is unpacked there.
    QString staging;
    // The raw Ed25519 key releases are signed with; empty when none is set.
    QByteArray publicKey;
    // The process the script waits for.
    qint64 pid = 0;
};

// Empty when `folder` can replace itself: it holds the marker, and it and
// its parent belong to this user and are writable. Otherwise the message.
QString folderProblem(const QString& folder);

// The text signed for a release: binds the digest to the version.
QByteArray signedText(const QString& version, const QString& digest);

// The script that waits for `pid`, swaps the folders ($1 the install folder,
// $2 the new one, $3 the staging folder) and starts the new build.
QByteArray script(qint64 pid);

struct ToolResult {
    int status = -1;
    QString output;
};
// Runs a program (no shell) to its end with both output channels in one text.
ToolResult run(const QString& program, const QStringList& args, int timeoutMs = 300'000);

// Verifies, unpacks and checks the update, writes the script and starts it;
// throws Failure. Reports each stage through `progress`. Off the UI thread.
void prepare(const Job& job, const std::function<void(const QString&)>& progress);

// Texts the sheet shows.
QString damagedText();
QString unsignedText();

} // namespace mirelto::UpdateInstall
