#pragma once

#include <QString>

namespace mirelto {

class GQLSchema;
struct GQLField;

// Two pure text operations on GraphQL documents. Neither fails: any input,
// balanced or not, gives a result.
namespace GQLFormatter {

// Lays a document out again: one field per line in selection sets, two spaces
// per brace level, single spaces around punctuation, strings and comments
// copied unchanged.
QString prettify(const QString& document);

// The text the schema explorer inserts for a field: its name, its required
// arguments as blanks, and a short selection set for object-like types.
// `schema` may be null while none is loaded.
QString insertion(const GQLField& field, const GQLSchema* schema);

} // namespace GQLFormatter

} // namespace mirelto
