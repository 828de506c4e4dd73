#pragma once

#include <QFileDevice>
#include <QString>

#include <functional>

namespace mirelto {

class JSONValue;

// The JSON files of the features (API client, backend tools…), one folder per
// feature under MirelTo/ in the user's data folder. Folders are private to
// the user (0700) and files 0600: they hold requests, headers and texts that
// may carry credentials.
namespace FeatureFiles {

inline constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The feature's folder, created (with its parents) and made private on every
// call. A failure to create it is left to the following write to report.
QString folder(const QString& feature);
// Creates the folder (with its parents) and makes it and its parent private.
void makePrivateFolder(const QString& path);

// Writes `value` pretty-printed with sorted keys, atomically, 0600. A value
// that cannot be encoded writes nothing. Gives false, and the reason in
// `error`, when nothing was written. With `maxBytes`, a text larger than the
// reader takes is not written either, so the old file stays readable.
bool writeJSON(const QString& path, const JSONValue& value, bool escapeSlash, QString* error = nullptr,
               qint64 maxBytes = 0);

struct ReadResult {
    enum class Status { missing, ok, unreadable };
    Status status = Status::missing;
    // Where an unreadable file was moved; empty when it could not be moved.
    QString aside;
};

// Reads a file and hands its JSON to `decode`, which gives false when the
// content does not fit its records. A file that exists but is larger than
// `maxBytes` or does not read, parse or decode is moved aside (kept 0600), so
// that no save can replace it.
ReadResult readJSON(const QString& path, qint64 maxBytes, const std::function<bool(const JSONValue&)>& decode);

} // namespace FeatureFiles
} // namespace mirelto
