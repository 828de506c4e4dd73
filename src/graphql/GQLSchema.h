#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace mirelto {

// A type as a field or argument names it: a named type inside any number of
// list and non-null wrappers. Kept flat (wrappers outermost first), so no
// depth of nesting costs stack to build, compare or drop.
class GQLTypeRef {
public:
    enum class Wrapper : unsigned char { list, nonNull };

    // A named type with an empty kind and name: what a missing "type" reads as.
    GQLTypeRef() = default;
    static GQLTypeRef named(QString kind, QString name);
    static GQLTypeRef list(GQLTypeRef inner);
    static GQLTypeRef nonNull(GQLTypeRef inner);

    bool isNamed() const { return wrappers_.empty(); }
    bool isList() const { return !wrappers_.empty() && wrappers_.front() == Wrapper::list; }
    bool isNonNull() const { return !wrappers_.empty() && wrappers_.front() == Wrapper::nonNull; }
    // The reference one wrapper in; a named type gives itself.
    GQLTypeRef inner() const;
    const std::vector<Wrapper>& wrappers() const { return wrappers_; }

    // As GraphQL writes it: [User!]!
    QString display() const;
    const QString& namedType() const { return name_; }
    const QString& namedKind() const { return kind_; }

    friend bool operator==(const GQLTypeRef&, const GQLTypeRef&) = default;

private:
    std::vector<Wrapper> wrappers_;
    QString kind_;
    QString name_;
};

// An argument or an input field.
struct GQLInputValue {
    QString name;
    QString description;
    GQLTypeRef type;
    // The GraphQL literal as the server wrote it.
    std::optional<QString> defaultValue;

    friend bool operator==(const GQLInputValue&, const GQLInputValue&) = default;
};

struct GQLField {
    QString name;
    QString description;
    std::vector<GQLInputValue> args;
    GQLTypeRef type;
    bool deprecated = false;

    // user(id: ID!, first: Int): User
    QString signature() const;
    friend bool operator==(const GQLField&, const GQLField&) = default;
};

struct GQLType {
    QString kind;
    QString name;
    QString description;
    std::vector<GQLField> fields;
    std::vector<GQLInputValue> inputFields;
    QStringList enumValues;
    QStringList possibleTypes;

    friend bool operator==(const GQLType&, const GQLType&) = default;
};

// Why an answer gave no schema. The fixed text is translated by message(),
// on the main thread, so parsing needs no shared state.
struct GQLSchemaError {
    enum class Kind {
        // Not JSON; `detail` is the parser's message.
        json,
        // JSON without a schema; `detail` is the server's first error
        // message, or empty for the fixed text.
        notIntrospection,
    };
    Kind kind = Kind::notIntrospection;
    QString detail;

    QString message() const;
    friend bool operator==(const GQLSchemaError&, const GQLSchemaError&) = default;
};

class GQLSchema;

struct GQLSchemaResult {
    std::shared_ptr<const GQLSchema> schema;
    GQLSchemaError error;
    explicit operator bool() const { return schema != nullptr; }
};

struct GQLRoot {
    QString label;
    const GQLType* type = nullptr;
};

// One introspected schema. Immutable once made, so it may be read from any
// thread; the sorted user types are worked out once, when it is made.
class GQLSchema {
public:
    GQLSchema() : GQLSchema({}, {}, {}, {}) { }
    GQLSchema(std::optional<QString> queryType, std::optional<QString> mutationType,
              std::optional<QString> subscriptionType, std::vector<GQLType> types);

    // The document sent to load a schema; its operation is "IntrospectionQuery".
    static const QString& introspectionQuery();
    // Reads the raw bytes of an introspection answer: malformed members read
    // as empty values, never as a failure. Runs on any thread.
    static GQLSchemaResult parse(QByteArrayView bytes);

    const std::optional<QString>& queryType() const { return queryType_; }
    const std::optional<QString>& mutationType() const { return mutationType_; }
    const std::optional<QString>& subscriptionType() const { return subscriptionType_; }
    const std::vector<GQLType>& types() const { return types_; }

    // The first type of that name, or nullptr.
    const GQLType* type(QStringView name) const;
    // "Query", "Mutation", "Subscription" with their types, when named and present.
    std::vector<GQLRoot> roots() const;
    // Types other than the introspection and root types, sorted by name in
    // code-unit order, equal names in answer order.
    const std::vector<const GQLType*>& userTypes() const { return userTypes_; }

    friend bool operator==(const GQLSchema& a, const GQLSchema& b)
    {
        return a.queryType_ == b.queryType_ && a.mutationType_ == b.mutationType_
            && a.subscriptionType_ == b.subscriptionType_ && a.types_ == b.types_;
    }

    GQLSchema(const GQLSchema&) = delete;
    GQLSchema& operator=(const GQLSchema&) = delete;

private:
    std::optional<QString> queryType_;
    std::optional<QString> mutationType_;
    std::optional<QString> subscriptionType_;
    std::vector<GQLType> types_;
    std::vector<const GQLType*> userTypes_;
};

} // namespace mirelto
