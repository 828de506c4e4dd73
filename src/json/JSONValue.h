#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace mirelto {

class JSONValue;
class JSONObject;
using JSONArray = std::vector<JSONValue>;

namespace detail {
// An integer literal whose digits a double cannot hold exactly; kept so that
// values passed through unchanged are written back with the app's digits.
struct JSONDigits {
    double value;
    QByteArray digits;
};
}

// How a tree is turned into JSON text. Keys are always written in code-point
// order; numbers are written by JSONValue::format unless the original digits
// were kept.
struct JSONWriteOptions {
    // Two-space indentation, one member or element per line.
    bool pretty = false;
    // The separator between a key and its value in pretty output.
    bool spacedColon = true;
    // Writes "/" as "\/".
    bool escapeSlash = false;
    // Allows a bare string, number, boolean or null as the whole document.
    bool allowScalars = true;
    // Writes a number that is not finite as null instead of failing.
    bool nonFiniteAsNull = false;
    // Stops writing once the output passes this many bytes (0: no limit);
    // the result is then marked truncated.
    qsizetype stopAfterBytes = 0;
};

struct JSONWriteResult {
    QByteArray bytes;
    // False when the tree cannot be written (a number that is not finite, or a
    // scalar document where none is allowed).
    bool ok = false;
    // False when a string held a lone surrogate, which was written as U+FFFD.
    bool validUtf8 = true;
    bool truncated = false;
};

struct JSONParseOptions {
    // Accepts a bare string, number, boolean or null as the whole document.
    bool allowScalars = false;
    // Deeper nesting is refused with an error, so no walk of a parsed tree
    // can exhaust the stack.
    int maxDepth = 512;
    // Reads through simdjson's tape parser where it can, which is faster;
    // false always takes the on-demand reader. Both give the same trees and
    // the same errors.
    bool tape = true;
};

struct JSONParseResult;

// The program's one JSON tree. Numbers are doubles; true and false stay
// booleans and never compare equal to 1 and 0; object members have no order
// and are always visited and written in code-point order of their keys.
// Copies are cheap: arrays and objects are shared until one copy changes.
class JSONValue {
public:
    enum class Type : std::uint8_t { Bool, Number, String, Array, Object, Null };

    struct Hit {
        qsizetype id = 0;
        QString path;
        QString value;
        bool operator==(const Hit&) const = default;
    };

    // Paths longer than this are ignored by updating(): deeper trees could not
    // be walked or freed safely.
    static constexpr int maxPathLength = 512;

    JSONValue() = default;
    JSONValue(const JSONValue&) = default;
    // A moved-from value reads as an empty array or object, or as before.
    JSONValue(JSONValue&&) noexcept = default;
    JSONValue& operator=(const JSONValue&) = default;
    JSONValue& operator=(JSONValue&&) noexcept = default;
    // Frees nested arrays and objects without recursion, so a tree of any
    // depth can be dropped.
    ~JSONValue()
    {
        if (data_.index() >= 5)
            releaseNested();
    }
    JSONValue(std::nullptr_t) { }
    JSONValue(bool b) : data_(b) { }
    JSONValue(double n) : data_(n) { }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JSONValue(T n) : data_(double(n)) { }
    JSONValue(const QString& s) : data_(s) { }
    JSONValue(QString&& s) : data_(std::move(s)) { }
    JSONValue(const char* utf8) : data_(QString::fromUtf8(utf8)) { }
    JSONValue(QLatin1StringView s) : data_(QString(s)) { }
    JSONValue(JSONArray a);
    JSONValue(JSONObject o);

    static JSONValue array(std::initializer_list<JSONValue> items = {});
    static JSONValue object(std::initializer_list<std::pair<QString, JSONValue>> members = {});
    // A number written back with exactly these digits (a JSON integer literal).
    static JSONValue numberWithDigits(double value, QByteArray digits);

    // The text rule of the data panels: trimmed, must begin with "{" or "[",
    // strict JSON; anything else gives none.
    static std::optional<JSONValue> parse(const QString& text);
    // Strict JSON from UTF-8 bytes, with a readable error on failure.
    static JSONParseResult parseUtf8(QByteArrayView utf8, const JSONParseOptions& options = {});
    // The same, reading in place when the buffer has spare capacity behind
    // its bytes for the parser's read-ahead (a copy is made otherwise).
    static JSONParseResult parseBuffer(const QByteArray& utf8, const JSONParseOptions& options = {});

    // Integral values below 1e15 in magnitude as plain integers, everything
    // else in the shortest form that reads back as the same double.
    static QString format(double x);

    Type type() const;
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }
    bool isNull() const { return type() == Type::Null; }

    // Typed reads without coercion: a value of another type gives the default.
    bool toBool(bool fallback = false) const;
    double toDouble(double fallback = 0) const;
    QString toString(const QString& fallback = {}) const;
    // The string without a copy; empty when not a string.
    QStringView stringView() const;
    const JSONArray& toArray() const;
    const JSONObject& toObject() const;

    // The integer digits kept from the parsed text, if any.
    std::optional<QByteArray> numberDigits() const;
    // The number as the data panels show it: kept digits, or format().
    QString numberText() const;

    // Element count of an array, member count of an object, otherwise 0.
    qsizetype size() const;
    // The member `key` of an object; nullptr when absent or not an object.
    const JSONValue* find(QStringView key) const;
    // The member `key`, or null.
    JSONValue value(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    // Element i of an array, or null.
    JSONValue at(qsizetype i) const;

    // Changing access; turns the value into an empty array or object first
    // when it is of another type.
    JSONArray& mutableArray();
    JSONObject& mutableObject();
    void insert(const QString& key, JSONValue v);
    bool remove(QStringView key);
    void append(JSONValue v);

    QString preview() const;
    QList<Hit> search(const QString& query, qsizetype limit) const;
    JSONValue updating(const QStringList& path, const std::optional<JSONValue>& value) const;
    QString compact() const;
    QString compactText() const;
    QString minified() const;

    JSONWriteResult write(const JSONWriteOptions& options) const;
    // Never fails: numbers that are not finite become null.
    QByteArray toCompactJson(bool escapeSlash = false) const;
    QByteArray toPrettyJson(bool escapeSlash = false) const;

    friend bool operator==(const JSONValue& a, const JSONValue& b);
    friend bool operator!=(const JSONValue& a, const JSONValue& b) { return !(a == b); }

private:
    void releaseNested();

    using Storage = std::variant<std::monostate, bool, double, QString, std::shared_ptr<const detail::JSONDigits>,
        std::shared_ptr<JSONArray>, std::shared_ptr<JSONObject>>;
    Storage data_;
};

struct JSONParseResult {
    std::optional<JSONValue> value;
    // A readable reason when `value` is empty.
    QString error;
    explicit operator bool() const { return value.has_value(); }
};

// Members of a JSON object, kept sorted by key in code-point order.
class JSONObject {
public:
    using Member = std::pair<QString, JSONValue>;
    using const_iterator = std::vector<Member>::const_iterator;

    JSONObject() = default;
    JSONObject(std::initializer_list<Member> members);
    // Sorts the members; of equal keys the last one wins.
    static JSONObject fromMembers(std::vector<Member> members);
    // The same for members already in key order (equal keys side by side,
    // in the order given).
    static JSONObject fromSortedMembers(std::vector<Member> members);

    qsizetype size() const { return qsizetype(members_.size()); }
    bool isEmpty() const { return members_.empty(); }
    const_iterator begin() const { return members_.begin(); }
    const_iterator end() const { return members_.end(); }

    const JSONValue* find(QStringView key) const;
    JSONValue* find(QStringView key);
    JSONValue value(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    QStringList keys() const;

    void insert(const QString& key, JSONValue v);
    bool remove(QStringView key);
    // The member `key`, created as null when absent.
    JSONValue& operator[](const QString& key);

    // Code-point order (UTF-16 code-unit order puts U+E000..U+FFFF after the
    // supplementary planes; this does not).
    static bool keyLess(QStringView a, QStringView b)
    {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t x = a[i].unicode();
            const char16_t y = b[i].unicode();
            if (x == y)
                continue;
            // Surrogates encode code points above U+FFFF: move them above the
            // rest of the basic plane before comparing code units.
            if (x >= 0xD800 && y >= 0xD800) {
                auto rank = [](char16_t c) -> char32_t { return c >= 0xE000 ? char32_t(c - 0x800) : char32_t(c + 0x2000); };
                return rank(x) < rank(y);
            }
            return x < y;
        }
        return a.size() < b.size();
    }

    friend bool operator==(const JSONObject& a, const JSONObject& b);

private:
    friend class JSONValue;
    std::vector<Member> members_;
};

// Unicode canonical equivalence of two strings (the equality of JSON strings).
bool canonicallyEqual(QStringView a, QStringView b);

}
