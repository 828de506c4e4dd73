/*
 * Keeps the backend tools' JSON files in feature folders with owner-only permissions. save encodes
 * a value and passes the bytes to an atomic write; load parses a file and lets the caller's decode
 * judge the result. A file that fails either step is moved aside, so the next save does not
 * overwrite it. load reports trouble as text for the user, with an empty string when there is
 * nothing to say.
 */
#include "backend/BackendFiles.h"

#include "localisation/FeatureStrings.h"
#include "platform/Files.h"
#include "store/JSONValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace mirelto {

namespace {

constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit too, or its owner could not reach the files inside.
constexpr QFileDevice::Permissions privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString unreadableNotice(const QString& path, const QString& aside)
{
    if (aside.isEmpty())
        return BL::t(L10nText::of("{1} could not be read, and it could not be moved aside either. It will be "
                                  "replaced at the next save.",
                                  path),
                     L10nText::of("Не удалось прочитать {1} и не удалось отложить его в сторону. Файл будет "
                                  "заменён при следующем сохранении.",
                                  path));
    return BL::t(L10nText::of("{1} could not be read. It was moved to {2}, and the tool starts empty.", path, aside),
                 L10nText::of("Не удалось прочитать {1}. Файл перемещён в {2}, инструмент начинает с пустого "
                              "состояния.",
                              path, aside));
}

} // namespace

namespace BackendFiles {

QString folder(const QString& name)
{
    const QString dir = Files::featureFolder(name);
    // Set on each call, so a folder that already existed with wider access is narrowed as well,
    // and its parent with it.
    QFile::setPermissions(dir, privateFolder);
    QFile::setPermissions(QFileInfo(dir).absolutePath(), privateFolder);
    return dir;
}

QString path(const QString& folderName, const QString& file)
{
    return folder(folderName) + QLatin1Char('/') + file;
}

bool save(const JSONValue& value, const QString& folderName, const QString& file, QString* error)
{
    JSONWriteOptions options;
    options.pretty = true;
    options.escapeSlash = true;
    options.allowScalars = true;
    // Encoding comes before any file access, so a value that cannot become JSON leaves the stored
    // file as it was.
    const JSONWriteResult written = value.write(options);
    if (!written.ok) {
        if (error)
            *error = QStringLiteral("the value could not be encoded as JSON");
        return false;
    }
    return Files::writeAtomically(path(folderName, file), written.bytes, error, privateFile);
}

QString load(const QString& folderName, const QString& file, const std::function<bool(const JSONValue&)>& decode)
{
    const QString target = path(folderName, file);
    QFile f(target);
    // A missing file is no error: decode is not called and the caller keeps the state it has.
    if (!f.exists())
        return {};
    bool good = false;
    // The size is tested before reading, so an oversized file is not pulled into memory; it ends
    // up set aside, like one that cannot be opened.
    if (f.size() <= maxFileBytes && f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        f.close();
        JSONParseOptions options;
        options.allowScalars = true;
        const JSONParseResult parsed = JSONValue::parseUtf8(bytes, options);
        // decode sees only JSON that parsed, and a false from it counts the same as broken JSON.
        good = parsed && decode(*parsed.value);
    }
    if (good)
        return {};
    const QString aside = Files::setAside(target);
    if (!aside.isEmpty())
        QFile::setPermissions(aside, privateFile);
    return unreadableNotice(target, aside);
}

QString writeNotice(const QString& path, const QString& reason)
{
    return BL::t(L10nText::of("{1} could not be written: {2}", path, reason),
                 L10nText::of("Не удалось записать {1}: {2}", path, reason));
}

} // namespace BackendFiles

double ReferenceDate::now()
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Whole microseconds become fractional seconds before the epoch is shifted: 1500000 gives 1.5
    // - unixOffset.
    return double(us) / 1e6 - unixOffset;
}

} // namespace mirelto
