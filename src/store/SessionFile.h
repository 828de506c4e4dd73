#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace mirelto {

class AppStore;

// Saved capture sessions on disk. The dialogs live with the views; these take
// a path and report every failure through the store's session error.
namespace SessionFile {

// The file type of sessions, a kind of JSON installed with the application.
const QString& type();
inline constexpr const char* suffix = "mirelto";

// Reads the file and replays it into the store. On a failure the store is
// unchanged and its session error says why; returns whether it opened.
bool open(AppStore& store, const QString& path);
// The same without stopping the window (AppStore::beginLoadSession): false
// when the file cannot be read; the checks and the replay follow from the
// event loop, and their failure lands in the session error too.
bool begin(AppStore& store, const QString& path);

// Writes session bytes taken from the store to `path` through a temporary
// file, so a failed write leaves any earlier file whole. A failure sets the
// store's session error; returns whether the file was written.
bool write(AppStore& store, const QString& path, const QByteArray& bytes);
// Takes the session from the store and writes it; false when there is none.
bool save(AppStore& store, const QString& path);

// The name a save proposes: the focus app's name (or "session"), the UTC
// time to the second and the session suffix, e.g. My_App-2025-03-03T14-05-09.mirelto.
QString proposedName(const AppStore& store, const QDateTime& now);

} // namespace SessionFile
} // namespace mirelto
