#include "store/JSONValue.h"
#include "store/JSONTape.h"

#include "platform/Parallel.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace mirelto {

namespace {

using simdjson::error_code;
namespace od = simdjson::ondemand;

// A quick hash of a short text, eight bytes at a time; the tables below
// only need it to spread their slots.
size_t shortHash(std::string_view text)
{
    quint64 h = 0x9E3779B97F4A7C15ull ^ text.size();
    size_t i = 0;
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

    QString get(std::string_view name)
    {
        if (name.size() > longest || name.empty())
            return QString::fromUtf8(name.data(), qsizetype(name.size()));
        const size_t hash = shortHash(name);
        for (int i = 0; i < probes; ++i) {
            std::atomic<Entry*>& slot = slots_[(hash + size_t(i)) & (slots - 1)];
            Entry* entry = slot.load(std::memory_order_acquire);
            if (!entry) {
                auto* made = new Entry(hash, name);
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
    static constexpr int lasting = 64;
    struct Slot {
        size_t hash = 0;
        int hits = 0;
        std::string bytes;
        QString text;
    };
    std::vector<Slot> table_ = std::vector<Slot>(slots);
};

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
                cached->count = 0;
                std::copy(names, names + count, cached->names);
            }
        }
    }
    if (!known) {
        for (size_t i = 0; i < count; ++i)
            order[i] = quint32(i);
        if (count <= 16) {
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
            for (size_t i = 0; i < count; ++i)
                cached->order[i] = quint8(order[i]);
            cached->count = count;
        }
    }
    std::vector<JSONObject::Member> members;
    members.reserve(count);
    for (size_t i = 0; i < count; ++i)
        members.push_back(std::move(first[qsizetype(order[i])]));
    memberStack.resize(base);
    return members;
}

struct Builder {
    int maxDepth = 512;
    bool depthExceeded = false;
    // A top-level integer too long for the parser's numbers, read from its
    // token: the parser stays before it, so its end is checked by the token.
    std::string_view rootToken;
    TextCache& texts = textCache();
    std::vector<JSONValue> itemStack;
    std::vector<JSONObject::Member> memberStack;

    std::vector<JSONObject::Member> takeMembers(size_t base) { return mirelto::takeMembers(memberStack, base); }

    QString key(std::string_view k) { return NameTable::shared().get(k); }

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
            std::string s(token);
            d = std::strtod(s.c_str(), nullptr);
        }
        if (token.size() >= 16 && isIntegerLiteral(token)) {
            out = JSONValue::numberWithDigits(d, QByteArray(token.data(), qsizetype(token.size())));
            return simdjson::SUCCESS;
        }
        if (!std::isfinite(d))
            return simdjson::NUMBER_ERROR;
        out = JSONValue(d);
        return simdjson::SUCCESS;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    static bool isNumberGrammar(std::string_view t)
    {
        size_t i = 0;
        auto digits = [&] {
            const size_t from = i;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9')
                ++i;
            return i > from;
        };
        if (i < t.size() && t[i] == '-')
            ++i;
        if (i < t.size() && t[i] == '0')
            ++i;
        else if (!digits())
            return false;
        if (i < t.size() && t[i] == '.') {
            ++i;
            if (!digits())
                return false;
        }
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            ++i;
            if (i < t.size() && (t[i] == '+' || t[i] == '-'))
                ++i;
            if (!digits())
                return false;
        }
        return i == t.size();
    }

    template <typename V>
    error_code numberOf(V& v, JSONValue& out)
    {
        std::string_view token;
        if (auto e = tokenOf(v, token))
            return e;
        double d = 0;
        if (v.get_double().get(d) != simdjson::SUCCESS) {
            // Integers too long for the fast path, and exponents of twenty
            // digits, are still JSON: read from their text, as the tape does.
            if (!isNumberGrammar(trimToken(token)))
                return simdjson::NUMBER_ERROR;
            if constexpr (std::is_same_v<V, od::document>)
                rootToken = trimToken(token);
            return number(token, true, 0, out);
        }
        // simdjson 3.0's on-demand reader misreads some numbers of more than
        // 19 digits (0.40070071669260704138 as 0.0318): those are read from
        // their text, which gives what its tape reader gives.
        const std::string_view t = trimToken(token);
        if (std::count_if(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) > 19) {
            double exact = 0;
            const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), exact);
            if (error == std::errc() && end == t.data() + t.size())
                d = exact;
        }
        return number(token, false, d, out);
    }

    static error_code tokenOf(od::value& v, std::string_view& token)
    {
        token = v.raw_json_token();
        return simdjson::SUCCESS;
    }

    static error_code tokenOf(od::document& d, std::string_view& token) { return d.raw_json_token().get(token); }

    error_code value(od::value v, JSONValue& out, int depth)
    {
        od::json_type t;
        if (auto e = v.type().get(t))
            return e;
        switch (t) {
        case od::json_type::array: {
            if (depth >= maxDepth) {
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
            const size_t base = memberStack.size();
            for (auto field : obj) {
                std::string_view key;
                if (auto e = field.unescaped_key().get(key))
                    return e;
                od::value child;
                if (auto e = field.value().get(child))
                    return e;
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
    builder.maxDepth = std::max(1, options.maxDepth);
    JSONValue out;
    error_code e = parser.iterate(text).get(doc);
    if (!e)
        e = builder.document(doc, options.allowScalars, out);
    if (!e) {
        // Only the end of the input (trimmed of its blanks) may follow the value.
        const char* rest = nullptr;
        if (!builder.rootToken.empty()) {
            if (builder.rootToken.data() + builder.rootToken.size() != text.data() + text.size())
                e = simdjson::TRAILING_CONTENT;
        } else if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) {
            e = simdjson::TRAILING_CONTENT;
        }
    }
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
    // Arrays of at least this many elements may be converted on a few threads.
    static constexpr size_t spreadMin = 4096;

    int maxDepth = 512;
    // Threads the first array of many elements is converted on; one builder
    // spreads only once, so nested work never multiplies threads.
    int spread = 1;
    TextCache& texts = textCache();
    std::vector<JSONValue> itemStack;
    std::vector<JSONObject::Member> memberStack;

    // Each thread converts a run of the elements with a builder of its own
    // (its own caches) straight into its place in the array.
    bool convertSpread(simdjson::dom::array array, JSONValue& out, int depth)
    {
        std::vector<simdjson::dom::element> elements;
        elements.reserve(array.size());
        for (simdjson::dom::element child : array)
            elements.push_back(child);
        const size_t parts = size_t(std::exchange(spread, 1));
        const size_t per = (elements.size() + parts - 1) / parts;
        JSONArray items(elements.size());
        std::vector<char> done(parts, 0);
        auto run = [&, depth](size_t part) {
            TapeBuilder builder;
            builder.maxDepth = maxDepth;
            const size_t end = std::min(elements.size(), (part + 1) * per);
            for (size_t i = part * per; i < end; ++i) {
                if (!builder.convert(elements[i], items[i], depth + 1))
                    return;
            }
            done[part] = 1;
        };
        Parallel::run(int(parts), [&run](int part) { run(size_t(part)); });
        if (std::find(done.begin(), done.end(), 0) != done.end())
            return false;
        out = JSONValue(std::move(items));
        return true;
    }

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

    bool convert(simdjson::dom::element e, JSONValue& out, int depth)
    {
        using simdjson::dom::element_type;
        switch (e.type()) {
        case element_type::ARRAY: {
            if (depth >= maxDepth)
                return false;
            if (spread > 1 && simdjson::dom::array(e).size() >= spreadMin)
                return convertSpread(simdjson::dom::array(e), out, depth);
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

std::optional<JSONValue> convertTape(simdjson::dom::parser& tape, simdjson::padded_string_view text,
                                     const JSONParseOptions& options, int spread)
{
    simdjson::dom::element root;
    if (tape.parse(text.data(), text.size(), false).get(root))
        return std::nullopt;
    TapeBuilder builder;
    builder.maxDepth = std::max(1, options.maxDepth);
    builder.spread = spread;
    JSONValue out;
    if (!builder.convert(root, out, 0))
        return std::nullopt;
    return out;
}

JSONParseResult parseText(simdjson::padded_string_view text, const JSONParseOptions& options)
{
    const bool large = text.size() > tapeLimit;
    const bool rootContainer = text.front() == '{' || text.front() == '[';
    if (options.tape && (rootContainer || options.allowScalars)) {
        std::optional<JSONValue> out;
        if (large) {
            // A tape of its own, freed afterwards; building the tree takes
            // most of the time, so its largest array is built on a few threads.
            auto tape = std::make_unique<simdjson::dom::parser>();
            out = convertTape(*tape, text, options, Parallel::width());
        } else {
            thread_local simdjson::dom::parser tape;
            out = convertTape(tape, text, options, 1);
        }
        if (out) {
            JSONParseResult result;
            result.value = std::move(*out);
            return result;
        }
    }
    if (large) {
        od::parser parser;
        return parseWithBuilder(parser, text, options);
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
    if (spare < qsizetype(simdjson::SIMDJSON_PADDING))
        return parseUtf8(utf8, options);
    const QByteArrayView text = trimmedJson(utf8);
    if (text.isEmpty())
        return emptyText();
    const size_t room = size_t(utf8.constData() + utf8.capacity() - text.data());
    return parseText(simdjson::padded_string_view(text.data(), size_t(text.size()), room), options);
}

std::optional<JSONValue> JSONValue::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || (trimmed[0] != u'{' && trimmed[0] != u'['))
        return std::nullopt;
    return parseUtf8(trimmed.toUtf8()).value;
}

// ---- reading on the tape ----

namespace {

simdjson::dom::parser& readerTape()
{
    thread_local simdjson::dom::parser tape(JSONTapeValue::largest);
    return tape;
}

// Counts the parses of this thread's tape, so nothing read on an earlier
// text is taken for part of the current one.
thread_local quint64 tapeGeneration = 0;

using Signature = JSONTapeValue::Signature;

Signature signatureOf(std::string_view name)
{
    Signature s;
    s.size = name.size();
    const size_t n = std::min<size_t>(8, name.size());
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&s.head, name.data(), n);
    } else {
        for (size_t i = 0; i < n; ++i)
            s.head |= quint64(uchar(name[i])) << (8 * i);
    }
    return s;
}

// The members of the object last looked into on this thread. A reader asks
// one object for several fields in turn; walking its members once instead
// of once per field halves the reading of a record.
struct MemberCache {
    struct Member {
        Signature signature;
        std::string_view name;
        simdjson::dom::element value;
    };
    quint64 generation = 0;
    simdjson::dom::element object;
    bool valid = false;
    std::vector<Member> members;

    static bool same(const simdjson::dom::element& a, const simdjson::dom::element& b)
    {
        static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    const std::vector<Member>& of(simdjson::dom::element e)
    {
        if (valid && generation == tapeGeneration && same(object, e))
            return members;
        members.clear();
        for (simdjson::dom::key_value_pair field : simdjson::dom::object(e))
            members.push_back(Member{signatureOf(field.key), field.key, field.value});
        generation = tapeGeneration;
        object = e;
        valid = true;
        return members;
    }
};

MemberCache& memberCache()
{
    thread_local MemberCache cache;
    return cache;
}

} // namespace

JSONTapeValue JSONTapeValue::parse(const QByteArray& text)
{
    const QByteArrayView trimmed = trimmedJson(text);
    if (trimmed.isEmpty() || size_t(trimmed.size()) > largest)
        return {};
    simdjson::dom::parser& tape = readerTape();
    // The depth bound is what keeps the tape within what the tree takes.
    if (tape.max_depth() != maxDepth && tape.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, maxDepth))
        return {};
    ++tapeGeneration;
    simdjson::dom::element root;
    const qsizetype spare = text.capacity() - text.size();
    const bool inPlace = spare >= qsizetype(simdjson::SIMDJSON_PADDING);
    // Without room behind the bytes the parser copies them into its own buffer.
    if (tape.parse(trimmed.data(), size_t(trimmed.size()), !inPlace).get(root))
        return {};
    return JSONTapeValue(root);
}

QString JSONTapeValue::keyText(std::string_view key)
{
    return NameTable::shared().get(key);
}

JSONValue::Type JSONTapeValue::type() const
{
    using simdjson::dom::element_type;
    if (!present_)
        return JSONValue::Type::Null;
    switch (element_.type()) {
    case element_type::ARRAY:
        return JSONValue::Type::Array;
    case element_type::OBJECT:
        return JSONValue::Type::Object;
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
        return JSONValue::Type::Number;
    case element_type::STRING:
        return JSONValue::Type::String;
    case element_type::BOOL:
        return JSONValue::Type::Bool;
    case element_type::NULL_VALUE:
        break;
    }
    return JSONValue::Type::Null;
}

double JSONTapeValue::toDouble(double fallback) const
{
    using simdjson::dom::element_type;
    if (!present_)
        return fallback;
    switch (element_.type()) {
    case element_type::INT64:
        return double(int64_t(element_));
    case element_type::UINT64:
        return double(uint64_t(element_));
    case element_type::DOUBLE:
        return double(element_);
    default:
        return fallback;
    }
}

QString JSONTapeValue::toString(const QString& fallback) const
{
    return isString() ? textCache().get(std::string_view(element_)) : fallback;
}

JSONTapeValue JSONTapeValue::find(QStringView key) const
{
    if (!isObject())
        return {};
    bool ascii = true;
    for (qsizetype i = 0; i < key.size() && ascii; ++i)
        ascii = key[i].unicode() < 0x80;
    if (ascii) {
        Signature signature{0, size_t(key.size())};
        for (qsizetype i = 0; i < std::min<qsizetype>(8, key.size()); ++i)
            signature.head |= quint64(key[i].unicode()) << (8 * i);
        return findAscii(signature, key);
    }
    // A lone surrogate is no name a text can hold.
    if (!key.isValidUtf16())
        return {};
    const QByteArray utf8 = key.toUtf8();
    const auto& members = memberCache().of(element_);
    // The last of equal keys, as in the tree.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (QByteArrayView(it->name.data(), qsizetype(it->name.size())) == utf8)
            return JSONTapeValue(it->value);
    }
    return {};
}

JSONTapeValue JSONTapeValue::findAscii(const Signature& signature, QStringView key) const
{
    if (!isObject())
        return {};
    const auto& members = memberCache().of(element_);
    // The last of equal keys, as in the tree. An ASCII name's UTF-8 is its
    // code units.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (!(it->signature == signature))
            continue;
        bool same = true;
        for (size_t i = 8; i < it->name.size() && same; ++i)
            same = char16_t(uchar(it->name[i])) == key[qsizetype(i)].unicode();
        if (same)
            return JSONTapeValue(it->value);
    }
    return {};
}

JSONValue JSONTapeValue::value(QStringView key) const
{
    return find(key).toValue();
}

JSONValue JSONTapeValue::toValue() const
{
    if (!present_)
        return JSONValue();
    TapeBuilder builder;
    JSONValue out;
    // parse() let nothing through that the tree refuses.
    builder.convert(element_, out, 0);
    return out;
}

} // namespace mirelto
