/*
 * Turns a GraphQL schema and a search text into a three-level tree for a Qt item view: sections,
 * their rows, and the content of type rows. A change of schema or search ends in rebuild(), which
 * refills the section, type and open-state lists together inside one model reset. Index functions
 * then pack a row's parent into the internal id, and kind(), typeAt() and fieldAt() unpack it so
 * that data() can answer. The lists hold plain pointers into the schema, so they are valid only
 * while the shared pointer kept beside them holds that same schema.
 */
#include "graphql/GQLExplorerModel.h"

#include "graphql/GQLFormatter.h"
#include "graphql/GQLPageLogic.h"
#include "graphql/GQLSchema.h"

#include <unordered_set>

namespace mirelto {

namespace {

// Ids of rows: 0 for sections; 1 + section for a section's rows; typeBase +
// row for the content of a type row.
constexpr quintptr typeBase = 8;

// Tooltips show the start of a long description; a 100 KB text would only
// cost layout time.
constexpr qsizetype tooltipLimit = 2000;

// A cut text is 2000 UTF-16 units plus the ellipsis, 2001 in all; a text of exactly 2000 is
// returned whole.
QString cut(const QString& text)
{
    return text.size() > tooltipLimit ? text.left(tooltipLimit) + QChar(0x2026) : text;
}

QString arguments(const GQLField& field)
{
    // Without this a field that takes no arguments would show "()".
    if (field.args.empty())
        return {};
    QStringList parts;
    parts.reserve(qsizetype(field.args.size()));
    for (const GQLInputValue& arg : field.args)
        parts << arg.name + QStringLiteral(": ") + arg.type.display();
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString fieldTooltip(const GQLField& field)
{
    const QString signature = field.signature();
    return field.description.isEmpty() ? signature : signature + QStringLiteral("\n\n") + cut(field.description);
}

} // namespace

GQLExplorerModel::GQLExplorerModel(QObject* parent) : QAbstractItemModel(parent) { }

GQLExplorerModel::~GQLExplorerModel() = default;

// A type listed only because one of its fields matches opens, so that the match can be seen. With
// the search "user", a type Order with a field userId opens, while UserInput matches by its own
// name and stays folded.
bool GQLExplorerModel::openRule(const QString& typeName, const QString& search)
{
    return !search.isEmpty() && !GQLPageLogic::matches(typeName, search);
}

void GQLExplorerModel::setSchema(std::shared_ptr<const GQLSchema> schema)
{
    schema_ = std::move(schema);
    // Open states are not carried over: the old type pointers belong to the previous schema, and a
    // new type could happen to have the same address.
    rebuild(false);
}

void GQLExplorerModel::setSearch(const QString& search)
{
    // Returning here also keeps the rows the user opened or folded by hand, which a rebuild would
    // set again by the search rule.
    if (search == search_)
        return;
    search_ = search;
    rebuild(true);
}

void GQLExplorerModel::rebuild(bool keepOpen)
{
    beginResetModel();
    std::unordered_set<const GQLType*> before;
    // Must be taken before the lists are cleared below, as it records which types had a row until
    // now.
    if (keepOpen)
        before.insert(types_.begin(), types_.end());
    sections_.clear();
    types_.clear();
    open_.clear();
    if (schema_) {
        for (const GQLRoot& root : schema_->roots()) {
            // The section stores positions in the root type's field list, not fields, and is left
            // out when no field matches.
            Section s {root.label, root.type, GQLPageLogic::filtered(root.type->fields, search_)};
            if (!s.fields.empty())
                sections_.push_back(std::move(s));
        }
        for (const GQLType* type : schema_->userTypes()) {
            if (!GQLPageLogic::typePasses(*type, search_))
                continue;
            // types_ and open_ grow in step: the same row number is used for both.
            types_.push_back(type);
            // A row that was already shown follows the search; a new one starts folded.
            open_.push_back(before.count(type) && openRule(type->name, search_));
        }
        // Goes last and with a null root, the two things typesSection() tests for.
        if (!types_.empty())
            sections_.push_back(Section {QStringLiteral("Types"), nullptr, {}});
    }
    endResetModel();
}

// An invalid index counts as a section in kind(), so the first test also shields the lookup in
// open_. The flag changes no row count; views learn of it through dataChanged alone.
void GQLExplorerModel::setOpen(const QModelIndex& typeRow, bool open)
{
    if (kind(typeRow) != RowKind::type || open_[size_t(typeRow.row())] == open)
        return;
    open_[size_t(typeRow.row())] = open;
    Q_EMIT dataChanged(typeRow, typeRow, {OpenRole});
}

// Gives -1 when no type passed the filter, a value no section row can equal.
int GQLExplorerModel::typesSection() const
{
    return !sections_.empty() && !sections_.back().root ? int(sections_.size()) - 1 : -1;
}

// Takes off the length of each part in turn. For a type with 2 fields, no input fields and 3 enum
// values, row 3 becomes 3 - 2 = 1, the second enum value. The row is not checked against the last
// part, so it must be below rowCount() of the type row.
std::pair<GQLExplorerModel::RowKind, int> GQLExplorerModel::typeChild(const GQLType& type, int row) const
{
    int at = row;
    if (at < int(type.fields.size()))
        return {RowKind::typeField, at};
    at -= int(type.fields.size());
    if (at < int(type.inputFields.size()))
        return {RowKind::inputField, at};
    at -= int(type.inputFields.size());
    if (at < int(type.enumValues.size()))
        return {RowKind::enumValue, at};
    return {RowKind::possibleType, at - int(type.enumValues.size())};
}

// The id names the parent, not the row itself. Row 4 of section 2 gets id 3, and the children of
// type row 4 get id 8 + 4 = 12. Ids 1 to 7 are left for sections, so a section number of 7 or more
// would be taken for type content.
QModelIndex GQLExplorerModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, quintptr(0));
    if (parent.internalId() == 0)
        return createIndex(row, 0, quintptr(1 + parent.row()));
    return createIndex(row, 0, typeBase + quintptr(parent.row()));
}

// Undoes index(): id 12 leads back to type row 4, whose own id is 1 + typesSection(). The id must
// be the same one index() gives, or Qt would treat the two as different rows.
QModelIndex GQLExplorerModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    if (child.internalId() < typeBase)
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    return createIndex(int(child.internalId() - typeBase), 0, quintptr(1 + typesSection()));
}

// Root fields and the content of types have no children, so they fall through to 0. A folded type
// still reports its full count.
int GQLExplorerModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(sections_.size());
    if (parent.internalId() == 0) {
        const Section& s = sections_[size_t(parent.row())];
        return s.root ? int(s.fields.size()) : int(types_.size());
    }
    if (parent.internalId() < typeBase && int(parent.internalId() - 1) == typesSection()) {
        const GQLType& t = *types_[size_t(parent.row())];
        return int(t.fields.size() + t.inputFields.size()) + int(t.enumValues.size() + t.possibleTypes.size());
    }
    return 0;
}

int GQLExplorerModel::columnCount(const QModelIndex&) const { return 1; }

GQLExplorerModel::RowKind GQLExplorerModel::kind(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return RowKind::section;
    if (index.internalId() < typeBase)
        return int(index.internalId() - 1) == typesSection() ? RowKind::type : RowKind::rootField;
    return typeChild(*types_[size_t(index.internalId() - typeBase)], index.row()).first;
}

// For a root field or a content row this is the type that contains it, not the type of the field's
// value.
const GQLType* GQLExplorerModel::typeAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    if (index.internalId() >= typeBase)
        return types_[size_t(index.internalId() - typeBase)];
    const Section& s = sections_[size_t(index.internalId() - 1)];
    return s.root ? s.root : types_[size_t(index.row())];
}

// A root field needs two steps because its section is filtered: if the section holds positions 1
// and 4, row 1 shows field 4. Type content is unfiltered and starts with the fields, so there the
// row is the position.
const GQLField* GQLExplorerModel::fieldAt(const QModelIndex& index) const
{
    switch (kind(index)) {
    case RowKind::rootField: {
        const Section& s = sections_[size_t(index.internalId() - 1)];
        return &s.root->fields[size_t(s.fields[size_t(index.row())])];
    }
    case RowKind::typeField:
        return &typeAt(index)->fields[size_t(index.row())];
    default:
        return nullptr;
    }
}

Qt::ItemFlags GQLExplorerModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows are enabled but not selectable.
    return Qt::ItemIsEnabled;
}

// The order of the tests matters: sections have no type, so they must return before typeAt() is
// dereferenced, and both kinds of field are answered before the remaining content.
QVariant GQLExplorerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const RowKind k = kind(index);
    if (role == KindRole)
        return int(k);
    if (k == RowKind::section)
        return role == Qt::DisplayRole ? QVariant(sections_[size_t(index.row())].label) : QVariant();

    if (const GQLField* field = fieldAt(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return field->name;
        case TypeTextRole:
            return field->type.display();
        case ArgumentsRole:
            return arguments(*field);
        case DeprecatedRole:
            return field->deprecated;
        case Qt::ToolTipRole:
            return fieldTooltip(*field);
        case InsertionRole:
            // A root field brings its required arguments and a selection set; a field inside a
            // type inserts its bare name.
            return k == RowKind::rootField ? GQLFormatter::insertion(*field, schema_.get()) : field->name;
        default:
            return {};
        }
    }
    const GQLType& type = *typeAt(index);
    if (k == RowKind::type) {
        switch (role) {
        case Qt::DisplayRole:
            return type.name;
        case TypeKindRole:
            return type.kind;
        case Qt::ToolTipRole:
            return type.description.isEmpty() ? QVariant() : QVariant(cut(type.description));
        case OpenRole:
            return bool(open_[size_t(index.row())]);
        default:
            return {};
        }
    }
    // Field rows have returned above, so the part here is an input field, an enum value or a
    // possible type.
    const auto [part, at] = typeChild(type, index.row());
    if (part == RowKind::inputField) {
        const GQLInputValue& value = type.inputFields[size_t(at)];
        if (role == Qt::DisplayRole)
            return value.name;
        if (role == TypeTextRole)
            return value.type.display();
        if (role == Qt::ToolTipRole && !value.description.isEmpty())
            return cut(value.description);
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    if (part == RowKind::enumValue)
        return type.enumValues[at];
    return QStringLiteral("| ") + type.possibleTypes[at];
}

} // namespace mirelto
