/*
 * Stores feature data as JSON files with owner-only access, adding size limits and a decode check
 * on top of Files. A write encodes and measures the text before touching the disk; a read reports
 * missing, ok or unreadable, and moves the file away in the last case.
 */
#include "platform/FeatureFiles.h"

#include "platform/Files.h"
#include "json/JSONValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mirelto::FeatureFiles {

namespace {
constexpr QFileDevice::Permissions privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}

QString folder(const QString& feature)
{
    const QString dir = Files::featureFolder(feature);
    makePrivateFolder(dir);
    return dir;
}

void makePrivateFolder(const QString& path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, privateFolder);
    // The parent is tightened too, so for MirelTo/x both MirelTo and x end up 0700. Pass only
    // paths whose parent may be closed to other users.
    QFile::setPermissions(QFileInfo(path).absolutePath(), privateFolder);
}

bool writeJSON(const QString& path, const JSONValue& value, bool escapeSlash, QString* error, qint64 maxBytes)
{
    JSONWriteOptions options;
    options.pretty = true;
    options.escapeSlash = escapeSlash;
    options.allowScalars = true;
    const JSONWriteResult written = value.write(options);
    if (!written.ok) {
        if (error)
            *error = QStringLiteral("the value could not be encoded as JSON");
        return false;
    }
    // The limit applies to the encoded bytes, and 0 means no limit. The message shifts by 20 to
    // show megabytes: 8388608 reads as 8.
    if (maxBytes > 0 && written.bytes.size() > maxBytes) {
        if (error)
            *error = QStringLiteral("the file would be larger than %1 MB and could not be read back")
                         .arg(maxBytes >> 20);
        return false;
    }
    return Files::writeAtomically(path, written.bytes, error, privateFile);
}

ReadResult readJSON(const QString& path, qint64 maxBytes, const std::function<bool(const JSONValue&)>& decode)
{
    QFile f(path);
    if (!f.exists())
        return {};
    bool good = false;
    if (f.size() <= maxBytes && f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        f.close();
        JSONParseOptions options;
        options.allowScalars = true;
        const JSONParseResult parsed = JSONValue::parseUtf8(bytes, options);
        // `decode` runs only on a successful parse. Anything it filled in before giving false is
        // still there, so the caller should discard it unless the status is ok.
        good = parsed && decode(*parsed.value);
    }
    if (good)
        return {ReadResult::Status::ok, {}};
    const QString aside = Files::setAside(path);
    if (!aside.isEmpty())
        QFile::setPermissions(aside, privateFile);
    return {ReadResult::Status::unreadable, aside};
}

} // namespace mirelto::FeatureFiles
