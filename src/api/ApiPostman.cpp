/*
 * Converts between Postman's JSON files and the program's collections, environments and requests.
 * Import starts at load, which picks the kind of file; for a collection, walk flattens the folder
 * tree while handing auth down, and request builds each entry from its URL, headers, body and
 * auth. Reading is lenient: a member of the wrong type is mostly treated as missing. Export builds
 * one JSON document from the same records in the shapes the import side reads, and gives nothing
 * when the document cannot be written.
 */
#include "api/ApiPostman.h"

#include "localisation/L10n.h"

#include <map>

namespace mirelto::ApiPostman {

namespace {

const JSONValue* member(const JSONObject& o, QStringView name) { return o.find(name); }

// A list whose elements are all objects (the format's lists of records);
// anything else counts as missing.
bool isListOfObjects(const JSONValue* v)
{
    if (!v || !v->isArray())
        return false;
    for (const JSONValue& e : v->toArray()) {
        if (!e.isObject())
            return false;
    }
    return true;
}

// An empty list passes, so callers that need a first element or a separator check the size as
// well.
bool isListOfStrings(const JSONValue* v)
{
    if (!v || !v->isArray())
        return false;
    for (const JSONValue& e : v->toArray()) {
        if (!e.isString())
            return false;
    }
    return true;
}

// The result points into the given object and lives no longer than the parsed document does.
const JSONObject* objectMember(const JSONObject& o, QStringView name)
{
    const JSONValue* v = member(o, name);
    return v && v->isObject() ? &v->toObject() : nullptr;
}

// The fallback stands in for a missing or non-string member, not for an empty string: a method of
// "" stays "" and does not become GET.
QString stringMember(const JSONObject& o, QStringView name, const QString& fallback = {})
{
    const JSONValue* v = member(o, name);
    return v && v->isString() ? v->toString() : fallback;
}

// Just the JSON value true counts; the text "true" and the number 1 do not.
bool isTrue(const JSONObject& o, QStringView name)
{
    const JSONValue* v = member(o, name);
    return v && v->isBool() && v->toBool();
}

QString imported() { return L10n::tr("Imported", "Импортировано"); }

// The parameters of an auth type: a list of {key, value} (a later key wins)
// or, in the older layout, an object of names and values.
std::map<QString, QString> authParameters(const JSONObject& auth, QStringView type)
{
    std::map<QString, QString> out;
    const JSONValue* params = member(auth, type);
    if (isListOfObjects(params)) {
        for (const JSONValue& e : params->toArray()) {
            const JSONObject& p = e.toObject();
            const JSONValue* key = member(p, u"key");
            // Values go through valueText because a file may hold a number or a boolean where text
            // is expected.
            if (key && key->isString())
                out[key->toString()] = valueText(member(p, u"value"));
        }
    } else if (params && params->isObject()) {
        for (const auto& [name, value] : params->toObject())
            out[name] = valueText(&value);
    }
    return out;
}

// The fallback is for an absent key. A key present with a null value gives an empty string, as
// valueText has already turned it into one.
QString parameter(const std::map<QString, QString>& params, const QString& key, const QString& fallback = {})
{
    auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

std::vector<ApiPair> listOf(const JSONValue* list, QStringView enabledKey = {})
{
    return list ? pairs(*list, enabledKey) : std::vector<ApiPair>();
}

// The text of a URL object without "raw": protocol, host labels and path.
QString urlFromParts(const JSONObject& url)
{
    QString text;
    if (const JSONValue* protocol = member(url, u"protocol"); protocol && protocol->isString())
        text = protocol->toString() + QStringLiteral("://");
    if (const JSONValue* host = member(url, u"host"); isListOfStrings(host)) {
        QStringList labels;
        for (const JSONValue& h : host->toArray())
            labels << h.toString();
        text += labels.join(QLatin1Char('.'));
    }
    // Without the size check an empty path list would add a lone "/". A list with one empty
    // segment does add it, which is how a trailing slash after the host is kept.
    if (const JSONValue* path = member(url, u"path"); isListOfStrings(path) && path->size() > 0) {
        QStringList segments;
        for (const JSONValue& p : path->toArray())
            segments << p.toString();
        text += QLatin1Char('/') + segments.join(QLatin1Char('/'));
    }
    return text;
}

// The URL may be plain text or an object, and the object may or may not carry its full text in
// "raw". Anything else leaves the request's URL as it was.
void readURL(ApiRequest& r, const JSONValue* url)
{
    if (!url)
        return;
    if (url->isString()) {
        r.setURL(url->toString());
        return;
    }
    if (!url->isObject())
        return;
    const JSONObject& o = url->toObject();
    const std::vector<ApiPair> query = listOf(member(o, u"query"));
    if (const JSONValue* raw = member(o, u"raw"); raw && raw->isString()) {
        r.setURL(raw->toString());
        // The raw text is taken as the source for the enabled entries, so adding them here would
        // list them twice. Disabled ones are not part of a URL's text and are appended as rows.
        for (const ApiPair& p : query) {
            if (!p.enabled)
                r.params.push_back(p);
        }
        return;
    }
    // Without "raw", the enabled entries are the URL's query too, so the
    // request sends what the file describes.
    r.setURL(urlFromParts(o));
    // Enabled entries come first and disabled ones after them, the same order that the "raw"
    // branch gives.
    std::vector<ApiPair> params;
    for (const ApiPair& p : query) {
        if (p.enabled)
            params.push_back(p);
    }
    for (const ApiPair& p : query) {
        if (!p.enabled)
            params.push_back(p);
    }
    if (!params.empty())
        r.setParams(std::move(params));
}

// Maps each body mode to a body kind. A missing or disabled body, or an unknown mode, returns with
// the request's body fields untouched.
void readBody(ApiRequest& r, const JSONObject* body)
{
    if (!body || isTrue(*body, u"disabled"))
        return;
    const JSONValue* modeValue = member(*body, u"mode");
    if (!modeValue || !modeValue->isString())
        return;
    const QString mode = modeValue->toString();
    if (mode == u"raw") {
        r.body = stringMember(*body, u"raw");
        QString language;
        if (const JSONObject* options = objectMember(*body, u"options")) {
            if (const JSONObject* raw = objectMember(*options, u"raw"))
                language = stringMember(*raw, u"language");
        }
        if (language == u"json") {
            r.bodyKind = ApiBodyKind::json;
        } else if (language == u"xml" || language == u"html") {
            r.bodyKind = ApiBodyKind::xml;
        } else {
            // Reached when the language is missing or is none of the three above, so the kind is
            // judged from the first character that is not white space: " [1]" is JSON, while "a=1"
            // and an empty body are text.
            const QString trimmed = r.body.trimmed();
            r.bodyKind = trimmed.startsWith(u'{') || trimmed.startsWith(u'[') ? ApiBodyKind::json : ApiBodyKind::text;
        }
    } else if (mode == u"urlencoded") {
        r.bodyKind = ApiBodyKind::form;
        r.form = listOf(member(*body, u"urlencoded"));
    } else if (mode == u"formdata") {
        r.bodyKind = ApiBodyKind::multipart;
        // These fields are read here and not by pairs, which knows nothing of "type" and "src".
        // Another difference is that a field without a key is kept, with an empty one.
        const JSONValue* list = member(*body, u"formdata");
        if (!isListOfObjects(list))
            return;
        for (const JSONValue& e : list->toArray()) {
            const JSONObject& f = e.toObject();
            ApiPair p = ApiPair::make(stringMember(f, u"key"), stringMember(f, u"value"));
            p.file = stringMember(f, u"type") == u"file";
            if (p.file) {
                const JSONValue* src = member(f, u"src");
                // For a file row the value is its path. A row has room for one, so of a list of
                // paths the first is taken; without a usable "src" the text from "value" stays.
                if (src && src->isString())
                    p.value = src->toString();
                else if (isListOfStrings(src) && src->size() > 0)
                    p.value = src->toArray().front().toString();
            }
            p.enabled = !isTrue(f, u"disabled");
            r.form.push_back(std::move(p));
        }
    } else if (mode == u"graphql") {
        // A GraphQL body becomes the JSON object that is sent for it, so from here on it is an
        // ordinary JSON body, and an export writes it in "raw" mode.
        r.bodyKind = ApiBodyKind::json;
        const JSONObject* graphql = objectMember(*body, u"graphql");
        JSONValue out = JSONValue::object({{QStringLiteral("query"), graphql ? stringMember(*graphql, u"query") : QString()}});
        if (graphql) {
            if (const JSONValue* vars = member(*graphql, u"variables"); vars && vars->isString()) {
                // Variables come as JSON text and are nested as a parsed value, not as a string.
                // Text that does not parse leaves the member out, and the query is still kept.
                if (std::optional<JSONValue> parsed = JSONValue::parse(vars->toString()))
                    out.insert(QStringLiteral("variables"), std::move(*parsed));
            }
        }
        JSONWriteOptions options;
        options.pretty = true;
        const JSONWriteResult written = out.write(options);
        if (written.ok)
            r.body = QString::fromUtf8(written.bytes);
    }
}

// MARK: Export

JSONValue listForm(const std::vector<ApiPair>& pairs)
{
    JSONArray out;
    for (const ApiPair& p : pairs) {
        if (p.isBlank())
            continue;
        JSONValue o = JSONValue::object({{QStringLiteral("key"), p.key}, {QStringLiteral("value"), p.value}});
        if (!p.enabled)
            o.insert(QStringLiteral("disabled"), true);
        out.push_back(std::move(o));
    }
    return JSONValue(std::move(out));
}

JSONValue stringParameter(const QString& key, const QString& value)
{
    return JSONValue::object(
        {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}, {QStringLiteral("type"), QStringLiteral("string")}});
}

// No value means the request gets no "auth" member. exportCollection writes no auth above its
// requests, so on reading there is nothing for such a request to inherit.
std::optional<JSONValue> authForm(const ApiAuth& a)
{
    switch (a.kind) {
    case ApiAuthKind::none:
        return std::nullopt;
    case ApiAuthKind::bearer:
        return JSONValue::object({{QStringLiteral("type"), QStringLiteral("bearer")},
                                  {QStringLiteral("bearer"), JSONValue::array({stringParameter("token", a.token)})}});
    case ApiAuthKind::basic:
        return JSONValue::object(
            {{QStringLiteral("type"), QStringLiteral("basic")},
             {QStringLiteral("basic"), JSONValue::array({stringParameter("username", a.username),
                                                          stringParameter("password", a.password)})}});
    case ApiAuthKind::apiKey:
        return JSONValue::object(
            {{QStringLiteral("type"), QStringLiteral("apikey")},
             {QStringLiteral("apikey"),
              JSONValue::array({stringParameter("key", a.keyName), stringParameter("value", a.keyValue),
                                stringParameter("in", a.inQuery ? QStringLiteral("query") : QStringLiteral("header"))})}});
    }
    // Reached only if the kind holds a value outside the enumeration's cases.
    return std::nullopt;
}

// The JSON, text and XML kinds share the "raw" mode and differ in the language name, which
// readBody uses to tell them apart. Form and multipart have modes of their own, and no body gives
// no value.
std::optional<JSONValue> bodyForm(const ApiRequest& r)
{
    switch (r.bodyKind) {
    case ApiBodyKind::none:
        return std::nullopt;
    case ApiBodyKind::json:
    case ApiBodyKind::text:
    case ApiBodyKind::xml:
        return JSONValue::object(
            {{QStringLiteral("mode"), QStringLiteral("raw")},
             {QStringLiteral("raw"), r.body},
             {QStringLiteral("options"),
              JSONValue::object({{QStringLiteral("raw"),
                                  JSONValue::object({{QStringLiteral("language"), rawValue(r.bodyKind)}})}})}});
    case ApiBodyKind::form:
        return JSONValue::object(
            {{QStringLiteral("mode"), QStringLiteral("urlencoded")}, {QStringLiteral("urlencoded"), listForm(r.form)}});
    case ApiBodyKind::multipart: {
        JSONArray fields;
        for (const ApiPair& p : r.form) {
            if (p.isBlank())
                continue;
            JSONValue o = JSONValue::object(
                {{QStringLiteral("key"), p.key}, {QStringLiteral("type"), p.file ? QStringLiteral("file") : QStringLiteral("text")}});
            // The member name must follow the type, because readBody looks for a file's path in
            // "src" and for a text field's content in "value".
            o.insert(p.file ? QStringLiteral("src") : QStringLiteral("value"), p.value);
            if (!p.enabled)
                o.insert(QStringLiteral("disabled"), true);
            fields.push_back(std::move(o));
        }
        return JSONValue::object(
            {{QStringLiteral("mode"), QStringLiteral("formdata")}, {QStringLiteral("formdata"), JSONValue(std::move(fields))}});
    }
    }
    return std::nullopt;
}

JSONValue stringList(const QStringList& items)
{
    JSONArray out;
    for (const QString& s : items)
        out.push_back(JSONValue(s));
    return JSONValue(std::move(out));
}

// "raw" and "query" as the format gives them, and the parts newman reads.
JSONValue urlForm(const ApiRequest& r)
{
    JSONValue url = JSONValue::object({{QStringLiteral("raw"), r.url}, {QStringLiteral("query"), listForm(r.params)}});
    // The parts are derived from the same text as "raw", so the two agree. A part the URL lacks is
    // left out instead of being written empty; readURL uses "raw" when it is there.
    const URLParts parts = urlParts(r.url);
    if (parts.protocol)
        url.insert(QStringLiteral("protocol"), *parts.protocol);
    if (!parts.host.isEmpty())
        url.insert(QStringLiteral("host"), stringList(parts.host));
    if (parts.port)
        url.insert(QStringLiteral("port"), *parts.port);
    if (parts.path)
        url.insert(QStringLiteral("path"), stringList(*parts.path));
    if (parts.hash)
        url.insert(QStringLiteral("hash"), *parts.hash);
    return url;
}

// Both exporters end here, so a failed write reaches their callers as no value, never as partial
// bytes.
std::optional<QByteArray> written(const JSONValue& document)
{
    JSONWriteOptions options;
    options.pretty = true;
    const JSONWriteResult r = document.write(options);
    if (!r.ok)
        return std::nullopt;
    return r.bytes;
}

} // namespace

// Gives any JSON value as row text: a string as it is, a missing value or null as empty, true as
// "1" and false as "0", and a list or an object as compact JSON.
QString valueText(const JSONValue* value)
{
    if (!value)
        return {};
    switch (value->type()) {
    case JSONValue::Type::String:
        return value->toString();
    case JSONValue::Type::Null:
        return {};
    case JSONValue::Type::Bool:
        return value->toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case JSONValue::Type::Number:
        return value->numberText();
    case JSONValue::Type::Array:
    case JSONValue::Type::Object:
        return value->minified();
    }
    return {};
}

// Reads a list of key and value records into rows. One element that is not an object empties the
// whole result, while an object without a string key is merely skipped.
std::vector<ApiPair> pairs(const JSONValue& list, QStringView enabledKey)
{
    std::vector<ApiPair> out;
    if (!isListOfObjects(&list))
        return out;
    for (const JSONValue& e : list.toArray()) {
        const JSONObject& o = e.toObject();
        const JSONValue* key = member(o, u"key");
        if (!key || !key->isString())
            continue;
        ApiPair p = ApiPair::make(key->toString(), valueText(member(o, u"value")));
        p.enabled = !isTrue(o, u"disabled");
        // A boolean under enabledKey wins over "disabled": with the key "enabled", an entry
        // holding both as true is on. If that member is missing or not a boolean, the "disabled"
        // result stands.
        if (!enabledKey.isEmpty()) {
            if (const JSONValue* enabled = member(o, enabledKey); enabled && enabled->isBool())
                p.enabled = enabled->toBool();
        }
        out.push_back(std::move(p));
    }
    return out;
}

// No value means a type that is not supported, or none given, and is distinct from "noauth", which
// gives a default ApiAuth. Callers depend on this: a folder with "noauth" stops inheritance, while
// one with an unsupported type passes on what it inherited.
std::optional<ApiAuth> auth(const JSONObject& object)
{
    const QString type = stringMember(object, u"type");
    ApiAuth a;
    if (type == u"noauth")
        return a;
    if (type == u"bearer") {
        a.kind = ApiAuthKind::bearer;
        a.token = parameter(authParameters(object, type), QStringLiteral("token"));
        return a;
    }
    if (type == u"basic") {
        const auto params = authParameters(object, type);
        a.kind = ApiAuthKind::basic;
        a.username = parameter(params, QStringLiteral("username"));
        a.password = parameter(params, QStringLiteral("password"));
        return a;
    }
    if (type == u"apikey") {
        const auto params = authParameters(object, type);
        a.kind = ApiAuthKind::apiKey;
        // The default name is used when the file gives no "key" parameter at all.
        a.keyName = parameter(params, QStringLiteral("key"), QStringLiteral("X-API-Key"));
        a.keyValue = parameter(params, QStringLiteral("value"));
        // Any place other than "query", a missing one included, means the key goes in a header.
        a.inQuery = parameter(params, QStringLiteral("in")) == u"query";
        return a;
    }
    return std::nullopt;
}

// Builds a request without a name, which walk sets afterwards. The inherited auth is what the
// enclosing folders and the collection came to, or no value if they gave none.
ApiRequest request(const JSONObject& object, const std::optional<ApiAuth>& inherited)
{
    ApiRequest r = ApiRequest::make(QString(), stringMember(object, u"method", QStringLiteral("GET")).toUpper(), QString());
    readURL(r, member(object, u"url"));
    r.headers = listOf(member(object, u"header"));
    readBody(r, objectMember(object, u"body"));
    // A request's own auth object always replaces the inherited one, even when its type is not
    // supported; the request then has the default auth and not its folder's credentials.
    if (const JSONObject* own = objectMember(object, u"auth"))
        r.auth = auth(*own).value_or(ApiAuth());
    else if (inherited)
        r.auth = *inherited;
    return r;
}

// Goes depth first and appends in file order, so the result is a flat list. Folders survive as
// name prefixes: request "List" in folder "Admin" inside "Users" becomes "Users / Admin / List".
void walk(const JSONValue& items, const QString& prefix, const std::optional<ApiAuth>& inherited,
          std::vector<ApiRequest>& into)
{
    if (!isListOfObjects(&items))
        return;
    for (const JSONValue& e : items.toArray()) {
        const JSONObject& item = e.toObject();
        const QString name = stringMember(item, u"name");
        // An item with a list of children is a folder, even when the list is empty, and a
        // "request" beside it is not read.
        if (const JSONValue* children = member(item, u"item"); isListOfObjects(children)) {
            // Each folder works on its own copy, so its auth reaches its descendants but not the
            // siblings that follow it.
            std::optional<ApiAuth> folderAuth = inherited;
            if (const JSONObject* own = objectMember(item, u"auth")) {
                if (std::optional<ApiAuth> a = auth(*own))
                    folderAuth = a;
            }
            walk(*children, prefix + name + QStringLiteral(" / "), folderAuth, into);
            continue;
        }
        const JSONValue* req = member(item, u"request");
        ApiRequest r;
        if (req && req->isString()) {
            r = ApiRequest::make(QString(), QStringLiteral("GET"), QString());
            r.setURL(req->toString());
            // A request written as a bare URL takes the inherited auth too.
            if (inherited)
                r.auth = *inherited;
        } else if (req && req->isObject()) {
            r = request(req->toObject(), inherited);
        } else {
            // An item that is neither a folder nor a usable request is passed over, and the rest
            // of the list is still read.
            continue;
        }
        r.name = prefix + name;
        into.push_back(std::move(r));
    }
}

// Every part is optional: without "info" or a name the collection gets the localised default name,
// and without items it has no requests.
ApiCollection collection(const JSONObject& top)
{
    const JSONObject* info = objectMember(top, u"info");
    ApiCollection c = ApiCollection::make(info ? stringMember(*info, u"name", imported()) : imported());
    std::optional<ApiAuth> collectionAuth;
    // An unsupported type leaves this without a value, the same as a collection that has no auth.
    if (const JSONObject* a = objectMember(top, u"auth"))
        collectionAuth = auth(*a);
    if (const JSONValue* items = member(top, u"item"))
        walk(*items, QString(), collectionAuth, c.requests);
    c.variables = listOf(member(top, u"variable"));
    c.open = true;
    return c;
}

// Tells the two kinds of file apart by their top-level members, and gives no value for invalid
// JSON, a top level that is not an object, or an object of neither kind.
std::optional<Imported> load(QByteArrayView bytes)
{
    const JSONParseResult parsed = JSONValue::parseUtf8(bytes);
    if (!parsed || !parsed.value->isObject())
        return std::nullopt;
    // This refers into the parse result, which therefore has to outlive all the reading below.
    const JSONObject& top = parsed.value->toObject();
    // Tested before "values", so a file with both is read as a collection. Either member is
    // enough.
    if (top.contains(u"item") || top.contains(u"info"))
        return Imported(collection(top));
    if (const JSONValue* values = member(top, u"values"); isListOfObjects(values)) {
        ApiEnvironment env = ApiEnvironment::make(stringMember(top, u"name", imported()));
        // Environment entries carry a positive "enabled" flag where collection lists use
        // "disabled".
        env.variables = pairs(*values, u"enabled");
        return Imported(std::move(env));
    }
    return std::nullopt;
}

// Cuts the text from the outside in, and the order matters. "h:8080/a/b?q=1#top" gives hash "top",
// drops the query, then gives port "8080", host "h" and path "a", "b". Nothing is decoded or
// checked, so a placeholder such as "{{base}}" stays as a host label.
URLParts urlParts(const QString& raw)
{
    URLParts parts;
    QStringView rest(raw);
    // The fragment goes first because a "?" after the "#" belongs to it and does not start a
    // query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        parts.hash = rest.sliced(hash + 1).toString();
        rest = rest.first(hash);
    }
    // The query is cut before the scheme is looked for, so the "://" of a URL passed as a
    // parameter is not taken for this one's.
    if (const qsizetype query = rest.indexOf(u'?'); query >= 0)
        rest = rest.first(query);
    if (const qsizetype scheme = rest.indexOf(QLatin1String("://")); scheme >= 0) {
        parts.protocol = rest.first(scheme).toString();
        rest = rest.sliced(scheme + 3);
    }
    const qsizetype slash = rest.indexOf(u'/');
    QStringView authority = slash < 0 ? rest : rest.first(slash);
    // A port follows the last ":" outside an IPv6 literal's brackets.
    const qsizetype colon = authority.lastIndexOf(u':');
    // In "[::1]" the last colon lies before the bracket, so there is no port; in "[::1]:80" it
    // lies after, and the port is "80". Without brackets the second search gives -1 and any colon
    // passes.
    if (colon >= 0 && colon > authority.lastIndexOf(u']')) {
        parts.port = authority.sliced(colon + 1).toString();
        authority = authority.first(colon);
    }
    if (!authority.isEmpty())
        parts.host = authority.toString().split(QLatin1Char('.'));
    // "h" leaves the path unset, while "h/" gives a list with one empty segment, so the trailing
    // slash is not lost.
    if (slash >= 0) {
        const QStringView path = rest.sliced(slash + 1);
        parts.path = path.toString().split(QLatin1Char('/'));
    }
    return parts;
}

// Writes the requests as one flat list without folders. Body and auth are added only when their
// helpers give a value, and the collection's variables use the same row form as headers.
std::optional<QByteArray> exportCollection(const ApiCollection& c)
{
    JSONArray items;
    for (const ApiRequest& r : c.requests) {
        JSONValue req = JSONValue::object({{QStringLiteral("method"), r.method},
                                           {QStringLiteral("header"), listForm(r.headers)},
                                           {QStringLiteral("url"), urlForm(r)}});
        if (std::optional<JSONValue> body = bodyForm(r))
            req.insert(QStringLiteral("body"), std::move(*body));
        if (std::optional<JSONValue> a = authForm(r.auth))
            req.insert(QStringLiteral("auth"), std::move(*a));
        items.push_back(JSONValue::object({{QStringLiteral("name"), r.title()}, {QStringLiteral("request"), std::move(req)}}));
    }
    const JSONValue document = JSONValue::object(
        {{QStringLiteral("info"), JSONValue::object({{QStringLiteral("name"), c.name},
                                                     {QStringLiteral("_postman_id"), c.id},
                                                     {QStringLiteral("schema"), QString::fromLatin1(schema)}})},
         {QStringLiteral("item"), JSONValue(std::move(items))},
         {QStringLiteral("variable"), listForm(c.variables)}});
    return written(document);
}

// Writes "enabled" for each row, on or off, because load reads environment rows by that member;
// this is why listForm is not used here. Blank rows are dropped as in a collection.
std::optional<QByteArray> exportEnvironment(const ApiEnvironment& e)
{
    JSONArray values;
    for (const ApiPair& p : e.variables) {
        if (p.isBlank())
            continue;
        values.push_back(JSONValue::object(
            {{QStringLiteral("key"), p.key}, {QStringLiteral("value"), p.value}, {QStringLiteral("enabled"), p.enabled}}));
    }
    return written(JSONValue::object({{QStringLiteral("id"), e.id},
                                      {QStringLiteral("name"), e.name},
                                      {QStringLiteral("values"), JSONValue(std::move(values))},
                                      {QStringLiteral("_postman_variable_scope"), QStringLiteral("environment")}}));
}

} // namespace mirelto::ApiPostman
