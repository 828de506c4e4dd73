/*
 * Holds, changes, compares and searches a JSON tree in memory. A value is a variant with its
 * arrays and objects behind shared pointers: reads go straight through the pointer, while changes
 * go through mutableArray() or mutableObject(), which first give the value a container of its own
 * when others hold it too. An object is a vector of members sorted by keyLess without repeated
 * keys, and binary search, insertion and removal rest on that order. updating() uses the same
 * route to return a changed copy, and search() walks the tree to gather hits.
 */
#include "json/JSONValue.h"

#include <QHash>

#include <charconv>
#include <cmath>

namespace mirelto {

namespace {

const JSONArray& emptyArray()
{
    static const JSONArray a;
    return a;
}

const JSONObject& emptyObject()
{
    static const JSONObject o;
    return o;
}

// Any code unit from U+0300 up gives false, surrogates included, so canonicallyEqual then takes
// the slow path.
bool belowCombiningMarks(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x300)
            return false;
    return true;
}

} // namespace

// Tries the cheap answers first and normalises both texts only when they differ and one has a unit
// from U+0300 up. So U+00E9 equals "e" followed by U+0301, though their lengths differ.
bool canonicallyEqual(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    // Nothing below U+0300 changes under normalisation, so plain text that
    // differs is different.
    if (belowCombiningMarks(a) && belowCombiningMarks(b))
        return false;
    return a.toString().normalized(QString::NormalizationForm_C)
        == b.toString().normalized(QString::NormalizationForm_C);
}

// ---- JSONObject ----

JSONObject::JSONObject(std::initializer_list<Member> members)
    : JSONObject(fromMembers(std::vector<Member>(members)))
{
}

JSONObject JSONObject::fromMembers(std::vector<Member> members)
{
    auto less = [](const Member& x, const Member& y) { return keyLess(x.first, y.first); };
    if (!std::is_sorted(members.begin(), members.end(), less)) {
        // Sorting positions moves each member once instead of at every swap.
        std::vector<quint32> order(members.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = quint32(i);
        // The sort must be stable: equal keys have to stay in the order given, because
        // fromSortedMembers keeps the last of them. Keys b, a, b give the positions 1, 0, 2.
        std::stable_sort(order.begin(), order.end(),
                         [&](quint32 a, quint32 b) { return keyLess(members[a].first, members[b].first); });
        std::vector<Member> sorted;
        sorted.reserve(members.size());
        for (quint32 i : order)
            sorted.push_back(std::move(members[i]));
        members = std::move(sorted);
    }
    return fromSortedMembers(std::move(members));
}

JSONObject JSONObject::fromSortedMembers(std::vector<Member> members)
{
    // Of equal keys keep the last, as a reader that assigns in order would.
    size_t out = 0;
    // Packs the kept members to the front, with `out` counting them. For a=1, a=2, b=3 the second
    // a overwrites the value in slot 0, b moves from slot 2 to slot 1, and the resize cuts the
    // vector to 2. When `out` equals `i` the member is already in place and is not moved onto
    // itself.
    for (size_t i = 0; i < members.size(); ++i) {
        if (out > 0 && members[out - 1].first == members[i].first)
            members[out - 1].second = std::move(members[i].second);
        else if (out != i)
            members[out++] = std::move(members[i]);
        else
            ++out;
    }
    members.resize(out);
    JSONObject o;
    o.members_ = std::move(members);
    return o;
}

const JSONValue* JSONObject::find(QStringView key) const
{
    // The records of the link have a handful of members: comparing lengths
    // first finds one faster than a binary search over the key order.
    if (members_.size() <= 8) {
        for (const Member& m : members_) {
            // Same length and same address mean the same text, so no characters are read. The
            // empty key is excluded before front(), which needs a character, and has its own test
            // below.
            if (m.first.size() == key.size() && (m.first.constData() == key.data() || (!key.isEmpty() && m.first.front() == key.front() && m.first == key)))
                return &m.second;
            if (key.isEmpty() && m.first.isEmpty())
                return &m.second;
        }
        return nullptr;
    }
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
        [](const Member& m, QStringView k) { return keyLess(m.first, k); });
    if (it != members_.end() && it->first == key)
        return &it->second;
    return nullptr;
}

JSONValue* JSONObject::find(QStringView key)
{
    // Reuses the const lookup; the cast only takes back the const that as_const added. The pointer
    // leads into the member vector, so it lasts until a member is added or removed.
    return const_cast<JSONValue*>(std::as_const(*this).find(key));
}

JSONValue JSONObject::value(QStringView key) const
{
    const JSONValue* v = find(key);
    return v ? *v : JSONValue();
}

QStringList JSONObject::keys() const
{
    QStringList k;
    k.reserve(size());
    for (const auto& m : members_)
        k.append(m.first);
    return k;
}

void JSONObject::insert(const QString& key, JSONValue v)
{
    (*this)[key] = std::move(v);
}

bool JSONObject::remove(QStringView key)
{
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
        [](const Member& m, QStringView k) { return keyLess(m.first, k); });
    if (it != members_.end() && it->first == key) {
        members_.erase(it);
        return true;
    }
    return false;
}

// Inserts a missing key at its lower bound, which keeps the vector sorted without another sort.
// The insertion can move the other members, so earlier pointers and references to them must not be
// used afterwards.
JSONValue& JSONObject::operator[](const QString& key)
{
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
        [](const Member& m, QStringView k) { return keyLess(m.first, k); });
    if (it != members_.end() && it->first == key)
        return it->second;
    return members_.insert(it, Member(key, JSONValue()))->second;
}

bool operator==(const JSONObject& a, const JSONObject& b)
{
    if (a.size() != b.size())
        return false;
    bool sameKeys = true;
    // Both sides are sorted, so equal key sets line up position by position and no lookup is
    // needed.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.members_[i].first != b.members_[i].first) {
            sameKeys = false;
            break;
        }
    }
    if (sameKeys) {
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!(a.members_[i].second == b.members_[i].second))
                return false;
        return true;
    }
    // Keys may differ only in normalisation.
    QHash<QString, const JSONValue*> other;
    for (const auto& m : b.members_)
        other.insert(m.first.normalized(QString::NormalizationForm_C), &m.second);
    if (other.size() != b.size())
        return false;
    for (const auto& m : a.members_) {
        auto it = other.constFind(m.first.normalized(QString::NormalizationForm_C));
        if (it == other.constEnd() || !(m.second == **it))
            return false;
    }
    return true;
}

// ---- JSONValue: construction and access ----

JSONValue::JSONValue(JSONArray a) : data_(std::make_shared<JSONArray>(std::move(a))) { }

JSONValue::JSONValue(JSONObject o) : data_(std::make_shared<JSONObject>(std::move(o))) { }

JSONValue JSONValue::array(std::initializer_list<JSONValue> items)
{
    return JSONValue(JSONArray(items));
}

JSONValue JSONValue::object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    return JSONValue(JSONObject(members));
}

JSONValue JSONValue::numberWithDigits(double value, QByteArray digits)
{
    JSONValue v;
    v.data_ = std::make_shared<const detail::JSONDigits>(detail::JSONDigits { value, std::move(digits) });
    return v;
}

// Empties containers through a work list on the heap, so destructors don't nest as deep as the
// tree. For [[[]]] the middle array moves to `pending` and the outer one is cleared; then the
// middle one is taken out and hands over the innermost in the same way.
void JSONValue::releaseNested()
{
    std::vector<JSONValue> pending;
    // Moves the nested containers of a container this value alone holds
    // into `pending`, leaving it shallow.
    auto strip = [&pending](Storage& d) {
        auto keep = [&pending](JSONValue& v) {
            // Indexes 5 and 6 are the array and object alternatives of Storage. Scalars stay
            // behind and go with clear().
            if (v.data_.index() >= 5)
                pending.push_back(std::move(v));
        };
        if (auto a = std::get_if<std::shared_ptr<JSONArray>>(&d)) {
            // A container with other holders must keep its contents; dropping this pointer just
            // lowers the count. A moved-from value has a null pointer with a count of 0 and is
            // skipped too.
            if (a->use_count() == 1) {
                for (JSONValue& v : **a)
                    keep(v);
                (*a)->clear();
            }
        } else if (auto o = std::get_if<std::shared_ptr<JSONObject>>(&d)) {
            if (o->use_count() == 1) {
                for (auto& m : (*o)->members_)
                    keep(m.second);
                (*o)->members_.clear();
            }
        }
    };
    strip(data_);
    while (!pending.empty()) {
        JSONValue v = std::move(pending.back());
        pending.pop_back();
        // After this, v holds no nested container that it alone owns through its own container, so
        // its destructor at the end of the round finds nothing further to unwind.
        strip(v.data_);
    }
}

JSONValue::Type JSONValue::type() const
{
    // The numbers are positions in the Storage variant, and 2 and 4 are both numbers, the latter
    // with kept digits. Reordering Storage means changing these cases and the tests for an index
    // of 5 or more.
    switch (data_.index()) {
    case 1:
        return Type::Bool;
    case 2:
    case 4:
        return Type::Number;
    case 3:
        return Type::String;
    case 5:
        return Type::Array;
    case 6:
        return Type::Object;
    default:
        return Type::Null;
    }
}

bool JSONValue::toBool(bool fallback) const
{
    if (auto b = std::get_if<bool>(&data_))
        return *b;
    return fallback;
}

double JSONValue::toDouble(double fallback) const
{
    if (auto n = std::get_if<double>(&data_))
        return *n;
    if (auto d = std::get_if<std::shared_ptr<const detail::JSONDigits>>(&data_))
        return (*d)->value;
    return fallback;
}

QString JSONValue::toString(const QString& fallback) const
{
    if (auto s = std::get_if<QString>(&data_))
        return *s;
    return fallback;
}

// The view borrows the characters of this value, so it must not outlive the value or a change to
// it.
QStringView JSONValue::stringView() const
{
    if (auto s = std::get_if<QString>(&data_))
        return *s;
    return QStringView();
}

const JSONArray& JSONValue::toArray() const
{
    // The second test catches a moved-from value, which is still of array type but has a null
    // pointer. It reads as the shared empty array.
    if (auto a = std::get_if<std::shared_ptr<JSONArray>>(&data_); a && *a)
        return **a;
    return emptyArray();
}

const JSONObject& JSONValue::toObject() const
{
    if (auto o = std::get_if<std::shared_ptr<JSONObject>>(&data_); o && *o)
        return **o;
    return emptyObject();
}

std::optional<QByteArray> JSONValue::numberDigits() const
{
    if (auto d = std::get_if<std::shared_ptr<const detail::JSONDigits>>(&data_))
        return (*d)->digits;
    return std::nullopt;
}

QString JSONValue::numberText() const
{
    if (auto d = std::get_if<std::shared_ptr<const detail::JSONDigits>>(&data_))
        return QString::fromLatin1((*d)->digits);
    return format(toDouble());
}

qsizetype JSONValue::size() const
{
    if (isArray())
        return qsizetype(toArray().size());
    if (isObject())
        return toObject().size();
    return 0;
}

const JSONValue* JSONValue::find(QStringView key) const
{
    if (auto o = std::get_if<std::shared_ptr<JSONObject>>(&data_); o && *o)
        return (*o)->find(key);
    return nullptr;
}

JSONValue JSONValue::value(QStringView key) const
{
    const JSONValue* v = find(key);
    return v ? *v : JSONValue();
}

JSONValue JSONValue::at(qsizetype i) const
{
    const JSONArray& a = toArray();
    if (i < 0 || i >= qsizetype(a.size()))
        return JSONValue();
    return a[size_t(i)];
}

// Copies the vector only when another value shares it. The copied elements still share their own
// nested containers, so one call costs one level. Take the reference again after copying this
// value: the copy shares the container, and a write through the old reference would show in both.
JSONArray& JSONValue::mutableArray()
{
    auto a = std::get_if<std::shared_ptr<JSONArray>>(&data_);
    if (!a || !*a) {
        data_ = std::make_shared<JSONArray>();
        // The assignment put a new alternative into the variant, so the pointer has to be fetched
        // again.
        a = std::get_if<std::shared_ptr<JSONArray>>(&data_);
    } else if (a->use_count() > 1) {
        *a = std::make_shared<JSONArray>(**a);
    }
    return **a;
}

JSONObject& JSONValue::mutableObject()
{
    auto o = std::get_if<std::shared_ptr<JSONObject>>(&data_);
    if (!o || !*o) {
        data_ = std::make_shared<JSONObject>();
        o = std::get_if<std::shared_ptr<JSONObject>>(&data_);
    } else if (o->use_count() > 1) {
        *o = std::make_shared<JSONObject>(**o);
    }
    return **o;
}

void JSONValue::insert(const QString& key, JSONValue v)
{
    mutableObject().insert(key, std::move(v));
}

bool JSONValue::remove(QStringView key)
{
    // Looking first keeps a value of another type from being turned into an object by
    // mutableObject(), and spares a shared object the copy when the key is absent.
    if (!isObject() || !find(key))
        return false;
    return mutableObject().remove(key);
}

void JSONValue::append(JSONValue v)
{
    mutableArray().push_back(std::move(v));
}

bool operator==(const JSONValue& a, const JSONValue& b)
{
    const JSONValue::Type t = a.type();
    if (t != b.type())
        return false;
    switch (t) {
    case JSONValue::Type::Null:
        return true;
    case JSONValue::Type::Bool:
        return a.toBool() == b.toBool();
    case JSONValue::Type::Number:
        // Kept digits play no part: 9007199254740993 and 9007199254740992 read as the same double
        // and compare equal.
        return a.toDouble() == b.toDouble();
    case JSONValue::Type::String:
        return canonicallyEqual(std::get<QString>(a.data_), std::get<QString>(b.data_));
    case JSONValue::Type::Array: {
        const JSONArray& x = a.toArray();
        const JSONArray& y = b.toArray();
        // Unchanged copies share one container, so they are equal without a walk.
        if (&x == &y)
            return true;
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i]))
                return false;
        return true;
    }
    case JSONValue::Type::Object: {
        const JSONObject& x = a.toObject();
        const JSONObject& y = b.toObject();
        return &x == &y || x == y;
    }
    }
    return false;
}


// 5.0 gives "5" and -0.0 gives "0" through the integer branch, where the bound keeps the cast well
// within 64 bits. 0.1 gives "0.1" and 1e15 gives "1e+15" through to_chars, which writes no
// terminating zero, so the length comes from its end pointer.
QString JSONValue::format(double x)
{
    if (std::isfinite(x) && std::round(x) == x && std::fabs(x) < 1e15)
        return QString::number(qint64(x));
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return QString::fromLatin1(buf, qsizetype(r.ptr - buf));
}

// Containers show only their count, such as [3] or {2}, and strings are quoted without escaping.
QString JSONValue::preview() const
{
    switch (type()) {
    case Type::Bool:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Number:
        return numberText();
    case Type::String:
        return u'"' + std::get<QString>(data_) + u'"';
    case Type::Array:
        return u'[' + QString::number(size()) + u']';
    case Type::Object:
        return u'{' + QString::number(size()) + u'}';
    case Type::Null:
        break;
    }
    return QStringLiteral("null");
}

namespace {

// Collects hits in one depth-first walk. `needle` must already be in lower case, since only the
// texts it is compared with are lowered here.
struct Searcher {
    QString needle;
    qsizetype limit;
    QList<JSONValue::Hit> hits;

    bool keyMatches(const QString& key) const { return !key.isEmpty() && key.toLower().contains(needle); }

    void add(const QString& path, QString value)
    {
        hits.append(JSONValue::Hit { hits.size(), path, std::move(value) });
    }

    // `key` is the member name the node was reached by, and is empty for the root and for array
    // elements, which then match by value alone. A scalar gives at most one hit even if key and
    // value both match. A container matches by key only and is listed before its contents. Paths
    // look like $.items[2].name.
    void walk(const JSONValue& node, const QString& path, const QString& key)
    {
        if (hits.size() >= limit)
            return;
        switch (node.type()) {
        case JSONValue::Type::String: {
            const QString s = node.toString();
            if (keyMatches(key) || s.toLower().contains(needle))
                add(path, s);
            return;
        }
        case JSONValue::Type::Number:
        case JSONValue::Type::Bool:
        case JSONValue::Type::Null: {
            const QString p = node.preview();
            if (keyMatches(key) || p.toLower().contains(needle))
                add(path, p);
            return;
        }
        case JSONValue::Type::Array: {
            if (keyMatches(key))
                add(path, node.preview());
            const JSONArray& items = node.toArray();
            for (size_t i = 0; i < items.size() && hits.size() < limit; ++i)
                walk(items[i], path + u'[' + QString::number(i) + u']', QString());
            return;
        }
        case JSONValue::Type::Object: {
            if (keyMatches(key))
                add(path, node.preview());
            for (const auto& [k, v] : node.toObject()) {
                if (hits.size() >= limit)
                    return;
                walk(v, path + u'.' + k, k);
            }
            return;
        }
        }
    }
};

// A decimal integer with an optional sign, within 64 bits.
std::optional<qint64> parseIndex(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i == s.size())
        return std::nullopt;
    quint64 value = 0;
    const quint64 max = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // Tests before multiplying, so `value` cannot wrap. With the positive limit
        // 9223372036854775807, the prefix 922337203685477580 takes a final 7 but not an 8; the
        // negative limit is one higher and takes the 8.
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative)
        return value == 0 ? 0 : -qint64(value - 1) - 1;
    return qint64(value);
}

} // namespace

QList<JSONValue::Hit> JSONValue::search(const QString& query, qsizetype limit) const
{
    // An empty query would match every node; the finder shows nothing then.
    if (query.isEmpty() || limit <= 0)
        return {};
    Searcher s { query.toLower(), limit, {} };
    s.walk(*this, QStringLiteral("$"), QString());
    return s.hits;
}

// Walks down `path` in a copy and sets the last step, or removes it when `value` is empty. Setting
// x, y to 1 on a null value gives {"x":{"y":1}}.
JSONValue JSONValue::updating(const QStringList& path, const std::optional<JSONValue>& value) const
{
    if (path.isEmpty())
        return value.value_or(JSONValue());
    if (path.size() > maxPathLength)
        return *this;
    // The copy shares its containers with this value. Each mutable call below unshares one level
    // along the path, so this value stays as it was and untouched branches remain shared.
    JSONValue result = *this;
    JSONValue* node = &result;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QString& key = path[i];
        const bool last = i + 1 == path.size();
        // A scalar or null in the way is replaced by an object when setting, while a removal has
        // nothing to follow and stops.
        if (!node->isArray() && !node->isObject()) {
            if (!value)
                return result;
            *node = JSONValue(JSONObject());
        }
        if (node->isArray()) {
            const auto index = parseIndex(key);
            if (!index || *index < 0)
                return result;
            const qint64 count = node->size();
            if (last) {
                // An index equal to the count appends and a larger one is ignored, so no gaps
                // arise: on [1,2], index 2 adds an element and index 5 changes nothing.
                if (value) {
                    if (*index < count)
                        node->mutableArray()[size_t(*index)] = *value;
                    else if (*index == count)
                        node->mutableArray().push_back(*value);
                } else if (*index < count) {
                    JSONArray& a = node->mutableArray();
                    a.erase(a.begin() + *index);
                }
                return result;
            }
            if (*index >= count)
                return result;
            node = &node->mutableArray()[size_t(*index)];
            continue;
        }
        JSONObject& o = node->mutableObject();
        if (last) {
            if (value)
                o.insert(key, *value);
            else
                o.remove(key);
            return result;
        }
        JSONValue* member = o.find(key);
        if (!member) {
            member = &o[key];
            *member = JSONValue(JSONObject());
        }
        // The pointer leads into the parent's vector. It stays good because later steps change
        // only what lies below it.
        node = member;
    }
    return result;
}

} // namespace mirelto
