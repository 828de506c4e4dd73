/*
 * Reads and writes the backend tools' JSON files and turns failures into notices in the interface
 * language. Paths are built here, while the file work goes to FeatureFiles. Both load and
 * saveOrNotice return an empty string when there is nothing to tell the user, so callers need test
 * only that.
 */
#include "api/BackendFiles.h"

#include "localisation/FeatureStrings.h"
#include "platform/FeatureFiles.h"

#include <chrono>

namespace mirelto {

namespace {

// An empty `aside` means the move failed, so the bad file is still in place and the notice warns
// that the next save replaces it.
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
    return FeatureFiles::folder(name);
}

QString path(const QString& folderName, const QString& file)
{
    // Goes through folder(), so asking for a path also creates the tool's folder.
    return folder(folderName) + QLatin1Char('/') + file;
}

bool save(const JSONValue& value, const QString& folderName, const QString& file, QString* error)
{
    return FeatureFiles::writeJSON(path(folderName, file), value, true, error);
}

QString load(const QString& folderName, const QString& file, const std::function<bool(const JSONValue&)>& decode)
{
    const QString target = path(folderName, file);
    // `decode` runs inside the read, so content it refuses is handled like a file that does not
    // parse. By the time this returns, `decode` may already have filled the caller's records.
    const FeatureFiles::ReadResult read = FeatureFiles::readJSON(target, maxFileBytes, decode);
    // Any other status gives no notice, a missing file included.
    if (read.status != FeatureFiles::ReadResult::Status::unreadable)
        return {};
    return unreadableNotice(target, read.aside);
}

QString writeNotice(const QString& path, const QString& reason)
{
    return BL::t(L10nText::of("{1} could not be written: {2}", path, reason),
                 L10nText::of("Не удалось записать {1}: {2}", path, reason));
}

QString saveOrNotice(const JSONValue& value, const QString& folderName, const QString& file)
{
    QString error;
    if (save(value, folderName, file, &error))
        return {};
    return writeNotice(path(folderName, file), error);
}

} // namespace BackendFiles

double ReferenceDate::now()
{
    using namespace std::chrono;
    // Counted in whole microseconds first: about 1.7e15 today, below 2^53, so the double holds the
    // count exactly before the division. A Unix time of 978307200.5 gives 0.5.
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return double(us) / 1e6 - unixOffset;
}

} // namespace mirelto
