/*
 * Reads one JSON text by recursive descent straight from its bytes and hands each finished value
 * to a Sink. document() drives it: value() looks at the next byte and calls the method for that
 * kind, and object() and array() call value() again for what they hold. The methods share pos_,
 * the next unread byte, and on success leave it just past what they read. An empty optional from
 * value() means failure and ends the whole read. The bytes are not copied and must outlive the
 * reader.
 */
#pragma once

// The byte-level grammar of the order-keeping reader, shared by the reader
// that builds OrderedJSON values and the one that infers model types
// straight from the text. A Sink decides what a value becomes:
//   using Value; static constexpr bool keepsStrings;
//   Value string(QString), boolean(bool), null(), number(const char*, qsizetype, bool fractional);
//   struct Object { void clear(); size_t size(); const QString& key(size_t); void append(QString, Value);
//                   void replace(size_t, Value); Value finish(); };
//   struct Array { void clear(); void append(Value); Value finish(); };

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirelto::detail {

// Containers may nest this deep: value() refuses once depth_ is 512, so the 512th array can open
// and be empty but can hold nothing.
inline constexpr int jsonMaxDepth = 512;

template <typename Sink>
class JSONReader {
public:
    using Value = typename Sink::Value;

    // One builder slot per depth, 0 to 512, is made up front. The vectors never grow afterwards,
    // so a reference to one slot stays good while nested containers fill the others.
    explicit JSONReader(QByteArrayView bytes)
        : p_(bytes.data()), n_(bytes.size()), objects_(jsonMaxDepth + 1), arrays_(jsonMaxDepth + 1),
          hashes_(jsonMaxDepth + 1)
    {
    }

    std::optional<Value> document()
    {
        if (n_ >= 3 && p_[0] == '\xEF' && p_[1] == '\xBB' && p_[2] == '\xBF')
            pos_ = 3;
        skipSpace();
        auto v = value();
        if (!v)
            return std::nullopt;
        skipSpace();
        // Anything left after the value fails the text; this is what refuses "truex" and "1 2".
        if (pos_ != n_)
            return std::nullopt;
        return v;
    }

private:
    // Objects this large look members up through a hash; smaller ones scan.
    static constexpr size_t indexFrom = 48;

    bool atEnd() const { return pos_ >= n_; }
    char peek() const { return p_[pos_]; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    void skipSpace()
    {
        while (pos_ < n_ && (p_[pos_] == ' ' || p_[pos_] == '\t' || p_[pos_] == '\n' || p_[pos_] == '\r'))
            ++pos_;
    }

    // Nothing needs to follow the word: "truex" reads true and leaves the x.
    bool word(const char* w)
    {
        qsizetype i = 0;
        for (; w[i]; ++i)
            if (pos_ + i >= n_ || p_[pos_ + i] != w[i])
                return false;
        pos_ += i;
        return true;
    }

    std::optional<Value> value()
    {
        if (atEnd() || depth_ > jsonMaxDepth - 1)
            return std::nullopt;
        switch (peek()) {
        case '"': {
            auto s = string(false);
            if (!s)
                return std::nullopt;
            return sink_.string(std::move(*s));
        }
        case '[':
            return array();
        case '{':
            return object();
        case 't':
            return word("true") ? std::optional(sink_.boolean(true)) : std::nullopt;
        case 'f':
            return word("false") ? std::optional(sink_.boolean(false)) : std::nullopt;
        case 'n':
            return word("null") ? std::optional(sink_.null()) : std::nullopt;
        default:
            // Every other byte goes to number(), which fails without moving when it finds no
            // number character; a stray "]" ends up there.
            return number();
        }
    }

    // Lowers the depth on each way out, the failing ones too, so early returns need no cleanup.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    };

    std::optional<Value> object()
    {
        ++pos_;
        // Raising the depth gives each open object its own slot; sharing one, a nested object
        // would clear its parent's members.
        DepthGuard guard(depth_);
        // Members gather in a builder kept per depth and reused.
        typename Sink::Object& members = objects_[size_t(depth_)];
        members.clear();
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++pos_;
            return members.finish();
        }
        skipSpace();
        if (atEnd() || peek() != '"')
            return std::nullopt;
        // Keys are told apart by their hashes first; past a few dozen members
        // a hash table finds them, so wide objects stay linear.
        std::vector<size_t>& hashes = hashes_[size_t(depth_)];
        hashes.clear();
        QHash<QString, size_t> index;
        for (;;) {
            auto key = string(true);
            if (!key)
                return std::nullopt;
            skipSpace();
            if (atEnd() || peek() != ':')
                return std::nullopt;
            ++pos_;
            skipSpace();
            auto v = value();
            if (!v)
                return std::nullopt;
            // A repeated key keeps its first place and takes the last value.
            std::optional<size_t> at;
            // hashes[i] belongs to members.key(i), so both grow together; texts are compared only
            // when the hashes agree.
            if (members.size() < indexFrom) {
                const size_t h = qHash(*key);
                for (size_t i = 0; i < hashes.size(); ++i)
                    if (hashes[i] == h && members.key(i) == *key)
                        at = i;
                if (!at)
                    hashes.push_back(h);
            } else {
                // The first key seen with 48 members in place copies them into the table once.
                // After that the table has entries and follows each append.
                if (index.isEmpty())
                    for (size_t i = 0; i < members.size(); ++i)
                        index.insert(members.key(i), i);
                // A new key is entered before the append below, while members.size() is still its
                // position: the 49th member gets 48.
                if (auto it = index.constFind(*key); it != index.constEnd())
                    at = *it;
                else
                    index.insert(*key, members.size());
            }
            if (at)
                members.replace(*at, std::move(*v));
            else
                members.append(std::move(*key), std::move(*v));
            skipSpace();
            if (atEnd())
                return std::nullopt;
            if (peek() == ',') {
                ++pos_;
                skipSpace();
                // Requiring a quote after the comma refuses a trailing one, as in {"a":1,}.
                if (atEnd() || peek() != '"')
                    return std::nullopt;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return members.finish();
            }
            return std::nullopt;
        }
    }

    std::optional<Value> array()
    {
        ++pos_;
        DepthGuard guard(depth_);
        typename Sink::Array& items = arrays_[size_t(depth_)];
        items.clear();
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++pos_;
            return items.finish();
        }
        for (;;) {
            skipSpace();
            auto v = value();
            if (!v)
                return std::nullopt;
            items.append(std::move(*v));
            skipSpace();
            if (atEnd())
                return std::nullopt;
            if (peek() == ',') {
                // A trailing comma needs no test here: in "[1,]" value() meets the "]" and
                // number() fails on it.
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return items.finish();
            }
            return std::nullopt;
        }
    }

    // Reads four hex digits, moving pos_ only when all are there. Setting bit 0x20 folds "A" to
    // "a", so "00E9" gives 14 * 16 + 9 = 233.
    std::optional<char32_t> hex4()
    {
        if (n_ - pos_ < 4)
            return std::nullopt;
        char32_t c = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = p_[pos_ + i];
            if (!isHex(h))
                return std::nullopt;
            c = c * 16 + char32_t(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
        }
        pos_ += 4;
        return c;
    }

    // cp must not be a surrogate or lie above U+10FFFF; string() sees to that first. U+00E9 takes
    // two bytes, 0xC0 | 3 and 0x80 | 0x29, so C3 A9.
    static void appendUtf8(QByteArray& out, char32_t cp)
    {
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }

    // A string's text; an empty text stands in for string values a sink
    // does not keep (the grammar is checked all the same). Keys repeat from
    // object to object and share one text each.
    std::optional<QString> string(bool key)
    {
        ++pos_;
        const bool keep = key || Sink::keepsStrings;
        {
            // The quick way for text with no backslash. pos_ stays put until the closing quote is
            // found, so the loop below can start over from the same place.
            qsizetype end = pos_;
            while (end < n_ && p_[end] != '"' && p_[end] != '\\')
                ++end;
            if (end < n_ && p_[end] == '"') {
                const std::string_view raw(p_ + pos_, size_t(end - pos_));
                pos_ = end + 1;
                if (!keep)
                    return QString();
                if (key) {
                    // The map's keys are views into the input bytes, so nothing is copied for a
                    // lookup. Keys with escapes take the slower way and are not shared.
                    if (auto it = keys_.find(raw); it != keys_.end())
                        return it->second;
                }
                QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
                // A document of many distinct keys gains nothing from sharing.
                if (key && keys_.size() < 1024)
                    keys_.emplace(raw, text);
                return text;
            }
        }
        // Collects UTF-8 bytes and converts once at the end, so a character whose bytes are split
        // between two appends still comes out whole.
        QByteArray buffer;
        for (;;) {
            const qsizetype start = pos_;
            while (pos_ < n_ && p_[pos_] != '"' && p_[pos_] != '\\')
                ++pos_;
            if (keep)
                buffer.append(p_ + start, pos_ - start);
            if (atEnd())
                return std::nullopt;
            if (peek() == '"') {
                ++pos_;
                return keep ? QString::fromUtf8(buffer) : QString();
            }
            ++pos_; // the backslash
            if (atEnd())
                return std::nullopt;
            const char e = p_[pos_++];
            switch (e) {
            case 'b':
                buffer.append('\b');
                break;
            case 'f':
                buffer.append('\f');
                break;
            case 'n':
                buffer.append('\n');
                break;
            case 'r':
                buffer.append('\r');
                break;
            case 't':
                buffer.append('\t');
                break;
            case 'u': {
                auto c = hex4();
                if (!c)
                    return std::nullopt;
                char32_t cp = *c;
                // A high half followed by a low one makes one character: D83D and DE00 give
                // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. Six bytes must remain, the length of a
                // second escape.
                if (cp >= 0xD800 && cp <= 0xDBFF && n_ - pos_ >= 6 && p_[pos_] == '\\' && p_[pos_ + 1] == 'u') {
                    const qsizetype mark = pos_;
                    pos_ += 2;
                    const auto low = hex4();
                    if (low && *low >= 0xDC00 && *low <= 0xDFFF)
                        cp = 0x10000 + (cp - 0xD800) * 0x400 + (*low - 0xDC00);
                    else
                        pos_ = mark; // the next escape stands on its own
                }
                // Half a pair alone has no UTF-8 form, so it becomes a question mark.
                if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                    cp = '?';
                appendUtf8(buffer, cp);
                break;
            }
            default:
                // Covers the quote, backslash and slash, and any other byte too, which stands for
                // itself: "\q" reads as q.
                buffer.append(e);
                break;
            }
        }
    }

    std::optional<Value> number()
    {
        // First takes the whole run of number characters, then checks its shape, so "1-2" fails as
        // one bad number instead of reading 1.
        const qsizetype start = pos_;
        bool fractional = false;
        while (pos_ < n_) {
            const char c = p_[pos_];
            if (isDigit(c) || c == '+' || c == '-') {
                ++pos_;
            } else if (c == '.' || c == 'e' || c == 'E') {
                // Tells how the number is written, not its value: "1e3" counts as fractional too.
                fractional = true;
                ++pos_;
            } else {
                break;
            }
        }
        if (pos_ == start)
            return std::nullopt;
        // [sign] (digits ["." digits*] | "." digits+) [(e|E) [sign] digits+], nothing left over.
        qsizetype i = start;
        const qsizetype end = pos_;
        if (p_[i] == '+' || p_[i] == '-')
            ++i;
        const qsizetype intStart = i;
        while (i < end && isDigit(p_[i]))
            ++i;
        const bool intDigits = i > intStart;
        bool fracDigits = false;
        if (i < end && p_[i] == '.') {
            ++i;
            const qsizetype fracStart = i;
            while (i < end && isDigit(p_[i]))
                ++i;
            fracDigits = i > fracStart;
        }
        // One side of the point is enough: "5." and ".5" pass, "." and "-" do not.
        if (!intDigits && !fracDigits)
            return std::nullopt;
        if (i < end && (p_[i] == 'e' || p_[i] == 'E')) {
            ++i;
            if (i < end && (p_[i] == '+' || p_[i] == '-'))
                ++i;
            const qsizetype expStart = i;
            while (i < end && isDigit(p_[i]))
                ++i;
            if (i == expStart)
                return std::nullopt;
        }
        if (i != end)
            return std::nullopt;
        // The sink gets a pointer into the input and a length; no zero byte ends the number.
        return sink_.number(p_ + start, end - start, fractional);
    }

    const char* p_;
    qsizetype n_;
    qsizetype pos_ = 0;
    // Counts the containers open at this moment; it is also the slot number in the three vectors
    // below, where slot 0 stays unused.
    int depth_ = 0;
    Sink sink_;
    std::vector<typename Sink::Object> objects_;
    std::vector<typename Sink::Array> arrays_;
    std::vector<std::vector<size_t>> hashes_;
    std::unordered_map<std::string_view, QString> keys_;
};

} // namespace mirelto::detail
