#pragma once

#include "json/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <simdjson.h>

#include <string_view>

namespace mirelto {

// A value of a JSON text read in place on this thread's tape, looked at
// without building a JSONValue tree: the link reads the few fields of a
// record this way and keeps the message as text. It reads exactly as the
// tree of the same text would (numbers as doubles, strings as the same
// texts, the last of equal keys), and the tree of any part is one call away.
//
// Valid until the next parse() on the same thread. A default value, or one
// that find() did not find, is absent: false when tested, like the null
// pointer JSONValue::find gives, so field readers take either.
class JSONTapeValue {
public:
    JSONTapeValue() = default;

    // The root of `text`, or absent when the tape cannot vouch for the same
    // tree as JSONValue::parseUtf8 (not valid JSON, deeper than
    // `maxDepth`, an integer beyond 64 bits, a text over `largest`): parse
    // it into a tree instead, which also words the error. Reads in place when
    // the buffer has room for the parser's read-ahead behind its bytes.
    static JSONTapeValue parse(const QByteArray& text);
    // Nesting the tape takes; deeper texts go to the tree, which has its own limit.
    static constexpr size_t maxDepth = 128;
    // Longer texts go to the tree, so the thread's tape stays small.
    static constexpr size_t largest = size_t(1) << 20;

    explicit operator bool() const { return present_; }
    // Pointer-like, as the readers of `const JSONValue*` use it.
    const JSONTapeValue* operator->() const { return this; }

    JSONValue::Type type() const;
    bool isBool() const { return is(simdjson::dom::element_type::BOOL); }
    bool isNumber() const
    {
        using simdjson::dom::element_type;
        return is(element_type::INT64) || is(element_type::UINT64) || is(element_type::DOUBLE);
    }
    bool isString() const { return is(simdjson::dom::element_type::STRING); }
    bool isArray() const { return is(simdjson::dom::element_type::ARRAY); }
    bool isObject() const { return is(simdjson::dom::element_type::OBJECT); }
    bool isNull() const { return type() == JSONValue::Type::Null; }

    bool toBool(bool fallback = false) const { return isBool() ? bool(element_) : fallback; }
    double toDouble(double fallback = 0) const;
    QString toString(const QString& fallback = {}) const;
    // The UTF-8 bytes of a string; empty otherwise.
    std::string_view utf8() const { return isString() ? std::string_view(element_) : std::string_view(); }

    // The member `key` of an object (the last of equal keys); absent when
    // there is none or this is not an object.
    JSONTapeValue find(QStringView key) const;
    // The same for a name written in the code, which is looked for by its
    // first eight bytes and length, known when the code is compiled.
    template <size_t N>
    JSONTapeValue find(const char16_t (&key)[N]) const
    {
        const QStringView name(key, qsizetype(N - 1));
        Signature signature{0, N - 1};
        for (size_t i = 0; i + 1 < N; ++i) {
            if (key[i] >= 0x80)
                return find(name);
            if (i < 8)
                signature.head |= quint64(key[i]) << (8 * i);
        }
        return findAscii(signature, name);
    }
    // Its tree, or null.
    JSONValue value(QStringView key) const;
    // The tree of this value; null when absent.
    JSONValue toValue() const;

    // Calls f(element) for each element of an array, in order.
    template <typename F>
    void forEachElement(F&& f) const
    {
        if (!isArray())
            return;
        for (simdjson::dom::element child : simdjson::dom::array(element_))
            f(JSONTapeValue(child));
    }
    // Calls f(key, value) for each member of an object, in the text's order
    // (equal keys each time; the last one is the tree's).
    template <typename F>
    void forEachMember(F&& f) const
    {
        if (!isObject())
            return;
        for (simdjson::dom::key_value_pair field : simdjson::dom::object(element_))
            f(keyText(field.key), JSONTapeValue(field.value));
    }

    // Up to the first eight bytes of a name, the first in the lowest byte,
    // with its length: equal for equal names, and telling most different
    // names apart in one comparison.
    struct Signature {
        quint64 head = 0;
        size_t size = 0;
        bool operator==(const Signature&) const = default;
    };

private:
    explicit JSONTapeValue(simdjson::dom::element element) : element_(element), present_(true) {}
    // `key` is ASCII and has this signature.
    JSONTapeValue findAscii(const Signature& signature, QStringView key) const;
    bool is(simdjson::dom::element_type t) const { return present_ && element_.type() == t; }
    // A member name as the tree holds it.
    static QString keyText(std::string_view key);

    simdjson::dom::element element_;
    bool present_ = false;
};

} // namespace mirelto
