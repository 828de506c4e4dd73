/*
 * Holds the small text and colour rules of a GraphQL page: naming queries, counting headers,
 * filtering schema names and labelling type kinds. The functions keep no state between calls apart
 * from one compiled pattern. History titles and suggested save names share the same name
 * detection, and both filters go through one case-insensitive name test.
 */
#include "graphql/GQLPageLogic.h"

#include "graphql/GQLRecords.h"
#include "graphql/GQLSchema.h"
#include "platform/SpaceTrim.h"
#include "json/JSONValue.h"
#include "ui/Theme.h"

#include <QRegularExpression>

#include <cmath>

namespace mirelto::GQLPageLogic {

// With the multiline option "^" matches at each line start, so an operation below a comment line
// is found: "# note", then "query GetUser", gives "GetUser". The first match wins, and an unnamed
// "query { me }" gives an empty string.
QString detectOperationName(const QString& query)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(query|mutation|subscription)\\s+([_A-Za-z][_0-9A-Za-z]*)"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(query);
    return match.hasMatch() ? match.captured(2) : QString();
}

QString historyTitle(const GQLHistoryEntry& entry)
{
    if (!entry.operationName.isEmpty())
        return entry.operationName;
    const QString detected = detectOperationName(entry.query);
    return detected.isEmpty() ? QStringLiteral("Query") : detected;
}

int headersCount(const std::vector<ApiPair>& headers)
{
    int n = 0;
    // Each row adds 0 or 1; an enabled row with an empty key is not counted.
    for (const ApiPair& row : headers)
        n += row.enabled && !row.key.isEmpty();
    return n;
}

bool matches(const QString& name, const QString& search) { return name.contains(search, Qt::CaseInsensitive); }

// Gives positions in ascending order rather than copies, so the caller can reach the original
// fields; an empty search keeps them all.
std::vector<int> filtered(const std::vector<GQLField>& fields, const QString& search)
{
    std::vector<int> out;
    out.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        if (search.isEmpty() || matches(fields[i].name, search))
            out.push_back(int(i));
    return out;
}

// Looks at the type's name and its output fields only; a match in an input field or enum value
// does not let a type pass.
bool typePasses(const GQLType& type, const QString& search)
{
    if (search.isEmpty() || matches(type.name, search))
        return true;
    for (const GQLField& field : type.fields)
        if (matches(field.name, search))
            return true;
    return false;
}

// Can be empty, when no name is given and none is found in the query.
QString suggestedSaveName(const QString& operationName, const QString& query)
{
    return operationName.isEmpty() ? detectOperationName(query) : operationName;
}

// Input of nothing but spaces and tabs also becomes "Query", so the name is never empty.
QString saveName(const QString& typed)
{
    const QString name = trimSpacesAndTabs(typed);
    return name.isEmpty() ? QStringLiteral("Query") : name;
}

// Swaps each line feed for one space, so the length stays the same and runs of spaces are not
// collapsed.
QString oneLine(const QString& text)
{
    QString out = text;
    out.replace(u'\n', u' ');
    return out;
}

// Halves round away from zero: 12.5 becomes 13.
QString milliseconds(double ms) { return JSONValue::format(std::round(ms)); }

QString kindTag(const QString& kind)
{
    if (kind == QLatin1String("OBJECT"))
        return QStringLiteral("type");
    if (kind == QLatin1String("INPUT_OBJECT"))
        return QStringLiteral("input");
    if (kind == QLatin1String("ENUM"))
        return QStringLiteral("enum");
    if (kind == QLatin1String("INTERFACE"))
        return QStringLiteral("iface");
    if (kind == QLatin1String("UNION"))
        return QStringLiteral("union");
    if (kind == QLatin1String("SCALAR"))
        return QStringLiteral("scalar");
    // A kind not listed above still gets a tag, its own name in lower case.
    return kind.toLower();
}

// Interfaces and unions share a colour, and scalars fall to the default along with unlisted kinds.
QColor kindColor(const QString& kind)
{
    if (kind == QLatin1String("OBJECT"))
        return Theme::blue();
    if (kind == QLatin1String("INPUT_OBJECT"))
        return Theme::purple();
    if (kind == QLatin1String("ENUM"))
        return Theme::orange();
    if (kind == QLatin1String("INTERFACE") || kind == QLatin1String("UNION"))
        return Theme::teal();
    return Theme::secondaryText();
}

} // namespace mirelto::GQLPageLogic
