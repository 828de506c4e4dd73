/*
 * Formats, minifies and compares JSON texts. The functions that take text parse it first and
 * report a message when that fails. A comparison parses both sides, walks the two trees in step
 * and then tallies the differences by kind. Containers are entered where both sides are arrays or
 * both are objects; any other pair is compared whole. The overloads without a language pass on
 * L10n::lang().
 */
#include "utilities/JSONTool.h"

#include "localisation/FeatureStrings.h"

namespace mirelto {

QString JSONDiffItem::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::added:
        return QStringLiteral("added");
    case Kind::removed:
        return QStringLiteral("removed");
    case Kind::changed:
        break;
    }
    return QStringLiteral("changed");
}

std::optional<JSONDiffItem::Kind> JSONDiffItem::kindFromRawValue(const QString& raw)
{
    // Searching through rawValue keeps both directions in agreement. The match is case-sensitive,
    // and an unknown text gives no kind.
    for (Kind k : {Kind::added, Kind::removed, Kind::changed})
        if (raw == rawValue(k))
            return k;
    return std::nullopt;
}

namespace {

// The path grows and shrinks in one buffer; only the paths of differences
// become strings of their own, so equal parts of large documents cost no
// allocation.
class Differ {
public:
    std::vector<JSONDiffItem> items;

    // Appends the differences below one pair of values to items. The path must name that pair on
    // entry and is back to the same text on return, which the loops of the calling levels rely on.
    void run(const JSONValue& a, const JSONValue& b, QString& path)
    {
        if (a.isArray() && b.isArray()) {
            const JSONArray& x = a.toArray();
            const JSONArray& y = b.toArray();
            const size_t n = std::max(x.size(), y.size());
            // The length to cut back to after each element. From "$.list" the mark is 6: index 2
            // makes "$.list[2]", and truncating to 6 restores "$.list" for index 3.
            const qsizetype mark = path.size();
            for (size_t i = 0; i < n; ++i) {
                path.append(QLatin1Char('[')).append(QString::number(i)).append(QLatin1Char(']'));
                // Elements are paired by position, so inserting one at the front shows up as
                // changes along the array plus an added last element, not as a single insertion.
                if (i < x.size() && i < y.size())
                    run(x[i], y[i], path);
                else if (i < x.size())
                    items.push_back({JSONDiffItem::Kind::removed, path, x[i].compact(), {}});
                else
                    items.push_back({JSONDiffItem::Kind::added, path, {}, y[i].compact()});
                path.truncate(mark);
            }
            return;
        }
        if (a.isObject() && b.isObject()) {
            // Both member lists are already sorted by code point: merge them.
            const JSONObject& x = a.toObject();
            const JSONObject& y = b.toObject();
            auto i = x.begin();
            auto j = y.begin();
            const qsizetype mark = path.size();
            while (i != x.end() || j != y.end()) {
                // The end checks come first so that neither iterator is dereferenced past its last
                // member. With keys a, c on the left and b, c on the right, a is removed, b is
                // added, and c, where neither key is less, is compared on both sides.
                const bool takeLeft = j == y.end() || (i != x.end() && JSONObject::keyLess(i->first, j->first));
                const bool takeRight = i == x.end() || (j != y.end() && JSONObject::keyLess(j->first, i->first));
                path.append(QLatin1Char('.'));
                if (takeLeft) {
                    path.append(i->first);
                    items.push_back({JSONDiffItem::Kind::removed, path, i->second.compact(), {}});
                    ++i;
                } else if (takeRight) {
                    path.append(j->first);
                    items.push_back({JSONDiffItem::Kind::added, path, {}, j->second.compact()});
                    ++j;
                } else {
                    path.append(i->first);
                    run(i->second, j->second, path);
                    ++i;
                    ++j;
                }
                path.truncate(mark);
            }
            return;
        }
        // Reached by scalars and by values of different types. An array facing an object is
        // therefore one change carrying both compact texts, with no entries for the contents.
        if (a != b)
            items.push_back({JSONDiffItem::Kind::changed, path, a.compact(), b.compact()});
    }
};

std::optional<JSONValue> parsed(const QString& text)
{
    return JSONValue::parse(text);
}

} // namespace

namespace JSONDiff {

std::vector<JSONDiffItem> diff(const JSONValue& a, const JSONValue& b, const QString& path)
{
    Differ d;
    // A private copy, because the walk edits the path in place and the caller's is const.
    QString buffer = path;
    d.run(a, b, buffer);
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // list would be copied.
    return std::move(d.items);
}

} // namespace JSONDiff

namespace JSONTool {

QString pretty(const JSONValue& value)
{
    JSONWriteOptions o;
    o.pretty = true;
    o.spacedColon = true;
    o.escapeSlash = true;
    o.nonFiniteAsNull = true;
    return QString::fromUtf8(value.write(o).bytes);
}

UtilityResult format(const QString& text, const QString& lang)
{
    if (auto v = parsed(text))
        return {pretty(*v), false};
    return {BL::t(lang, "Not valid JSON", "Некорректный JSON"), true};
}

UtilityResult format(const QString& text)
{
    return format(text, L10n::lang());
}

UtilityResult minify(const QString& text, const QString& lang)
{
    if (auto v = parsed(text))
        return {v->minified(), false};
    return {BL::t(lang, "Not valid JSON", "Некорректный JSON"), true};
}

UtilityResult minify(const QString& text)
{
    return minify(text, L10n::lang());
}

JSONComparison compare(const QString& left, const QString& right, const QString& lang)
{
    JSONComparison c;
    // An empty side yields a hint with error left false. Text of spaces alone is not empty and
    // goes on to the parser.
    if (left.isEmpty() || right.isEmpty()) {
        c.message = BL::t(lang, "Paste two JSON documents to compare them.",
                          "Вставьте два JSON-документа, чтобы сравнить их.");
        return c;
    }
    const auto a = parsed(left);
    // The left side is settled first, so when both are invalid the message names the left.
    if (!a) {
        c.message = BL::t(lang, "The left side is not valid JSON", "Слева некорректный JSON");
        c.error = true;
        return c;
    }
    const auto b = parsed(right);
    if (!b) {
        c.message = BL::t(lang, "The right side is not valid JSON", "Справа некорректный JSON");
        c.error = true;
        return c;
    }
    c.items = JSONDiff::diff(*a, *b);
    for (const auto& item : c.items) {
        switch (item.kind) {
        case JSONDiffItem::Kind::added:
            ++c.added;
            break;
        case JSONDiffItem::Kind::removed:
            ++c.removed;
            break;
        case JSONDiffItem::Kind::changed:
            ++c.changed;
            break;
        }
    }
    // Equal documents get a message in place of items; otherwise the message stays empty and the
    // items and counts carry the result.
    if (c.items.empty())
        c.message = BL::t(lang, "The documents are equal", "Документы совпадают");
    return c;
}

JSONComparison compare(const QString& left, const QString& right)
{
    return compare(left, right, L10n::lang());
}

} // namespace JSONTool

} // namespace mirelto
