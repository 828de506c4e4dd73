#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace mirelto::Files {

// Writes `bytes` to `path` through a temporary file and a rename, creating the
// folder when needed (owner-only when `permissions` are). On failure returns
// false and says why in `error`.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                     QFileDevice::Permissions permissions = {});

// Makes a folder and any missing folders above it, each owner-only (0700);
// true when the folder exists afterwards.
bool makePrivateFolder(const QString& path);

// Moves an unreadable file out of the way ("<name>.unreadable-<time>", owner
// only) so that nothing overwrites it; returns the new path (empty when it
// could not move).
QString setAside(const QString& path);

// The folder of one feature under the per-user data location
// (~/.local/share/MirelTo/<feature>), created when missing.
QString featureFolder(const QString& feature);

} // namespace mirelto::Files
