/*
 * Turns the raw bytes of an introspection answer into an immutable GQLSchema, and supplies the
 * query that asks for one. parse() runs simdjson, finds "__schema" under "data" or at the top
 * level, and has SchemaReader walk the tree into GQLType values whose text is copied out, so the
 * result does not depend on the parser. The GQLSchema constructor takes those types and keeps
 * sorted pointers to the user's own. Unreadable JSON or an absent schema is reported in the
 * result's error, while malformed members inside a schema become empty values.
 */
#include "graphql/GQLSchema.h"

#include <simdjson.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace mirelto {

GQLTypeRef GQLTypeRef::named(QString kind, QString name)
{
    GQLTypeRef r;
    r.kind_ = std::move(kind);
    r.name_ = std::move(name);
    return r;
}

GQLTypeRef GQLTypeRef::list(GQLTypeRef inner)
{
    // The new wrapper becomes the outermost, so it goes to the front and the ones already there
    // move in by one.
    inner.wrappers_.insert(inner.wrappers_.begin(), Wrapper::list);
    return inner;
}

GQLTypeRef GQLTypeRef::nonNull(GQLTypeRef inner)
{
    inner.wrappers_.insert(inner.wrappers_.begin(), Wrapper::nonNull);
    return inner;
}

GQLTypeRef GQLTypeRef::inner() const
{
    GQLTypeRef r = *this;
    // Erasing from an empty vector is undefined, so a named type is returned as a plain copy.
    if (!r.wrappers_.empty())
        r.wrappers_.erase(r.wrappers_.begin());
    return r;
}

QString GQLTypeRef::display() const
{
    QString out;
    // An upper bound: a list adds two characters and a non-null only one.
    out.reserve(name_.size() + qsizetype(wrappers_.size()) * 2);
    // Opening brackets come from lists alone; a non-null leaves its mark only after the name.
    for (Wrapper w : wrappers_)
        if (w == Wrapper::list)
            out += QLatin1Char('[');
    out += name_;
    // Closing marks run from the innermost wrapper outwards. For nonNull, list, nonNull around
    // User, the first loop gives "[", then the name, then "!", "]" and "!" follow, which makes
    // [User!]!.
    for (auto it = wrappers_.rbegin(); it != wrappers_.rend(); ++it)
        out += *it == Wrapper::list ? QLatin1Char(']') : QLatin1Char('!');
    return out;
}

QString GQLField::signature() const
{
    QString out = name;
    // A field without arguments gets no parentheses, as in "name: String".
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

GQLSchema::GQLSchema(std::optional<QString> queryType, std::optional<QString> mutationType,
                     std::optional<QString> subscriptionType, std::vector<GQLType> types)
    : queryType_(std::move(queryType))
    , mutationType_(std::move(mutationType))
    , subscriptionType_(std::move(subscriptionType))
    , types_(std::move(types))
{
    // Compares with the members because the parameters have already been moved from. A root that
    // is not set matches no name.
    const auto isRoot = [this](const QString& name) {
        return (queryType_ && *queryType_ == name) || (mutationType_ && *mutationType_ == name)
            || (subscriptionType_ && *subscriptionType_ == name);
    };
    // The pointers refer to elements of types_, so that vector must not change after this loop. A
    // memberwise copy of the schema would point into the source's types, which is why copying is
    // deleted.
    for (const GQLType& t : types_)
        if (!t.name.startsWith(QStringLiteral("__")) && !isRoot(t.name))
            userTypes_.push_back(&t);
    // QString's < goes by code unit, so "Zebra" sorts before "apple".
    std::stable_sort(userTypes_.begin(), userTypes_.end(),
                     [](const GQLType* a, const GQLType* b) { return a->name < b->name; });
}

const GQLType* GQLSchema::type(QStringView name) const
{
    for (const GQLType& t : types_)
        if (t.name == name)
            return &t;
    return nullptr;
}

std::vector<GQLRoot> GQLSchema::roots() const
{
    // The pointers handed out refer to types_, so the caller has to keep the schema alive while
    // using them.
    std::vector<GQLRoot> out;
    const auto add = [&](const char* label, const std::optional<QString>& name) {
        if (!name)
            return;
        // A root can be named yet absent from the type list; it is then left out, so a returned
        // root has a non-null type.
        if (const GQLType* t = type(*name))
            out.push_back({QString::fromLatin1(label), t});
    };
    add("Query", queryType_);
    add("Mutation", mutationType_);
    add("Subscription", subscriptionType_);
    return out;
}

namespace {

namespace dom = simdjson::dom;

// Builds the schema straight from the parser's tree. Every member is
// optional: a wrong JSON type reads as empty, never as a failure. Of repeated
// keys the last one counts, as everywhere else in the program.
class SchemaReader {
public:
    // Gives an empty string for anything that is not a JSON string. Short strings go through
    // shared_, and since QString shares its data implicitly, repeats of "OBJECT" or "String" use
    // one buffer.
    QString text(dom::element e)
    {
        std::string_view s;
        // simdjson's error codes convert to true on failure, so a true condition here means the
        // read did not succeed. The same holds for the other get() and lastMember() tests.
        if (e.get_string().get(s))
            return {};
        // The limit counts UTF-8 bytes, not characters; a string of exactly 64 bytes still goes
        // through the table.
        if (s.size() > 64)
            return QString::fromUtf8(s.data(), qsizetype(s.size()));
        // Kinds and type names repeat through the whole answer.
        auto it = shared_.find(s);
        if (it != shared_.end())
            return it->second;
        QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
        // Once the table is full, new strings are still decoded and returned but no longer
        // remembered, which bounds its size on huge answers.
        if (shared_.size() < 65536)
            shared_.emplace(s, q);
        return q;
    }

    // The elements of an array whose every element is an object.
    static bool objects(dom::element e, dom::array* out)
    {
        if (e.get_array().get(*out))
            return false;
        // Checking every element first is what lets callers use value_unsafe() on them. One stray
        // element refuses the whole array, so [{"name": "a"}, null] reads as empty, while an empty
        // array passes.
        for (dom::element item : *out)
            if (!item.is_object())
                return false;
        return true;
    }

    GQLTypeRef typeRef(dom::element e)
    {
        // Follows the ofType chain in a loop instead of recursing, collecting wrappers outermost
        // first. NON_NULL, then LIST, then OBJECT User collects nonNull and list, and displays as
        // [User]!.
        std::vector<GQLTypeRef::Wrapper> wrappers;
        for (;;) {
            dom::object object;
            const bool isObject = !e.get_object().get(object);
            QString kind;
            dom::element ofType;
            // A default-constructed element must not be read, so this flag records whether ofType
            // was ever assigned.
            bool hasOfType = false;
            QString name;
            if (isObject) {
                for (dom::key_value_pair member : object) {
                    if (member.key == "kind")
                        kind = text(member.value);
                    else if (member.key == "name")
                        name = text(member.value);
                    else if (member.key == "ofType") {
                        ofType = member.value;
                        hasOfType = true;
                    }
                }
            }
            if (kind == u"NON_NULL" || kind == u"LIST") {
                wrappers.push_back(kind == u"LIST" ? GQLTypeRef::Wrapper::list : GQLTypeRef::Wrapper::nonNull);
                // The wrappers found so far are kept around an empty named type: a LIST without
                // ofType displays as [].
                if (!hasOfType)
                    return wrap(wrappers, GQLTypeRef());
                e = ofType;
                continue;
            }
            // Also reached when the element is not an object; kind and name are then still empty.
            return wrap(wrappers, GQLTypeRef::named(kind, name));
        }
    }

    GQLInputValue inputValue(dom::object object)
    {
        GQLInputValue v;
        for (dom::key_value_pair member : object) {
            if (member.key == "name") {
                v.name = text(member.value);
            } else if (member.key == "description") {
                v.description = text(member.value);
            } else if (member.key == "type") {
                v.type = typeRef(member.value);
            } else if (member.key == "defaultValue") {
                // Only a string is a default; null means there is none. The reset also drops a
                // string taken from an earlier "defaultValue" key, so the last one counts. An
                // empty string stays a present default.
                if (member.value.is_string())
                    v.defaultValue = text(member.value);
                else
                    v.defaultValue.reset();
            }
        }
        return v;
    }

    std::vector<GQLInputValue> inputValues(dom::element e)
    {
        std::vector<GQLInputValue> out;
        dom::array items;
        // A null, as servers send for kinds without input fields, ends here as an empty list.
        if (!objects(e, &items))
            return out;
        out.reserve(items.size());
        for (dom::element item : items)
            out.push_back(inputValue(item.get_object().value_unsafe()));
        return out;
    }

    GQLField field(dom::object object)
    {
        GQLField f;
        // Each branch assigns over the previous value, which makes the last of repeated keys
        // count. Unknown keys are skipped.
        for (dom::key_value_pair member : object) {
            if (member.key == "name")
                f.name = text(member.value);
            else if (member.key == "description")
                f.description = text(member.value);
            else if (member.key == "args")
                f.args = inputValues(member.value);
            else if (member.key == "type")
                f.type = typeRef(member.value);
            else if (member.key == "isDeprecated")
                f.deprecated = member.value.is_bool() && member.value.get_bool().value_unsafe();
        }
        return f;
    }

    QStringList names(dom::element e)
    {
        QStringList out;
        dom::array items;
        if (!objects(e, &items))
            return out;
        for (dom::element item : items) {
            dom::element name;
            // An entry without a string "name" is skipped, so the result can be shorter than the
            // array.
            if (!lastMember(item.get_object().value_unsafe(), "name", &name) && name.is_string())
                out.append(text(name));
        }
        return out;
    }

    GQLType type(dom::object object)
    {
        GQLType t;
        for (dom::key_value_pair member : object) {
            if (member.key == "kind") {
                t.kind = text(member.value);
            } else if (member.key == "name") {
                t.name = text(member.value);
            } else if (member.key == "description") {
                t.description = text(member.value);
            } else if (member.key == "fields") {
                // Fields are appended, unlike the other members, which are assigned. Without the
                // clear, a repeated "fields" key would add to the earlier list instead of
                // replacing it.
                t.fields.clear();
                dom::array items;
                if (objects(member.value, &items)) {
                    t.fields.reserve(items.size());
                    for (dom::element item : items)
                        t.fields.push_back(field(item.get_object().value_unsafe()));
                }
            } else if (member.key == "inputFields") {
                t.inputFields = inputValues(member.value);
            } else if (member.key == "enumValues") {
                t.enumValues = names(member.value);
            } else if (member.key == "possibleTypes") {
                t.possibleTypes = names(member.value);
            }
        }
        return t;
    }

    // The last member of that name; an error when there is none.
    static simdjson::error_code lastMember(dom::object object, std::string_view key, dom::element* out)
    {
        // Stays an error unless the key turns up, and *out is untouched in that case. The loop
        // does not stop at the first match because a later duplicate must replace it.
        simdjson::error_code e = simdjson::NO_SUCH_FIELD;
        for (dom::key_value_pair member : object)
            if (member.key == key) {
                *out = member.value;
                e = simdjson::SUCCESS;
            }
        return e;
    }

    std::optional<QString> rootName(dom::object schema, std::string_view key)
    {
        dom::element root;
        dom::element name;
        // The order of the tests matters: each one fills or checks the element that the next one
        // reads. A null root, as for a server without mutations, gives nullopt.
        if (lastMember(schema, key, &root) || !root.is_object()
            || lastMember(root.get_object().value_unsafe(), "name", &name) || !name.is_string())
            return std::nullopt;
        return text(name);
    }

private:
    static GQLTypeRef wrap(const std::vector<GQLTypeRef::Wrapper>& wrappers, GQLTypeRef inner)
    {
        // list() and nonNull() put their wrapper in front, so the walk starts at the innermost to
        // restore the collected order. For nonNull, list it applies list first and then nonNull.
        for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it)
            inner = *it == GQLTypeRef::Wrapper::list ? GQLTypeRef::list(std::move(inner))
                                                     : GQLTypeRef::nonNull(std::move(inner));
        return inner;
    }

    // The keys are views into the parser's own text, so the parser must outlive the reader and
    // must not parse again meanwhile.
    std::unordered_map<std::string_view, QString> shared_;
};

// The same limit and wording as the program's JSON reader.
constexpr size_t maxDepth = 512;

QString jsonError(simdjson::error_code e)
{
    // The number comes from maxDepth, which parse() also gives to the parser, so the message and
    // the limit cannot drift apart.
    if (e == simdjson::DEPTH_ERROR)
        return QStringLiteral("The JSON text is nested deeper than %1 levels.").arg(maxDepth);
    if (e == simdjson::EMPTY)
        return QStringLiteral("The JSON text is empty.");
    return QStringLiteral("The JSON text is not valid: %1.").arg(QString::fromUtf8(simdjson::error_message(e)));
}

} // namespace

GQLSchemaResult GQLSchema::parse(QByteArrayView bytes)
{
    GQLSchemaResult result;
    // Until the JSON is known to be an object or array, failures are of this kind, so the early
    // returns fill in only the detail.
    result.error.kind = GQLSchemaError::Kind::json;
    dom::parser parser;
    // Allocating by hand is how the depth limit reaches the parser. The floor of 64 keeps an empty
    // or tiny body from asking for next to no capacity.
    if (auto e = parser.allocate(std::max<size_t>(size_t(bytes.size()), 64), maxDepth)) {
        result.error.detail = jsonError(e);
        return result;
    }
    dom::element top;
    // An empty body comes as a null pointer, which simdjson must not be given.
    static const char nothing[1] = {};
    const char* text = bytes.data() ? bytes.data() : nothing;
    // simdjson needs padding after its input; this overload by default copies the bytes into a
    // padded buffer, so the caller need not provide any.
    if (auto e = parser.parse(text, size_t(bytes.size())).get(top)) {
        result.error.detail = jsonError(e);
        return result;
    }
    // A bare scalar such as 42 parses without error but counts as bad JSON here. An array passes
    // and is turned away below as not being an introspection answer.
    if (!top.is_object() && !top.is_array()) {
        result.error.detail = QStringLiteral("The JSON text is not an object or an array.");
        return result;
    }

    // This value also stays in a successful result, so callers must test the schema and not the
    // error.
    result.error = {GQLSchemaError::Kind::notIntrospection, {}};
    dom::object object;
    if (top.get_object().get(object))
        return result;
    SchemaReader reader;
    // Starts as the top-level object, so an answer without the "data" envelope, or with a null
    // one, is searched directly for "__schema".
    dom::object body = object;
    dom::element data;
    if (!SchemaReader::lastMember(object, "data", &data) && data.is_object())
        body = data.get_object().value_unsafe();

    dom::element schemaElement;
    // An object here is enough for success, even an empty one, which gives a schema without roots
    // or types. Since this comes before "errors", a schema sent along with errors is still used.
    if (!SchemaReader::lastMember(body, "__schema", &schemaElement) && schemaElement.is_object()) {
        const dom::object schema = schemaElement.get_object().value_unsafe();
        std::vector<GQLType> types;
        dom::element typesElement;
        dom::array items;
        // If "types" is missing or holds anything but objects, the schema is still made, with no
        // types.
        if (!SchemaReader::lastMember(schema, "types", &typesElement) && SchemaReader::objects(typesElement, &items)) {
            types.reserve(items.size());
            for (dom::element item : items)
                types.push_back(reader.type(item.get_object().value_unsafe()));
        }
        result.schema = std::make_shared<const GQLSchema>(reader.rootName(schema, "queryType"),
                                                          reader.rootName(schema, "mutationType"),
                                                          reader.rootName(schema, "subscriptionType"), std::move(types));
        return result;
    }

    dom::element errorsElement;
    dom::array errors;
    // Looked up in the top-level object and not in body, because GraphQL puts "errors" beside
    // "data". The size test must precede at(0) below.
    if (!SchemaReader::lastMember(object, "errors", &errorsElement) && SchemaReader::objects(errorsElement, &errors)
        && errors.size() > 0) {
        dom::element message;
        if (!SchemaReader::lastMember(errors.at(0).value_unsafe().get_object().value_unsafe(), "message", &message)
            && message.is_string())
            result.error.detail = reader.text(message);
    }
    // Without a usable server message the detail is empty, and message() then gives its fixed
    // text.
    return result;
}

const QString& GQLSchema::introspectionQuery()
{
    // Built on the first call; C++ initialises a local static once even when threads race, so the
    // reference can be shared.
    static const QString query = [] {
        QString typeRef = QStringLiteral("fragment TypeRef on __Type {\n  kind\n  name\n");
        QString closing;
        // GraphQL forbids a fragment from spreading itself, so the nesting is written out. Seven
        // levels reach a name inside up to seven wrappers; [User!]! uses three. A deeper type ends
        // in a wrapper without ofType, which typeRef() reads as an empty name.
        for (int level = 1; level <= 7; ++level) {
            const QString pad(level * 2, QLatin1Char(' '));
            typeRef += pad + QStringLiteral("ofType {\n") + pad + QStringLiteral("  kind\n") + pad
                + QStringLiteral("  name\n");
            // Prepending puts the deepest brace first: level 7, indented by 14, closes before
            // level 1, indented by 2.
            closing.prepend(pad + QStringLiteral("}\n"));
        }
        typeRef += closing + QStringLiteral("}\n");
        // SchemaReader can fill only what is selected here, so the two change together. Without
        // includeDeprecated, servers leave deprecated fields and enum values out, and isDeprecated
        // would have nothing to mark.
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
