// The store's Postman file commands: importing collections and
// environments, and exporting either as a file newman runs.

#include "api/ApiClient.h"
#include "api/ApiPostman.h"
#include "localisation/L10n.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"

#include <QFile>

namespace mirelto {

namespace {

// Larger files are skipped like unreadable ones.
constexpr qint64 maxImportBytes = qint64(256) << 20;

QStringList jsonFilters() { return {L10n::tr("JSON (*.json)", "JSON (*.json)")}; }

std::optional<QByteArray> readImport(const QString& path)
{
    QFile file(path);
    // The size is tested before opening, so an oversized file is not read into memory. A missing
    // file has size 0 and fails at open() instead.
    if (file.size() > maxImportBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

QString ApiClient::safe(const QString& name)
{
    QString out = name;
    // "a/b:c" becomes "a-b-c", since these characters separate paths or drives on one platform or
    // another.
    out.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return out.isEmpty() ? QStringLiteral("collection") : out;
}

void ApiClient::importFile()
{
    FilePanels::Open request;
    request.filters = jsonFilters();
    request.multiple = true;
    const QStringList files = FilePanels::shared().open(request);
    if (files.isEmpty())
        return;
    int count = 0;
    for (const QString& path : files) {
        const std::optional<QByteArray> bytes = readImport(path);
        // A file that cannot be read or recognised is passed over, and the rest of the selection
        // is still imported.
        if (!bytes)
            continue;
        std::optional<ApiPostman::Imported> loaded = ApiPostman::load(*bytes);
        if (!loaded)
            continue;
        if (ApiEnvironment* env = std::get_if<ApiEnvironment>(&*loaded)) {
            // The id is copied first because the move below empties the environment.
            const QString id = env->id;
            environments_.push_back(std::move(*env));
            environmentsAssigned();
            // An environment that is already active stays active; an import fills the gap only
            // when there is none.
            if (!activeEnvironment_)
                setActiveEnvironment(id);
        } else {
            ApiCollection& c = std::get<ApiCollection>(*loaded);
            // Taken before the move, for the same reason as the environment's id above.
            const std::optional<QString> first =
                c.requests.empty() ? std::nullopt : std::optional<QString>(c.requests.front().id);
            collections_.push_back(std::move(c));
            collectionsAssigned();
            // count is still the number of files imported before this one. With an environment
            // first and a collection second it is 1 here, so the selection stays as it was.
            if (count == 0 && first)
                setSelected(*first);
        }
        ++count;
    }
    // One imported file is enough for an empty notice; the message needs a count of 0.
    setNotice(count > 0 ? QString()
                        : L10n::tr("Nothing to import: expected a Postman collection or environment (JSON)",
                                   "Нечего импортировать: ожидалась коллекция или окружение Postman (JSON)"));
}

void ApiClient::exportTo(const QString& proposedName, const std::function<std::optional<QByteArray>()>& encode)
{
    FilePanels::Save request;
    request.proposedName = proposedName;
    request.filters = jsonFilters();
    const QString path = FilePanels::shared().save(request);
    if (path.isEmpty())
        return;
    // Encoding waits until a path is chosen, so a cancelled panel costs no work.
    const std::optional<QByteArray> bytes = encode();
    // This text stands when encode() gives nothing, because the writer is then not called. A
    // failing writer gets the string to put its own reason in.
    QString error = L10n::tr("the file could not be encoded as JSON", "файл не удалось записать как JSON");
    if (!bytes || !Files::writeAtomically(path, *bytes, &error))
        setNotice(ApiFiles::writeNotice(path, error));
}

QString ApiClient::collectionFileName(const QString& name)
{
    return safe(name) + QStringLiteral(".postman_collection.json");
}

void ApiClient::exportCollection(const QString& id)
{
    for (const ApiCollection& c : collections_) {
        if (c.id != id)
            continue;
        // The save panel waits on the user before the encoder runs, so the encoder holds a copy
        // rather than a reference into collections_.
        const ApiCollection copy = c;
        exportTo(collectionFileName(c.name),
                 [copy] { return ApiPostman::exportCollection(copy); });
        return;
    }
}

void ApiClient::exportEnvironment(const QString& id)
{
    for (const ApiEnvironment& e : environments_) {
        if (e.id != id)
            continue;
        // Copied for the same reason as the collection above.
        const ApiEnvironment copy = e;
        exportTo(safe(e.name) + QStringLiteral(".postman_environment.json"),
                 [copy] { return ApiPostman::exportEnvironment(copy); });
        return;
    }
}

} // namespace mirelto
