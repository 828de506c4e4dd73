/*
 * Parses JSON text into value trees, and compares, formats, searches and edits those trees. Text
 * is trimmed and goes to parseText(), which tries the tape parser for texts up to tapeLimit and
 * otherwise uses the on-demand Builder, the one that words the errors. Both builders gather
 * children on stacks, take member names from the process-wide NameTable and short strings from a
 * per-thread TextCache, and hand members in key order to JSONObject. Arrays and objects sit behind
 * shared pointers, so the editing methods go through mutableArray() or mutableObject(), which copy
 * a container that others still hold.
 */
#include "store/JSONValue.h"

#include <QHash>

#include <simdjson.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace mirelto {

namespace {

// One instance lives for the whole process, so toArray() can return a reference even when the
// value holds no array.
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

// Surrogates start at 0xD800, so text with a character outside the basic plane also fails this
// test and takes the slower road in canonicallyEqual().
bool belowCombiningMarks(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x300)
            return false;
    return true;
}

} // namespace

// Treats texts as equal when their composed forms match: U+00E9 equals "e" followed by U+0301. The
// two cheap tests come first because normalising builds two new strings.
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

// Accepts members in any order, with repeated keys. Input already in order skips the sort; equal
// neighbours count as in order, and fromSortedMembers() merges them.
JSONObject JSONObject::fromMembers(std::vector<Member> members)
{
    auto less = [](const Member& x, const Member& y) { return keyLess(x.first, y.first); };
    if (!std::is_sorted(members.begin(), members.end(), less)) {
        // Sorting positions moves each member once instead of at every swap.
        std::vector<quint32> order(members.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = quint32(i);
        // The sort must be stable: equal keys have to stay in the order they were given, or
        // fromSortedMembers() would not keep the last one.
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

// The caller must pass members already ordered by keyLess, because lookups search on that order
// and duplicates are only noticed when they are neighbours.
JSONObject JSONObject::fromSortedMembers(std::vector<Member> members)
{
    // Of equal keys keep the last, as a reader that assigns in order would.
    size_t out = 0;
    // Compacts in place, with `out` counting the members kept. For keys a, a, b the second a
    // overwrites the value at 0, b moves from position 2 to 1, and the vector is cut to two. The
    // test `out != i` avoids moving a member onto itself.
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
        // Equal length and equal start address mean the same text, which settles names shared from
        // NameTable without reading them. Otherwise the first character is compared before the
        // whole text.
        for (const Member& m : members_) {
            if (m.first.size() == key.size() && (m.first.constData() == key.data() || (!key.isEmpty() && m.first.front() == key.front() && m.first == key)))
                return &m.second;
            // An empty key needs its own test, since two empty texts may have different data
            // pointers and front() must not be called on either.
            if (key.isEmpty() && m.first.isEmpty())
                return &m.second;
        }
        return nullptr;
    }
    // lower_bound gives the first member not ordered before the key. That may be a larger key or
    // the end, so equality is checked before it counts as found.
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
        [](const Member& m, QStringView k) { return keyLess(m.first, k); });
    if (it != members_.end() && it->first == key)
        return &it->second;
    return nullptr;
}

JSONValue* JSONObject::find(QStringView key)
{
    return const_cast<JSONValue*>(std::as_const(*this).find(key));
}

// Returns a null value for a missing key, which looks the same as a member that is stored as null.
// Use find() where the two must be told apart.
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

// A missing key is inserted as null at its sorted place, which keeps the order the binary searches
// depend on. Members sit in one vector, so a later insert or remove can leave the returned
// reference dangling.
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
    // Both sides are sorted the same way, so objects with identical keys have them at identical
    // positions. Keys are checked before any value, so that no subtree is compared until the keys
    // are known to line up.
    bool sameKeys = true;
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
    // If two keys of b share one composed form, the map ends up smaller than b and the objects
    // count as different.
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

// Takes a tree apart with a loop, so that destroying deeply nested data does not recurse once per
// level. For [[[1]]] the root hands [[1]] to `pending`, that one hands over [1], and each array is
// already empty when it is destroyed.
void JSONValue::releaseNested()
{
    std::vector<JSONValue> pending;
    // Moves the nested containers of a container this value alone holds
    // into `pending`, leaving it shallow.
    auto strip = [&pending](Storage& d) {
        // Indexes 5 and 6 are the array and object alternatives. Scalars stay behind and go when
        // the container is cleared.
        auto keep = [&pending](JSONValue& v) {
            if (v.data_.index() >= 5)
                pending.push_back(std::move(v));
        };
        if (auto a = std::get_if<std::shared_ptr<JSONArray>>(&d)) {
            // A count above 1 means another value still shows this container, so its contents must
            // stay. A null pointer has count 0 and is skipped by the same test.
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
        // The value leaves `pending` before strip() runs, because strip() pushes onto that same
        // vector. It is shallow by the time it dies at the end of the round.
        JSONValue v = std::move(pending.back());
        pending.pop_back();
        strip(v.data_);
    }
}

// The case labels follow the order of the alternatives in the variant behind data_, so reordering
// those means changing this switch and the `>= 5` test in releaseNested(). Plain doubles (2) and
// numbers with digits (4) are both Number.
JSONValue::Type JSONValue::type() const
{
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

// The view borrows the characters of the stored string, so it must not outlive this value or a
// change to it. Other types give a null view.
QStringView JSONValue::stringView() const
{
    if (auto s = std::get_if<QString>(&data_))
        return *s;
    return QStringView();
}

// Gives the shared empty array for other types and for a null pointer, so callers can loop over
// the result without checking the type first.
const JSONArray& JSONValue::toArray() const
{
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

// Prefers the kept digits, because format() works from the double and may not reproduce a long
// integer exactly.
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

// An index outside the array, a negative one, or a value that is not an array gives null, since
// toArray() is empty for other types.
JSONValue JSONValue::at(qsizetype i) const
{
    const JSONArray& a = toArray();
    if (i < 0 || i >= qsizetype(a.size()))
        return JSONValue();
    return a[size_t(i)];
}

// Gives an array that this value alone holds. Any other type is replaced by an empty array, and
// its old content is lost. A shared array is copied one level deep, leaving the other holders
// unchanged. Take the reference afresh after copying this value, because the copy shares the array
// again.
JSONArray& JSONValue::mutableArray()
{
    auto a = std::get_if<std::shared_ptr<JSONArray>>(&data_);
    if (!a || !*a) {
        data_ = std::make_shared<JSONArray>();
        a = std::get_if<std::shared_ptr<JSONArray>>(&data_);
    } else if (a->use_count() > 1) {
        *a = std::make_shared<JSONArray>(**a);
    }
    return **a;
}

// Works for objects as mutableArray() does for arrays: a shared object is copied before writing,
// and a value of another type becomes an empty object.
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

// The lookup comes first so that a missing key neither copies a shared object nor turns a value of
// another type into an object.
bool JSONValue::remove(QStringView key)
{
    if (!isObject() || !find(key))
        return false;
    return mutableObject().remove(key);
}

void JSONValue::append(JSONValue v)
{
    mutableArray().push_back(std::move(v));
}

// Values of different types are never equal. Numbers compare by their double, so one that carries
// digits can equal one that does not, and strings compare by canonical form.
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
        return a.toDouble() == b.toDouble();
    case JSONValue::Type::String:
        return canonicallyEqual(std::get<QString>(a.data_), std::get<QString>(b.data_));
    case JSONValue::Type::Array: {
        const JSONArray& x = a.toArray();
        const JSONArray& y = b.toArray();
        // Copies of a value share their container, so the same address settles equality without
        // walking the elements.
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

// ---- parsing ----

namespace {

using simdjson::error_code;
namespace od = simdjson::ondemand;

// A quick hash of a short text, eight bytes at a time; the tables below
// only need it to spread their slots.
size_t shortHash(std::string_view text)
{
    quint64 h = 0x9E3779B97F4A7C15ull ^ text.size();
    size_t i = 0;
    // memcpy reads the eight bytes without needing an aligned address. The last one to seven bytes
    // go into a zeroed word below; the length mixed into the start value tells apart texts that
    // differ only in trailing zero bytes.
    for (; i + 8 <= text.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, text.data() + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    if (i < text.size()) {
        quint64 word = 0;
        std::memcpy(&word, text.data() + i, text.size() - i);
        h = (h ^ word) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
    }
    return size_t(h);
}

// Member names are few and met in every message. Each distinct name (of up
// to 32 bytes, the first few thousand the process meets) is made once for
// the whole process and never freed, as raw data that copies without
// reference counting, so trees on any thread share it at no cost. Slots are
// written once and never changed, so readers take no lock.
class NameTable {
public:
    static constexpr size_t slots = 8192;
    static constexpr size_t longest = 32;
    static constexpr int probes = 16;

    static NameTable& shared()
    {
        // Never destroyed: trees anywhere may hold its names until the end.
        static NameTable* table = new NameTable;
        return *table;
    }

    // Looks at up to 16 neighbouring slots, wrapping at the end of the table, which works because
    // `slots` is a power of two. Slots are never emptied, so the first empty one proves that the
    // name is not stored further on. Empty and overlong names bypass the table.
    QString get(std::string_view name)
    {
        if (name.size() > longest || name.empty())
            return QString::fromUtf8(name.data(), qsizetype(name.size()));
        const size_t hash = shortHash(name);
        for (int i = 0; i < probes; ++i) {
            std::atomic<Entry*>& slot = slots_[(hash + size_t(i)) & (slots - 1)];
            // The acquire load pairs with the release in the exchange below, so a thread that sees
            // the pointer also sees the finished entry.
            Entry* entry = slot.load(std::memory_order_acquire);
            if (!entry) {
                auto* made = new Entry(hash, name);
                // Only one thread can fill an empty slot. The loser finds the winner's pointer in
                // `entry`, deletes its own copy and goes on to the comparison below, since the
                // winner may have stored the very same name.
                if (slot.compare_exchange_strong(entry, made, std::memory_order_acq_rel))
                    return made->text;
                delete made;
            }
            if (entry->hash == hash && entry->utf8 == name)
                return entry->text;
        }
        // Full around this name: made like any other text.
        return QString::fromUtf8(name.data(), qsizetype(name.size()));
    }

private:
    struct Entry {
        // `utf16` owns the characters and `text` merely points at them. The entry must therefore
        // never be freed or have `utf16` changed, because copies of `text` in any tree point there
        // too.
        Entry(size_t h, std::string_view name) : hash(h), utf8(name), utf16(QString::fromUtf8(name.data(), qsizetype(name.size())))
        {
            text = QString::fromRawData(utf16.constData(), utf16.size());
        }
        size_t hash;
        std::string utf8;
        QString utf16;
        QString text;
    };
    std::atomic<Entry*> slots_[slots] = {};
};

// Short values met again and again (kinds, levels, methods, content types)
// shared as one QString per text within a thread, so a parse does not
// allocate them anew. Direct-mapped and fixed in size: a new text takes the
// slot of the old one, so nothing grows however varied the input is.
class TextCache {
public:
    static constexpr size_t slots = 1024;
    static constexpr size_t longest = 16;

    QString get(std::string_view text)
    {
        if (text.size() > longest || text.empty())
            return QString::fromUtf8(text.data(), qsizetype(text.size()));
        const size_t hash = shortHash(text);
        Slot& slot = table_[hash & (slots - 1)];
        // The hash is only a quick filter and the bytes decide. An unused slot has empty bytes and
        // cannot match, because empty texts returned earlier.
        if (slot.hash == hash && slot.bytes == text) {
            // A text that keeps coming back becomes one of the process's
            // lasting names, which copy without touching a shared count.
            if (slot.hits < lasting && ++slot.hits == lasting)
                slot.text = NameTable::shared().get(text);
            return slot.text;
        }
        QString made = QString::fromUtf8(text.data(), qsizetype(text.size()));
        slot.hash = hash;
        slot.hits = 0;
        slot.bytes.assign(text);
        slot.text = made;
        return made;
    }

private:
    // A text moves to NameTable on its 64th match in the slot. The counter then stops, so the
    // table is asked once for each stay in a slot, even if it was full and gave back an ordinary
    // string.
    static constexpr int lasting = 64;
    struct Slot {
        size_t hash = 0;
        int hits = 0;
        std::string bytes;
        QString text;
    };
    std::vector<Slot> table_ = std::vector<Slot>(slots);
};

// Each thread has its own cache, so get() can change slots without a lock.
TextCache& textCache()
{
    thread_local TextCache cache;
    return cache;
}

// The members gathered on `stack` since `base`, in key order.
// The key order of the last objects whose member names were all lasting
// names (see NameTable): the link's records repeat the same names in the
// same order, and the same names in the same order sort the same way, so the
// order is found by comparing the names' addresses instead of their texts.
struct OrderCache {
    static constexpr size_t entries = 64;
    static constexpr size_t most = 16;
    struct Entry {
        size_t count = 0;
        const QChar* names[most] = {};
        quint8 order[most] = {};
    };
    Entry table[entries];

    // The result uses the upper half of the mixed value, masked to the table size, so `entries`
    // must remain a power of two. Different name lists may share a slot; takeMembers() checks the
    // full list before it trusts an entry.
    static size_t slotOf(const QChar* const* names, size_t count)
    {
        size_t h = count;
        for (size_t i = 0; i < count; ++i)
            h = (h ^ reinterpret_cast<quintptr>(names[i])) * 0x9E3779B97F4A7C15ull;
        return (h >> 32) & (entries - 1);
    }
};

OrderCache& orderCache()
{
    thread_local OrderCache cache;
    return cache;
}

// Removes the members above `base` from the stack and returns them in key order, with duplicates
// still present. Equal names keep their order of arrival, which fromSortedMembers() needs to let
// the last one win.
std::vector<JSONObject::Member> takeMembers(std::vector<JSONObject::Member>& memberStack, size_t base)
{
    const auto first = memberStack.begin() + qsizetype(base);
    const size_t count = memberStack.size() - base;
    auto less = [&](quint32 a, quint32 b) { return JSONObject::keyLess(first[a].first, first[b].first); };
    // Positions are sorted, so each member moves once; a record's few
    // members take a stable insertion sort without a buffer.
    quint32 small[16];
    std::vector<quint32> large;
    quint32* order = small;
    if (count > 16) {
        large.resize(count);
        order = large.data();
    }
    OrderCache::Entry* cached = nullptr;
    bool known = false;
    if (count >= 2 && count <= OrderCache::most) {
        const QChar* names[OrderCache::most];
        bool lasting = true;
        // Addresses can stand for texts only when each name is raw data from NameTable, because
        // those characters never move or change. One ordinary string among the names rules the
        // cache out for this object.
        for (size_t i = 0; i < count && lasting; ++i) {
            names[i] = first[qsizetype(i)].first.constData();
            // Raw data: a name of the table, which lives as long as the process.
            lasting = first[qsizetype(i)].first.data_ptr().d_ptr() == nullptr && !first[qsizetype(i)].first.isEmpty();
        }
        if (lasting) {
            cached = &orderCache().table[OrderCache::slotOf(names, count)];
            known = cached->count == count && std::equal(names, names + count, cached->names);
            if (known) {
                for (size_t i = 0; i < count; ++i)
                    order[i] = cached->order[i];
            } else {
                // A count of 0 can never match, since only objects with two or more members get
                // here. The entry thus stays invalid until its new order is complete and the count
                // is set below.
                cached->count = 0;
                std::copy(names, names + count, cached->names);
            }
        }
    }
    if (!known) {
        for (size_t i = 0; i < count; ++i)
            order[i] = quint32(i);
        if (count <= 16) {
            // Moves a position left only past strictly greater names, so equal names keep their
            // order. For names c, a, b the positions go from 0,1,2 to 1,0,2 and then 1,2,0, which
            // reads a, b, c.
            for (size_t i = 1; i < count; ++i) {
                const quint32 v = order[i];
                size_t j = i;
                for (; j > 0 && less(v, order[j - 1]); --j)
                    order[j] = order[j - 1];
                order[j] = v;
            }
        } else {
            std::stable_sort(order, order + count, less);
        }
        if (cached) {
            // Positions fit in a quint8 because cached objects have at most 16 members.
            for (size_t i = 0; i < count; ++i)
                cached->order[i] = quint8(order[i]);
            cached->count = count;
        }
    }
    std::vector<JSONObject::Member> members;
    members.reserve(count);
    for (size_t i = 0; i < count; ++i)
        members.push_back(std::move(first[qsizetype(order[i])]));
    // Drops the moved-from members but keeps those of the enclosing objects below `base`, which
    // are still being gathered. The stack keeps its capacity for the next object.
    memberStack.resize(base);
    return members;
}

// Serves a single parse on a single thread: `texts` refers to the cache of the thread that made
// it, and after an error the stacks may still hold unfinished elements.
struct Builder {
    int maxDepth = 512;
    bool depthExceeded = false;
    TextCache& texts = textCache();
    std::vector<JSONValue> itemStack;
    std::vector<JSONObject::Member> memberStack;

    std::vector<JSONObject::Member> takeMembers(size_t base) { return mirelto::takeMembers(memberStack, base); }

    QString key(std::string_view k) { return NameTable::shared().get(k); }

    // The raw token of a number can include the white space after it, which would otherwise count
    // towards the 16 characters and fail the integer check.
    static std::string_view trimToken(std::string_view t)
    {
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
            t.remove_suffix(1);
        return t;
    }

    static bool isIntegerLiteral(std::string_view t)
    {
        for (char c : t)
            if (c == '.' || c == 'e' || c == 'E')
                return false;
        return true;
    }

    // An integer of 16 or more digits keeps its literal text: a double
    // cannot always hold it, and format() would not spell it as the app did.
    static error_code number(std::string_view token, bool big, double parsed, JSONValue& out)
    {
        token = trimToken(token);
        double d = parsed;
        if (big) {
            // strtod needs a terminating zero, which a view into the JSON text does not have.
            std::string s(token);
            d = std::strtod(s.c_str(), nullptr);
        }
        // This comes before the finite check, so an integer too large for a double is still
        // accepted with its digits. The length includes a minus sign: -123456789012345 has 15
        // digits but 16 characters, so its text is kept.
        if (token.size() >= 16 && isIntegerLiteral(token)) {
            out = JSONValue::numberWithDigits(d, QByteArray(token.data(), qsizetype(token.size())));
            return simdjson::SUCCESS;
        }
        if (!std::isfinite(d))
            return simdjson::NUMBER_ERROR;
        out = JSONValue(d);
        return simdjson::SUCCESS;
    }

    // -?(0|[1-9][0-9]*)
    static bool isIntegerGrammar(std::string_view t)
    {
        size_t i = 0;
        if (i < t.size() && t[i] == '-')
            ++i;
        if (i == t.size())
            return false;
        if (t[i] == '0')
            return i + 1 == t.size();
        for (; i < t.size(); ++i)
            if (t[i] < '0' || t[i] > '9')
                return false;
        return true;
    }

    // Serves both a nested value and a root document, with tokenOf() hiding the difference between
    // them. The raw token is fetched first, because get_double() consumes the number.
    template <typename V>
    error_code numberOf(V& v, JSONValue& out)
    {
        std::string_view token;
        if (auto e = tokenOf(v, token))
            return e;
        double d = 0;
        if (v.get_double().get(d) != simdjson::SUCCESS) {
            // Integers too long for the fast path are still JSON.
            if (!isIntegerGrammar(trimToken(token)))
                return simdjson::NUMBER_ERROR;
            return number(token, true, 0, out);
        }
        return number(token, false, d, out);
    }

    static error_code tokenOf(od::value& v, std::string_view& token)
    {
        token = v.raw_json_token();
        return simdjson::SUCCESS;
    }

    static error_code tokenOf(od::document& d, std::string_view& token) { return d.raw_json_token().get(token); }

    // `depth` is the number of containers around this value. With maxDepth 2, [[1]] passes, while
    // the third bracket of [[[1]]] arrives at depth 2 and is refused. The on-demand parser reads
    // forward only, so each child must be converted before the loop steps on.
    error_code value(od::value v, JSONValue& out, int depth)
    {
        od::json_type t;
        if (auto e = v.type().get(t))
            return e;
        switch (t) {
        case od::json_type::array: {
            if (depth >= maxDepth) {
                // The flag lets parseWithBuilder() name the limit in its message, rather than show
                // the library's general text for the error.
                depthExceeded = true;
                return simdjson::DEPTH_ERROR;
            }
            od::array arr;
            if (auto e = v.get_array().get(arr))
                return e;
            // Elements gather on a stack shared by all levels, so each array
            // is allocated once at its final size.
            const size_t base = itemStack.size();
            for (auto element : arr) {
                od::value child;
                if (auto e = element.get(child))
                    return e;
                JSONValue converted;
                if (auto e = value(child, converted, depth + 1))
                    return e;
                itemStack.push_back(std::move(converted));
            }
            JSONArray items(std::make_move_iterator(itemStack.begin() + base), std::make_move_iterator(itemStack.end()));
            itemStack.resize(base);
            out = JSONValue(std::move(items));
            return simdjson::SUCCESS;
        }
        case od::json_type::object: {
            if (depth >= maxDepth) {
                depthExceeded = true;
                return simdjson::DEPTH_ERROR;
            }
            od::object obj;
            if (auto e = v.get_object().get(obj))
                return e;
            // `base` is an index and not an iterator, because nested objects push onto the same
            // vector and may reallocate it.
            const size_t base = memberStack.size();
            for (auto field : obj) {
                std::string_view key;
                if (auto e = field.unescaped_key().get(key))
                    return e;
                od::value child;
                if (auto e = field.value().get(child))
                    return e;
                // The name becomes a QString before the child is parsed, as `key` only views the
                // parser's buffer. `this->` is needed because the local variable hides the method.
                QString k = this->key(key);
                JSONValue converted;
                if (auto e = value(child, converted, depth + 1))
                    return e;
                memberStack.emplace_back(std::move(k), std::move(converted));
            }
            out = JSONValue(JSONObject::fromSortedMembers(takeMembers(base)));
            return simdjson::SUCCESS;
        }
        case od::json_type::number:
            return numberOf(v, out);
        case od::json_type::string: {
            std::string_view s;
            if (auto e = v.get_string().get(s))
                return e;
            out = JSONValue(texts.get(s));
            return simdjson::SUCCESS;
        }
        case od::json_type::boolean: {
            bool b = false;
            if (auto e = v.get_bool().get(b))
                return e;
            out = JSONValue(b);
            return simdjson::SUCCESS;
        }
        case od::json_type::null: {
            bool isNull = false;
            if (auto e = v.is_null().get(isNull))
                return e;
            if (!isNull)
                return simdjson::N_ATOM_ERROR;
            out = JSONValue();
            return simdjson::SUCCESS;
        }
        }
        return simdjson::INCORRECT_TYPE;
    }

    // simdjson gives a root value only for arrays and objects, so a scalar root has to be read
    // from the document itself. A refused scalar borrows the library's own error code, which
    // parseWithBuilder() turns into its message.
    error_code document(od::document& doc, bool allowScalars, JSONValue& out)
    {
        od::json_type t;
        if (auto e = doc.type().get(t))
            return e;
        if (t == od::json_type::array || t == od::json_type::object) {
            od::value root;
            if (auto e = doc.get_value().get(root))
                return e;
            return value(root, out, 0);
        }
        if (!allowScalars)
            return simdjson::SCALAR_DOCUMENT_AS_VALUE;
        switch (t) {
        case od::json_type::number:
            return numberOf(doc, out);
        case od::json_type::string: {
            std::string_view s;
            if (auto e = doc.get_string().get(s))
                return e;
            out = JSONValue(texts.get(s));
            return simdjson::SUCCESS;
        }
        case od::json_type::boolean: {
            bool b = false;
            if (auto e = doc.get_bool().get(b))
                return e;
            out = JSONValue(b);
            return simdjson::SUCCESS;
        }
        case od::json_type::null: {
            bool isNull = false;
            if (auto e = doc.is_null().get(isNull))
                return e;
            if (!isNull)
                return simdjson::N_ATOM_ERROR;
            out = JSONValue();
            return simdjson::SUCCESS;
        }
        default:
            return simdjson::INCORRECT_TYPE;
        }
    }
};

} // namespace

namespace {

// The text without the white space around it; empty when only space.
QByteArrayView trimmedJson(QByteArrayView utf8)
{
    qsizetype begin = 0;
    qsizetype end = utf8.size();
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (begin < end && space(utf8[begin]))
        ++begin;
    while (end > begin && space(utf8[end - 1]))
        --end;
    return utf8.sliced(begin, end - begin);
}

JSONParseResult parseWithBuilder(od::parser& parser, simdjson::padded_string_view text, const JSONParseOptions& options)
{
    JSONParseResult result;
    od::document doc;
    Builder builder;
    // A limit of zero or less would refuse every container, so at least one level is always
    // allowed.
    builder.maxDepth = std::max(1, options.maxDepth);
    JSONValue out;
    error_code e = parser.iterate(text).get(doc);
    if (!e)
        e = builder.document(doc, options.allowScalars, out);
    if (!e) {
        // Only the end of the input may follow the value.
        const char* rest = nullptr;
        // After a complete value the location is out of bounds only when nothing is left. For `{}
        // x` it still points at the x, and the text is rejected.
        if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS)
            e = simdjson::TRAILING_CONTENT;
    }
    // Whatever was built before the error stays in `out` and is dropped; the result carries only
    // the message.
    if (e) {
        if (builder.depthExceeded)
            result.error = QStringLiteral("The JSON text is nested deeper than %1 levels.").arg(builder.maxDepth);
        else if (e == simdjson::SCALAR_DOCUMENT_AS_VALUE)
            result.error = QStringLiteral("The JSON text is not an object or an array.");
        else
            result.error = QStringLiteral("The JSON text is not valid: %1.").arg(QString::fromUtf8(simdjson::error_message(e)));
        return result;
    }
    result.value = std::move(out);
    return result;
}

// The fast road for the texts the link and the files mostly hold: simdjson's
// tape parser, picked at run time for the processor, then one walk over the
// tape. It gives the same trees as the builder above; whatever it cannot
// vouch for (an error, whose text the builder words, an integer too long for
// 64 bits, whose digits the tape no longer has, a number out of range) is
// handed to the builder instead (the tape parser refuses such numbers).
struct TapeBuilder {
    int maxDepth = 512;
    TextCache& texts = textCache();
    std::vector<JSONValue> itemStack;
    std::vector<JSONObject::Member> memberStack;

    template <typename Int>
    static JSONValue integer(Int v)
    {
        // As the builder does: an integer of 16 or more characters keeps its
        // text, which for a 64-bit integer is its decimal form.
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        if (r.ptr - digits >= 16)
            return JSONValue::numberWithDigits(double(v), QByteArray(digits, qsizetype(r.ptr - digits)));
        return JSONValue(double(v));
    }

    // Returning false means "let the other builder decide" and is not yet an error for the caller.
    // The stacks may then hold leftovers, so this builder must not be used again.
    bool convert(simdjson::dom::element e, JSONValue& out, int depth)
    {
        using simdjson::dom::element_type;
        switch (e.type()) {
        case element_type::ARRAY: {
            if (depth >= maxDepth)
                return false;
            const size_t base = itemStack.size();
            for (simdjson::dom::element child : simdjson::dom::array(e)) {
                JSONValue converted;
                if (!convert(child, converted, depth + 1))
                    return false;
                itemStack.push_back(std::move(converted));
            }
            JSONArray items(std::make_move_iterator(itemStack.begin() + qsizetype(base)),
                            std::make_move_iterator(itemStack.end()));
            itemStack.resize(base);
            out = JSONValue(std::move(items));
            return true;
        }
        case element_type::OBJECT: {
            if (depth >= maxDepth)
                return false;
            const size_t base = memberStack.size();
            for (simdjson::dom::key_value_pair field : simdjson::dom::object(e)) {
                QString k = NameTable::shared().get(field.key);
                JSONValue converted;
                if (!convert(field.value, converted, depth + 1))
                    return false;
                memberStack.emplace_back(std::move(k), std::move(converted));
            }
            out = JSONValue(JSONObject::fromSortedMembers(takeMembers(memberStack, base)));
            return true;
        }
        case element_type::INT64:
            out = integer(int64_t(e));
            return true;
        case element_type::UINT64:
            out = integer(uint64_t(e));
            return true;
        case element_type::DOUBLE: {
            const double d = double(e);
            if (!std::isfinite(d))
                return false;
            out = JSONValue(d);
            return true;
        }
        case element_type::STRING:
            out = JSONValue(texts.get(std::string_view(e)));
            return true;
        case element_type::BOOL:
            out = JSONValue(bool(e));
            return true;
        case element_type::NULL_VALUE:
            out = JSONValue();
            return true;
        }
        return false;
    }
};

// Texts up to this size go through the tape parser, whose buffers stay
// allocated at the size of the largest text it met; larger ones get a
// parser of their own that is freed afterwards.
constexpr size_t tapeLimit = 1 << 20;

// Needs a text that is not empty, because front() is read below; both callers return early for
// empty input. Each road leads to a tree that owns its data, so the text may go away afterwards.
JSONParseResult parseText(simdjson::padded_string_view text, const JSONParseOptions& options)
{
    if (text.size() > tapeLimit) {
        od::parser parser;
        return parseWithBuilder(parser, text, options);
    }
    const bool rootContainer = text.front() == '{' || text.front() == '[';
    // A scalar root that is not allowed skips the tape, since only parseWithBuilder() can word
    // that refusal.
    if (options.tape && (rootContainer || options.allowScalars)) {
        // `root` points into this parser's buffers, which the next parse on the same thread
        // overwrites, so the tree has to be converted before returning.
        thread_local simdjson::dom::parser tape;
        simdjson::dom::element root;
        // The `false` stops simdjson from copying the text for padding, which is why callers must
        // already provide that room. An error code of zero means success.
        if (!tape.parse(text.data(), text.size(), false).get(root)) {
            TapeBuilder builder;
            builder.maxDepth = std::max(1, options.maxDepth);
            JSONValue out;
            if (builder.convert(root, out, 0)) {
                JSONParseResult result;
                result.value = std::move(out);
                return result;
            }
        }
    }
    thread_local od::parser parser;
    return parseWithBuilder(parser, text, options);
}

JSONParseResult emptyText()
{
    JSONParseResult result;
    result.error = QStringLiteral("The JSON text is empty.");
    return result;
}

} // namespace

JSONParseResult JSONValue::parseUtf8(QByteArrayView utf8, const JSONParseOptions& options)
{
    const QByteArrayView text = trimmedJson(utf8);
    if (text.isEmpty())
        return emptyText();
    simdjson::padded_string padded(text.data(), size_t(text.size()));
    return parseText(padded, options);
}

JSONParseResult JSONValue::parseBuffer(const QByteArray& utf8, const JSONParseOptions& options)
{
    // The parser reads up to its padding past the end; a buffer without that
    // much spare room is copied into one that has it.
    const qsizetype spare = utf8.capacity() - utf8.size();
    // The cast keeps the comparison signed. A non-empty array made from raw data reports capacity
    // 0, so `spare` is negative and the text takes the copying road.
    if (spare < qsizetype(simdjson::SIMDJSON_PADDING))
        return parseUtf8(utf8, options);
    const QByteArrayView text = trimmedJson(utf8);
    if (text.isEmpty())
        return emptyText();
    const size_t room = size_t(utf8.constData() + utf8.capacity() - text.data());
    return parseText(simdjson::padded_string_view(text.data(), size_t(text.size()), room), options);
}

// Takes only object and array texts, with the default options. QString::trimmed() also strips
// spaces such as U+00A0, which JSON does not count as white space, so this accepts a little more
// around the text than parseUtf8() does.
std::optional<JSONValue> JSONValue::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || (trimmed[0] != u'{' && trimmed[0] != u'['))
        return std::nullopt;
    return parseUtf8(trimmed.toUtf8()).value;
}

// ---- formatting and display ----

QString JSONValue::format(double x)
{
    // Whole numbers below 1e15 print without exponent or fraction: 5.0 gives 5, and -0.0 gives 0.
    // The range check also keeps the conversion to qint64 defined.
    if (std::isfinite(x) && std::round(x) == x && std::fabs(x) < 1e15)
        return QString::number(qint64(x));
    char buf[64];
    // Without a format argument to_chars writes the shortest text that reads back as the same
    // double, so 64 bytes are plenty. 1e15 comes out as 1e+15.
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return QString::fromLatin1(buf, qsizetype(r.ptr - buf));
}

// Containers show only their element count, such as [3] or {2}. A string is put between quotes as
// it stands, without escaping.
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

// Collects hits depth first, a container before its contents. `needle` must already be lower case,
// because only the text it is compared with is lowered here.
struct Searcher {
    QString needle;
    qsizetype limit;
    QList<JSONValue::Hit> hits;

    bool keyMatches(const QString& key) const { return !key.isEmpty() && key.toLower().contains(needle); }

    void add(const QString& path, QString value)
    {
        // The first field is the hit's position in the list, counted from 0, because it is read
        // before the append.
        hits.append(JSONValue::Hit { hits.size(), path, std::move(value) });
    }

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
            // Elements get an empty key, which never matches. An array whose name matches is
            // therefore one hit, and its elements are hits only through their own content. Paths
            // grow like $.list[2].name.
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
    // A negative number may reach 2^63, one more than a positive one.
    const quint64 max = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // Checks before multiplying, so `value` never exceeds `max`. With 922337203685477580 read
        // so far, a positive number accepts the digit 7 and refuses 8, while a negative one
        // accepts 8.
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

// Returns an edited copy and leaves this value as it was. The copy shares its containers at first;
// the mutable calls below separate only those along the path. An empty path replaces the whole
// value, or gives null when there is no new one.
JSONValue JSONValue::updating(const QStringList& path, const std::optional<JSONValue>& value) const
{
    if (path.isEmpty())
        return value.value_or(JSONValue());
    if (path.size() > maxPathLength)
        return *this;
    JSONValue result = *this;
    JSONValue* node = &result;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QString& key = path[i];
        const bool last = i + 1 == path.size();
        // When setting, a scalar or null in the way is overwritten by an object so that the path
        // can go on. Without a new value the walk stops here.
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
                // On an array of three elements, index 2 replaces the last, 3 appends, and 4
                // changes nothing, so no gaps are ever filled with nulls.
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
            // The pointer stays good because later steps change only what lies inside this element
            // and never resize the array that holds it.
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
        // The object was already separated from other holders by mutableObject(), so writing
        // through this pointer cannot reach the original tree.
        JSONValue* member = o.find(key);
        if (!member) {
            member = &o[key];
            *member = JSONValue(JSONObject());
        }
        node = member;
    }
    return result;
}

} // namespace mirelto
