/*
 * Turns the JSON answer to an introspection query into a searchable schema, and supplies the text
 * of that query. GQLSchema::parse finds the __schema object, and the fromJSON functions build
 * types, fields, arguments and type references from it downwards. They are lenient: a missing or
 * mistyped member leaves an empty value instead of failing the parse. The finished GQLSchema owns
 * its types, while its sorted user list, type() and roots() hand out pointers into that storage. A
 * result is either a shared schema or an error that message() puts into words.
 */
#include "backend/GQLSchema.h"

#include "localisation/FeatureStrings.h"
#include "store/JSONValue.h"

#include <algorithm>

namespace mirelto {

namespace {

// Gives an empty string for a missing key, a null or a value of another type, so callers cannot
// tell these apart.
QString text(const JSONValue& object, QStringView key)
{
    const JSONValue* v = object.find(key);
    return v && v->isString() ? v->toString() : QString();
}

// The member when it is an array whose every element is an object.
const JSONArray* objects(const JSONValue& object, QStringView key)
{
    // The check is all or nothing: one element that is not an object makes the whole array count
    // as missing. An empty array passes and is returned as such.
    const JSONValue* v = object.find(key);
    if (!v || !v->isArray())
        return nullptr;
    const JSONArray& items = v->toArray();
    for (const JSONValue& item : items)
        if (!item.isObject())
            return nullptr;
    return &items;
}

std::vector<GQLInputValue> inputValues(const JSONValue& object, QStringView key)
{
    std::vector<GQLInputValue> out;
    if (const JSONArray* items = objects(object, key)) {
        out.reserve(items->size());
        for (const JSONValue& item : *items)
            out.push_back(GQLInputValue::fromJSON(item));
    }
    return out;
}

QStringList names(const JSONValue& object, QStringView key)
{
    QStringList out;
    if (const JSONArray* items = objects(object, key)) {
        out.reserve(qsizetype(items->size()));
        // An element without a string name is skipped, so the result can be shorter than the
        // array.
        for (const JSONValue& item : *items)
            if (const JSONValue* name = item.find(u"name"); name && name->isString())
                out.append(name->toString());
    }
    return out;
}

// A server without mutations or subscriptions answers null for that root. This becomes nullopt,
// and roots() then leaves the entry out.
std::optional<QString> rootName(const JSONValue& schema, QStringView key)
{
    const JSONValue* root = schema.find(key);
    if (!root || !root->isObject())
        return std::nullopt;
    const JSONValue* name = root->find(u"name");
    if (!name || !name->isString())
        return std::nullopt;
    return name->toString();
}

} // namespace

GQLTypeRef GQLTypeRef::named(QString kind, QString name)
{
    GQLTypeRef r;
    r.kind_ = std::move(kind);
    r.name_ = std::move(name);
    return r;
}

// Wrappers are stored outermost first, so a new outer wrapper goes to the front.
// nonNull(list(nonNull(User))) ends up as nonNull, list, nonNull, which is [User!]!.
GQLTypeRef GQLTypeRef::list(GQLTypeRef inner)
{
    inner.wrappers_.insert(inner.wrappers_.begin(), Wrapper::list);
    return inner;
}

GQLTypeRef GQLTypeRef::nonNull(GQLTypeRef inner)
{
    inner.wrappers_.insert(inner.wrappers_.begin(), Wrapper::nonNull);
    return inner;
}

// Walks down the ofType chain and notes one wrapper per NON_NULL or LIST, outermost first, until
// another kind ends it. That last kind and its name become the named type.
GQLTypeRef GQLTypeRef::fromJSON(const JSONValue* value)
{
    GQLTypeRef r;
    // Stands in for a missing or mistyped node. It has no kind, so the loop ends there with an
    // empty kind and name instead of following a null pointer.
    static const JSONValue empty = JSONValue::object();
    for (;;) {
        const JSONValue& object = value && value->isObject() ? *value : empty;
        const QString kind = text(object, u"kind");
        if (kind == u"NON_NULL") {
            r.wrappers_.push_back(Wrapper::nonNull);
        } else if (kind == u"LIST") {
            r.wrappers_.push_back(Wrapper::list);
        } else {
            r.kind_ = kind;
            r.name_ = text(object, u"name");
            return r;
        }
        value = object.find(u"ofType");
    }
}

// Takes off only the outermost wrapper: [User!]! gives [User!]. A bare named type comes back
// unchanged.
GQLTypeRef GQLTypeRef::inner() const
{
    GQLTypeRef r = *this;
    if (!r.wrappers_.empty())
        r.wrappers_.erase(r.wrappers_.begin());
    return r;
}

// Opening brackets go before the name in wrapper order; closing brackets and "!" follow it in
// reverse, from the inside out. For nonNull, list, nonNull around User the first pass writes "[",
// then comes "User", and the reverse pass adds "!", "]" and "!", giving [User!]!.
QString GQLTypeRef::display() const
{
    QString out;
    out.reserve(name_.size() + qsizetype(wrappers_.size()) * 2);
    for (Wrapper w : wrappers_)
        if (w == Wrapper::list)
            out += QLatin1Char('[');
    out += name_;
    for (auto it = wrappers_.rbegin(); it != wrappers_.rend(); ++it)
        out += *it == Wrapper::list ? QLatin1Char(']') : QLatin1Char('!');
    return out;
}

GQLInputValue GQLInputValue::fromJSON(const JSONValue& object)
{
    GQLInputValue v;
    v.name = text(object, u"name");
    v.description = text(object, u"description");
    v.type = GQLTypeRef::fromJSON(object.find(u"type"));
    // Introspection gives a default as text in GraphQL syntax, or null when there is none. Null
    // leaves the member untouched, so no default stays distinct from a default that is an empty
    // string.
    if (const JSONValue* d = object.find(u"defaultValue"); d && d->isString())
        v.defaultValue = d->toString();
    return v;
}

GQLField GQLField::fromJSON(const JSONValue& object)
{
    GQLField f;
    f.name = text(object, u"name");
    f.description = text(object, u"description");
    f.args = inputValues(object, u"args");
    f.type = GQLTypeRef::fromJSON(object.find(u"type"));
    if (const JSONValue* d = object.find(u"isDeprecated"); d && d->isBool())
        f.deprecated = d->toBool();
    return f;
}

// Gives, for example, "user(id: ID!, first: Int): User", or "name: String" with no parentheses
// when the field takes no arguments.
QString GQLField::signature() const
{
    QString out = name;
    if (!args.empty()) {
        out += QLatin1Char('(');
        for (size_t i = 0; i < args.size(); ++i) {
            if (i)
                out += QStringLiteral(", ");
            out += args[i].name + QStringLiteral(": ") + args[i].type.display();
        }
        out += QLatin1Char(')');
    }
    return out + QStringLiteral(": ") + type.display();
}

GQLType GQLType::fromJSON(const JSONValue& object)
{
    GQLType t;
    t.kind = text(object, u"kind");
    t.name = text(object, u"name");
    t.description = text(object, u"description");
    // Which lists are filled depends on the kind: a scalar has null for all of them and an enum
    // has only enumValues. Null simply leaves the list empty.
    if (const JSONArray* items = objects(object, u"fields")) {
        t.fields.reserve(items->size());
        for (const JSONValue& item : *items)
            t.fields.push_back(GQLField::fromJSON(item));
    }
    t.inputFields = inputValues(object, u"inputFields");
    t.enumValues = names(object, u"enumValues");
    t.possibleTypes = names(object, u"possibleTypes");
    return t;
}

// A parser message or an error text sent by the server is shown as it is. The general hint about
// disabled introspection appears only when the server gave no reason.
QString GQLSchemaError::message() const
{
    if (kind == Kind::notIntrospection && detail.isEmpty())
        return BL::t("The response has no __schema. Introspection may be disabled on this server.",
                     "В ответе нет __schema. Возможно, интроспекция на этом сервере отключена.");
    return detail;
}

GQLSchema::GQLSchema(std::optional<QString> queryType, std::optional<QString> mutationType,
                     std::optional<QString> subscriptionType, std::vector<GQLType> types)
    : queryType_(std::move(queryType))
    , mutationType_(std::move(mutationType))
    , subscriptionType_(std::move(subscriptionType))
    , types_(std::move(types))
{
    // The root names are compared through the members, because the constructor parameters have
    // already been moved from.
    const auto isRoot = [this](const QString& name) {
        return (queryType_ && *queryType_ == name) || (mutationType_ && *mutationType_ == name)
            || (subscriptionType_ && *subscriptionType_ == name);
    };
    for (const GQLType& t : types_)
        if (!t.name.startsWith(QStringLiteral("__")) && !isRoot(t.name))
            userTypes_.push_back(&t);
    // Names are compared by code unit, so capitals sort before small letters: "Zone" precedes
    // "account". Types with equal names keep the server's order.
    std::stable_sort(userTypes_.begin(), userTypes_.end(),
                     [](const GQLType* a, const GQLType* b) { return a->name < b->name; });
}

// A linear search in the server's order. With duplicate names the first one wins, and an unknown
// name gives null.
const GQLType* GQLSchema::type(QStringView name) const
{
    for (const GQLType& t : types_)
        if (t.name == name)
            return &t;
    return nullptr;
}

std::vector<GQLRoot> GQLSchema::roots() const
{
    std::vector<GQLRoot> out;
    const auto add = [&](const char* label, const std::optional<QString>& name) {
        if (!name)
            return;
        // A root that is named but not among the types is dropped, so the type pointer in each
        // entry is not null. The order is fixed: query, mutation, subscription.
        if (const GQLType* t = type(*name))
            out.push_back({QString::fromLatin1(label), t});
    };
    add("Query", queryType_);
    add("Mutation", mutationType_);
    add("Subscription", subscriptionType_);
    return out;
}

// Accepts the usual {"data": {"__schema": ...}} as well as a bare {"__schema": ...}, such as a
// saved schema. Text that is not JSON and JSON without a __schema object give different error
// kinds.
GQLSchemaResult GQLSchema::parse(QByteArrayView bytes)
{
    GQLSchemaResult result;
    JSONParseResult parsed = JSONValue::parseUtf8(bytes);
    if (!parsed) {
        result.error = {GQLSchemaError::Kind::json, parsed.error};
        return result;
    }
    const JSONValue& top = *parsed.value;
    static const JSONValue empty = JSONValue::object();
    const JSONValue& object = top.isObject() ? top : empty;
    const JSONValue* data = object.find(u"data");
    const JSONValue& body = data && data->isObject() ? *data : object;

    if (const JSONValue* schema = body.find(u"__schema"); schema && schema->isObject()) {
        std::vector<GQLType> types;
        // A missing or malformed types array still counts as success and gives a schema with no
        // types.
        if (const JSONArray* items = objects(*schema, u"types")) {
            types.reserve(items->size());
            for (const JSONValue& item : *items)
                types.push_back(GQLType::fromJSON(item));
        }
        result.schema = std::make_shared<const GQLSchema>(rootName(*schema, u"queryType"),
                                                          rootName(*schema, u"mutationType"),
                                                          rootName(*schema, u"subscriptionType"), std::move(types));
        return result;
    }

    result.error.kind = GQLSchemaError::Kind::notIntrospection;
    // The errors array sits beside data in a GraphQL answer, so it is looked up in the outer
    // object and not in body. Only the first message is kept.
    if (const JSONArray* errors = objects(object, u"errors"); errors && !errors->empty())
        if (const JSONValue* message = errors->front().find(u"message"); message && message->isString())
            result.error.detail = message->toString();
    return result;
}

// The text is built once, on the first call, and shared afterwards. loadSchema sends
// "IntrospectionQuery" as the operation name, so the two must stay equal.
const QString& GQLSchema::introspectionQuery()
{
    static const QString query = [] {
        QString typeRef = QStringLiteral("fragment TypeRef on __Type {\n  kind\n  name\n");
        QString closing;
        // GraphQL does not let a fragment include itself, so the ofType nesting is written out to
        // a fixed depth. Seven levels reach the name beneath up to seven wrappers; [User!]! needs
        // three. With more wrappers the answer stops early and GQLTypeRef::fromJSON leaves the
        // name empty.
        for (int level = 1; level <= 7; ++level) {
            const QString pad(level * 2, QLatin1Char(' '));
            typeRef += pad + QStringLiteral("ofType {\n") + pad + QStringLiteral("  kind\n") + pad
                + QStringLiteral("  name\n");
            // Closing braces are put in front, so the deepest level, with the widest indent,
            // closes first.
            closing.prepend(pad + QStringLiteral("}\n"));
        }
        typeRef += closing + QStringLiteral("}\n");
        return QStringLiteral("query IntrospectionQuery {\n"
                              "  __schema {\n"
                              "    queryType { name }\n"
                              "    mutationType { name }\n"
                              "    subscriptionType { name }\n"
                              "    types {\n"
                              "      ...FullType\n"
                              "    }\n"
                              "  }\n"
                              "}\n"
                              "\n"
                              "fragment FullType on __Type {\n"
                              "  kind\n"
                              "  name\n"
                              "  description\n"
                              "  fields(includeDeprecated: true) {\n"
                              "    name\n"
                              "    description\n"
                              "    args {\n"
                              "      ...InputValue\n"
                              "    }\n"
                              "    type {\n"
                              "      ...TypeRef\n"
                              "    }\n"
                              "    isDeprecated\n"
                              "  }\n"
                              "  inputFields {\n"
                              "    ...InputValue\n"
                              "  }\n"
                              "  interfaces {\n"
                              "    ...TypeRef\n"
                              "  }\n"
                              "  enumValues(includeDeprecated: true) {\n"
                              "    name\n"
                              "  }\n"
                              "  possibleTypes {\n"
                              "    ...TypeRef\n"
                              "  }\n"
                              "}\n"
                              "\n"
                              "fragment InputValue on __InputValue {\n"
                              "  name\n"
                              "  description\n"
                              "  type {\n"
                              "    ...TypeRef\n"
                              "  }\n"
                              "  defaultValue\n"
                              "}\n"
                              "\n")
            + typeRef;
    }();
    return query;
}

} // namespace mirelto
