/*
 * Takes in what an app reports of its storages, cache, layout, databases, navigation, queries and
 * push samples, each kept under the device it came from. Snapshots replace the one held before,
 * while file previews and query results go into per-device stores built with a limit and are read
 * back by key. A change is followed by the matching signal naming the device, except for
 * navigation events, which are appended without one here. The take methods are reached through the
 * kinds table, so the device is already known and the message is a full JSON tree.
 */
#include "store/AppStore.h"

#include "platform/Base64.h"
#include "store/IntakeReading.h"

namespace mirelto {

using Wire::text;
using Wire::textIfGiven;

void AppStore::takeStorage(const QUuid& device, const JSONValue& message)
{
    const std::optional<QString> name = nameIfGiven(message.find(u"name"));
    if (!name)
        return;
    auto& named = storages_[device];
    // The limit counts names, so a device that has reached it can still refresh a storage it
    // already holds. With a limit of 3 and a, b and c held, a new b replaces the old one, while d
    // is ignored without a signal.
    if (!named.contains(*name) && qsizetype(named.size()) >= storagesPerDevice)
        return;
    named.insert_or_assign(*name, strings(message.find(u"items")));
    Q_EMIT storagesChanged(device);
}

CacheSnapshot AppStore::cacheSnapshot(const JSONValue& message)
{
    CacheSnapshot snapshot;
    for (const JSONValue& element : detail::objectList(message.find(u"roots")).value_or(JSONArray{})) {
        const std::optional<QString> id = textIfGiven(element.find(u"id"));
        if (!id)
            continue;
        CacheRoot root;
        root.id = *id;
        // A root that sends no name goes by its id.
        root.name = text(element, u"name", *id);
        root.path = text(element, u"path");
        root.size = Wire::number(element, u"size", 0);
        root.count = Wire::integer(element, u"count", 0);
        snapshot.roots.push_back(std::move(root));
    }
    for (const JSONValue& element : detail::objectList(message.find(u"files")).value_or(JSONArray{})) {
        const std::optional<QString> root = textIfGiven(element.find(u"root"));
        const std::optional<QString> path = textIfGiven(element.find(u"path"));
        // Root and path together name a file, the same pair that takeCacheFile() joins into a
        // preview's key, so an element lacking either is skipped and the others are kept.
        if (!root || !path)
            continue;
        CacheFile file;
        file.root = *root;
        file.path = *path;
        file.size = Wire::number(element, u"size", 0);
        file.modified = date(element.find(u"mtime"));
        file.kind = text(element, u"kind", QStringLiteral("other"));
        file.owner = text(element, u"owner");
        snapshot.files.push_back(std::move(file));
    }
    snapshot.total = Wire::integer(message, u"total", 0);
    snapshot.error = text(message, u"error");
    snapshot.date = date(message.find(u"ts"));
    return snapshot;
}

void AppStore::takeCache(const QUuid& device, const JSONValue& message)
{
    caches_.insert_or_assign(device, cacheSnapshot(message));
    Q_EMIT cachesChanged(device);
}

void AppStore::takeCacheFile(const QUuid& device, const JSONValue& message)
{
    CachePreview preview;
    // Root "docs" and path "a/b.txt" give the id "docs/a/b.txt"; cachePreview() must be asked with
    // the same form.
    preview.id = text(message, u"root") + u'/' + text(message, u"path");
    preview.mime = text(message, u"mime");
    preview.size = Wire::number(message, u"size", 0);
    // Without "data" the preview is still stored and signalled, so an answer that carries only an
    // error is not lost.
    if (auto data = textIfGiven(message.find(u"data")))
        preview.data = Base64::decode(data->toUtf8());
    preview.error = text(message, u"error");
    // Copied first, because the key must not be read from a preview that is moved away in the same
    // call.
    const QString key = preview.id;
    // The store is built with its limit only if the device has none yet; otherwise the existing
    // one is used with all it holds.
    cachePreviews_.try_emplace(device, cachePreviewsPerDevice).first->second.put(key, std::move(preview));
    Q_EMIT cachePreviewsChanged(device);
}

// The pointer leads into the device's store, so use it at once rather than keep it across a later
// put or drop. A device that has sent no preview gives null.
const CachePreview* AppStore::cachePreview(const QUuid& device, const QString& fileKey) const
{
    const auto it = cachePreviews_.find(device);
    return it == cachePreviews_.end() ? nullptr : it->second.find(fileKey);
}

void AppStore::dropCachePreviews(const std::function<bool(const QString&)>& pred)
{
    for (auto& [device, previews] : cachePreviews_) {
        // The device is tested first because eraseIf already removes: previews of devices that do
        // not match must stay. The signal goes out only if something was removed.
        if (matches(device) && previews.eraseIf([&](const QString& key, const CachePreview&) { return pred(key); }) > 0)
            Q_EMIT cachePreviewsChanged(device);
    }
}

void AppStore::takeLayout(const QUuid& device, const JSONValue& message)
{
    layouts_.insert_or_assign(device, LayoutSnapshot::from(message));
    Q_EMIT layoutsChanged(device);
}

void AppStore::takeDbList(const QUuid& device, const JSONValue& message)
{
    std::vector<DbInfo> list;
    for (const JSONValue& element : Wire::list(message.find(u"databases"))) {
        DbInfo db;
        db.name = text(element, u"name");
        db.kind = text(element, u"kind");
        db.tables = Wire::strings(element.find(u"tables"));
        db.error = text(element, u"error");
        list.push_back(std::move(db));
    }
    databases_.insert_or_assign(device, std::move(list));
    Q_EMIT databasesChanged(device);
}

void AppStore::putDbResult(const QUuid& device, DbResult result)
{
    const QString id = result.id;
    dbResults_.try_emplace(device, dbResultsPerDevice).first->second.put(id, std::move(result));
    Q_EMIT dbResultsChanged(device);
}

void AppStore::takeDbResult(const QUuid& device, const JSONValue& message)
{
    DbResult result = DbResult::from(message);
    // dbResult() finds results by id, so one without an id is dropped before it can take up room
    // in the store.
    if (result.id.isEmpty())
        return;
    putDbResult(device, std::move(result));
}

const DbResult* AppStore::dbResult(const QUuid& device, const QString& queryId) const
{
    const auto it = dbResults_.find(device);
    return it == dbResults_.end() ? nullptr : it->second.find(queryId);
}

void AppStore::takeNav(const QUuid& device, const JSONValue& message)
{
    navs_.insert_or_assign(device, NavSnapshot::from(message));
    Q_EMIT navsChanged(device);
}

void AppStore::takeNavEvent(const QUuid& device, const JSONValue& message)
{
    // The devices share this one list, so the entry itself has to carry its device.
    navEvents_.append(NavEvent::make(device, date(message.find(u"ts")), text(message, u"from"), text(message, u"to")));
}

void AppStore::takeQueryList(const QUuid& device, const JSONValue& message)
{
    queries_.insert_or_assign(device, QuerySnapshot::from(message));
    Q_EMIT queriesChanged(device);
}

void AppStore::takePushSamples(const QUuid& device, const JSONValue& message)
{
    pushSamples_.insert_or_assign(device, PushSample::list(message.find(u"list")));
    Q_EMIT pushSamplesChanged(device);
}

} // namespace mirelto
