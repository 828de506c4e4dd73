/*
 * Turns requests for a connected app into JSON messages whose "t" field names the kind of message.
 * Without a device argument a message goes to the device in focus; with one it goes to that
 * device, and both routes end in one lookup of the connection by device id. Nothing here waits for
 * the app: a true result means the message was handed to the server, not that the app acted on it.
 * Several methods also change local state around the send, such as previews, query results, held
 * breaks and the recorder's notes.
 */
#include "store/AppStore.h"

#include "link/DebugServer.h"
#include "localisation/L10n.h"
#include "platform/HeaderText.h"

namespace mirelto {

namespace {

QString notConnectedText()
{
    return L10n::tr("The app is not connected", "Приложение не подключено");
}

// Going through a map keyed by name leaves one value for each header name.
JSONValue stringObject(const std::map<QString, QString>& map)
{
    JSONObject o;
    for (const auto& [k, v] : map)
        o.insert(k, v);
    return JSONValue(std::move(o));
}

} // namespace

bool AppStore::handToServer(const JSONValue& message, const QUuid& device)
{
    // A device without an entry here has no connection to write to, so the message is dropped and
    // not queued for later.
    const auto conn = deviceToConn_.constFind(device);
    if (conn == deviceToConn_.constEnd())
        return false;
    server_->send(message, *conn);
    return true;
}

bool AppStore::send(const JSONValue& message)
{
    // Both conditions are needed: a device can be in focus while its app is disconnected.
    const auto focus = focusDevice();
    if (!focus || !focus->connected)
        return false;
    return handToServer(message, focus->id);
}

bool AppStore::send(const JSONValue& message, const QUuid& device)
{
    // During a replay nothing goes out by this route, even if the device id still has a live
    // connection.
    if (replaying_)
        return false;
    return handToServer(message, device);
}

bool AppStore::run(const QString& name, const QString& arg)
{
    const bool sent = send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("run")},
                                              {QStringLiteral("name"), name},
                                              {QStringLiteral("arg"), arg}}));
    // Noted only after a successful hand-over, so a recording holds no command that went nowhere.
    if (sent && recorder_)
        recorder_->noteCommand(name, arg);
    return sent;
}

void AppStore::openDeepLink(const QString& url)
{
    const bool sent =
        send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("deeplink")}, {QStringLiteral("url"), url}}));
    if (sent && recorder_)
        recorder_->noteDeepLink(url);
}

// Addressed to the given device and not to the one in focus, so changing the focus does not
// redirect the repeat to another app.
void AppStore::repeatRequest(const QUuid& device, const QString& method, const QString& url,
                             const std::map<QString, QString>& headers, const QString& body)
{
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("net.repeat")},
                            {QStringLiteral("method"), method},
                            {QStringLiteral("url"), url},
                            {QStringLiteral("headers"), stringObject(headers)},
                            {QStringLiteral("body"), body}}),
         device);
}

void AppStore::setStorage(const QString& storage, const QString& key, const QString& value)
{
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("storage.set")},
                            {QStringLiteral("name"), storage},
                            {QStringLiteral("key"), key},
                            {QStringLiteral("value"), value}}));
}

void AppStore::removeStorage(const QString& storage, const QString& key)
{
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("storage.remove")},
                            {QStringLiteral("name"), storage},
                            {QStringLiteral("key"), key}}));
}

void AppStore::deleteCache(const CacheFile& file)
{
    // The app deletes what the path names: never more than the one file.
    if (!CacheFile::pathStaysInside(file.path))
        return;
    // Preview keys have the form root/path: root "r1" and path "a/b.png" give "r1/a/b.png". The
    // comparison is exact, so previews of neighbouring files stay. The preview goes even if the
    // send then fails.
    const QString key = file.root + u'/' + file.path;
    dropCachePreviews([&](const QString& k) { return k == key; });
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("cache.delete")},
                            {QStringLiteral("root"), file.root},
                            {QStringLiteral("path"), file.path}}));
}

void AppStore::clearCache(const CacheRoot& root)
{
    // The trailing slash keeps roots apart: "img/" matches "img/a.png" but not "img2/a.png".
    const QString prefix = root.id + u'/';
    dropCachePreviews([&](const QString& k) { return k.startsWith(prefix); });
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("cache.delete")},
                            {QStringLiteral("root"), root.id},
                            {QStringLiteral("path"), QString()}}));
}

// Returns an error text to show, or nullopt once the action is handed over. The text is parsed
// before the connection is tried, so bad JSON is reported as such even with no app connected.
std::optional<QString> AppStore::dispatch(const QString& store, const QString& json)
{
    JSONParseOptions options;
    // Lets a bare value such as 5 be an action, not just an object or array.
    options.allowScalars = true;
    const QByteArray utf8 = json.toUtf8();
    const JSONParseResult parsed = JSONValue::parseUtf8(utf8, options);
    if (!parsed)
        return L10n::tr("Not valid JSON", "Это не JSON");
    const bool sent = send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("dispatch")},
                                              {QStringLiteral("name"), store},
                                              {QStringLiteral("action"), *parsed.value}}));
    if (!sent)
        return notConnectedText();
    return std::nullopt;
}

void AppStore::runPlugin(const QString& plugin, const QString& action, const QString& arg)
{
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("plugin.run")},
                            {QStringLiteral("id"), plugin},
                            {QStringLiteral("name"), action},
                            {QStringLiteral("arg"), arg}}));
}

// Works on the stored events alone and sends the app nothing. Only devices that pass the filter
// and had events of this plugin are signalled.
void AppStore::clearPlugin(const QString& plugin)
{
    for (auto& [device, byPlugin] : pluginEvents_) {
        if (matches(device) && byPlugin.erase(plugin) > 0)
            Q_EMIT pluginEventsChanged(device);
    }
}

void AppStore::highlight(const std::optional<QString>& node)
{
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("layout.highlight")},
                            {QStringLiteral("id"), node ? JSONValue(*node) : JSONValue()}}));
}

// Returns the id at once, without the rows. The result is filed under that id, first as pending,
// then as failed if the send did not go through.
QString AppStore::runQuery(const QString& database, const QString& sql)
{
    ++querySeq_;
    // The counter rises before use, so a value of 4 becomes 5 and gives "q5"; a failed query uses
    // up its number too.
    const QString id = u'q' + QString::number(querySeq_);
    DbResult pending;
    pending.id = id;
    pending.name = database;
    pending.total = 0;
    pending.truncated = false;
    // Separates a waiting query from the failed one below, which carries 0 and an error text.
    pending.ms = -1;
    // Kept under the device asked, where only its own answer can replace it.
    const std::optional<Device> focus = focusDevice();
    // With no device in focus the send below fails as well, so the error is filed under the null
    // id.
    const QUuid device = focus ? focus->id : QUuid();
    // Stored before the send, so the pending entry is in place before an answer can come.
    putDbResult(device, pending);
    const bool sent = send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("db.query")},
                                              {QStringLiteral("name"), database},
                                              {QStringLiteral("sql"), sql},
                                              {QStringLiteral("id"), id}}));
    if (!sent) {
        DbResult failed = pending;
        failed.error = notConnectedText();
        failed.ms = 0;
        putDbResult(device, failed);
    }
    return id;
}

void AppStore::navigate(const QString& route, const std::optional<JSONValue>& params)
{
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("nav.navigate")},
                            {QStringLiteral("name"), route},
                            {QStringLiteral("params"), params ? *params : JSONValue()}}));
}

void AppStore::queryAction(const QString& action, const QString& hash)
{
    send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("query.action")},
                            {QStringLiteral("action"), action},
                            {QStringLiteral("hash"), hash}}));
}

// Lets a held request or response go on with the contents of the hit, or aborts it. Abort wins
// over the phase, and then no contents are sent; a phase other than "request" is treated as a
// response.
void AppStore::resume(const BreakHit& hit, bool abort)
{
    JSONObject m{{QStringLiteral("t"), QStringLiteral("bp.resume")},
                 {QStringLiteral("id"), hit.requestId},
                 {QStringLiteral("phase"), hit.phase}};
    if (abort) {
        m.insert(QStringLiteral("abort"), true);
    } else if (hit.phase == u"request") {
        m.insert(QStringLiteral("request"),
                 JSONValue::object({{QStringLiteral("method"), hit.method},
                                    {QStringLiteral("url"), hit.url},
                                    {QStringLiteral("headers"), stringObject(HeaderText::parse(hit.requestHeaders))},
                                    {QStringLiteral("body"), hit.requestBody}}));
    } else {
        m.insert(QStringLiteral("response"),
                 JSONValue::object({{QStringLiteral("status"), hit.status},
                                    {QStringLiteral("headers"), stringObject(HeaderText::parse(hit.responseHeaders))},
                                    {QStringLiteral("body"), hit.responseBody}}));
    }
    send(JSONValue(std::move(m)), hit.device);
    // Taken by value before the erase, because hit may refer to an element of breaks_, which the
    // erase moves or destroys.
    const QString id = hit.id();
    const auto before = breaks_.size();
    // Done whether or not the send succeeded, so a hit from an app that has gone does not stay in
    // the list.
    std::erase_if(breaks_, [&](const BreakHit& h) { return h.id() == id; });
    if (breaks_.size() != before)
        Q_EMIT breaksChanged();
}

void AppStore::resumeAll()
{
    // A copy is needed because resume erases from breaks_, which would invalidate a loop over it.
    // With three hits, the list shrinks to two, one and none while the copy stays whole.
    const std::vector<BreakHit> hits = breaks_;
    for (const BreakHit& h : hits)
        resume(h, false);
}

} // namespace mirelto
