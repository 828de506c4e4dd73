#pragma once

#include <QString>

#include <functional>

namespace mirelto {

class JSONValue;

// The JSON files of the backend tools: one folder per tool under
// MirelTo/ in the user's data folder. Folders are private to the user (0700)
// and every file is 0600, since state files hold header values and texts
// that may carry credentials.
namespace BackendFiles {

// The folder of one tool, created (with its parents) on every call. A
// failure to create it is left to the following write to report.
QString folder(const QString& name);
QString path(const QString& folderName, const QString& file);

// Writes `value` pretty-printed with sorted keys and "/" as "\/", atomically.
// A value that cannot be encoded writes nothing. Gives false, and the reason
// in `error`, when nothing was written.
bool save(const JSONValue& value, const QString& folderName, const QString& file, QString* error = nullptr);

// Reads a file and hands its JSON to `decode`, which gives false when the
// content does not fit its records. A missing file is silent and leaves the
// caller's fallback. A file that exists but does not read, parse or decode is
// moved aside before any save can replace it; the result is then the notice
// to show, else empty.
QString load(const QString& folderName, const QString& file, const std::function<bool(const JSONValue&)>& decode);

// Files larger than this are not read; they are set aside like bad ones.
inline constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

// The notice for a file that could not be written.
QString writeNotice(const QString& path, const QString& reason);

// Saves like `save`; gives the write notice when nothing was written, else empty.
QString saveOrNotice(const JSONValue& value, const QString& folderName, const QString& file);

} // namespace BackendFiles

// Dates of the backend files: seconds since 2001-01-01 00:00:00 UTC, with
// their fraction. Kept in that form, so a date read and written again does
// not change.
namespace ReferenceDate {
inline constexpr double unixOffset = 978307200.0;
// The present moment, to the microsecond.
double now();
} // namespace ReferenceDate

} // namespace mirelto
