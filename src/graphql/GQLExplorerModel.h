#pragma once

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace mirelto {

class GQLSchema;
struct GQLField;
struct GQLType;

// The schema explorer as a tree: the root sections (Query, Mutation,
// Subscription) with their filtered fields, then "Types" with the user types
// that pass the type filter; a type's content (fields, input fields, enum
// values, possible types) is never filtered. Rows are made on demand, so a
// schema of thousands of types filters in one pass over its names.
class GQLExplorerModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class RowKind { section, rootField, type, typeField, inputField, enumValue, possibleType };
    enum Role {
        KindRole = Qt::UserRole + 1,
        // The field or input value's written type (GQLTypeRef::display).
        TypeTextRole,
        // "(a: T, b: U)" for a field with arguments, else empty.
        ArgumentsRole,
        DeprecatedRole,
        // A type row's kind ("OBJECT", …).
        TypeKindRole,
        // What a click inserts into the query; empty for rows that insert nothing.
        InsertionRole,
        // A type row is unfolded.
        OpenRole,
    };

    explicit GQLExplorerModel(QObject* parent = nullptr);
    ~GQLExplorerModel() override;

    void setSchema(std::shared_ptr<const GQLSchema> schema);
    const std::shared_ptr<const GQLSchema>& schema() const { return schema_; }
    // Refilters. A type row that stays sets its open state by the search
    // rule; a row that newly appears starts folded.
    void setSearch(const QString& search);
    const QString& search() const { return search_; }

    // Opens or folds a type row (the disclosure control).
    void setOpen(const QModelIndex& typeRow, bool open);

    // The type or field behind a row, or null.
    const GQLType* typeAt(const QModelIndex& index) const;
    const GQLField* fieldAt(const QModelIndex& index) const;
    RowKind kind(const QModelIndex& index) const;

    // The row is open when the search is not empty and the type's name does not contain it.
    static bool openRule(const QString& typeName, const QString& search);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Section {
        QString label;
        // Null for "Types".
        const GQLType* root = nullptr;
        std::vector<int> fields;
    };
    void rebuild(bool keepOpen);
    int typesSection() const;
    // For a child of a type row: which part of the type it shows and its index there.
    std::pair<RowKind, int> typeChild(const GQLType& type, int row) const;

    std::shared_ptr<const GQLSchema> schema_;
    QString search_;
    std::vector<Section> sections_;
    std::vector<const GQLType*> types_;
    std::vector<bool> open_;
};

} // namespace mirelto
