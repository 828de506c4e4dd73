#pragma once

#include "api/ApiRecords.h"

#include <QColor>
#include <QString>

#include <vector>

namespace mirelto {

struct GQLField;
struct GQLHistoryEntry;
struct GQLType;

// The GraphQL page's own state, transient: every new page starts from this.
struct GQLPageState {
    // 0 schema, 1 saved, 2 history.
    int leftTab = 0;
    bool showHeaders = false;
    bool showSave = false;
    QString saveName;
    QString search;
    friend bool operator==(const GQLPageState&, const GQLPageState&) = default;
};

// The pure rules of the GraphQL page: names detected in a document, titles,
// counts and the schema explorer's filters.
namespace GQLPageLogic {

// The name of the first "query|mutation|subscription Name" that begins a
// line (after blanks); empty when there is none.
QString detectOperationName(const QString& query);

// The entry's operation name, else the name detected in its query, else "Query".
QString historyTitle(const GQLHistoryEntry& entry);

// Enabled rows with a non-empty name.
int headersCount(const std::vector<ApiPair>& headers);

// Whether a name contains the search, without regard to case.
bool matches(const QString& name, const QString& search);

// Indexes of the fields whose name contains the search; all of them for an
// empty search.
std::vector<int> filtered(const std::vector<GQLField>& fields, const QString& search);

// An empty search passes every type; otherwise its name or one of its
// fields must match.
bool typePasses(const GQLType& type, const QString& search);

// The save sheet's suggested name: the operation name, else the detected one.
QString suggestedSaveName(const QString& operationName, const QString& query);

// The name a query is saved under: trimmed of spaces and tabs, "Query" when blank.
QString saveName(const QString& typed);

// The query text of a saved-list line: line feeds shown as spaces.
QString oneLine(const QString& text);

// Milliseconds as the page writes them: rounded half away from zero.
QString milliseconds(double ms);

// The explorer's short tag of a type kind ("OBJECT" → "type"); a kind
// outside the table gives itself in lower case.
QString kindTag(const QString& kind);
// Its colour; a kind outside the table is secondary.
QColor kindColor(const QString& kind);

} // namespace GQLPageLogic

} // namespace mirelto
