#include "utilities/models/OrderedJSON.h"

#include <QHash>

#include <string_view>
#include <unordered_map>

namespace mirelto {

OrderedJSON OrderedJSON::boolean(bool b)
{
    OrderedJSON v;
    v.kind_ = Kind::Bool;
    v.flag_ = b;
    return v;
}

OrderedJSON OrderedJSON::integer(QString text)
{
    OrderedJSON v;
    v.kind_ = Kind::Int;
    v.text_ = std::move(text);
    return v;
}

OrderedJSON OrderedJSON::floating(QString text)
{
    OrderedJSON v;
    v.kind_ = Kind::Double;
    v.text_ = std::move(text);
    return v;
}

OrderedJSON OrderedJSON::string(QString text)
{
    OrderedJSON v;
    v.kind_ = Kind::String;
    v.text_ = std::move(text);
    return v;
}

OrderedJSON OrderedJSON::array(std::vector<OrderedJSON> items)
{
    OrderedJSON v;
    v.kind_ = Kind::Array;
    v.items_ = std::move(items);
    return v;
}

OrderedJSON OrderedJSON::object(std::vector<Member> members)
{
    OrderedJSON v;
    v.kind_ = Kind::Object;
    v.members_ = std::move(members);
    return v;
}

bool operator==(const OrderedJSON& a, const OrderedJSON& b)
{
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case OrderedJSON::Kind::Null:
        return true;
    case OrderedJSON::Kind::Bool:
        return a.flag_ == b.flag_;
    case OrderedJSON::Kind::Int:
    case OrderedJSON::Kind::Double:
    case OrderedJSON::Kind::String:
        return a.text_ == b.text_;
    case OrderedJSON::Kind::Array:
        return a.items_ == b.items_;
    case OrderedJSON::Kind::Object:
        break;
    }
    return a.members_ == b.members_;
}

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

void appendUtf8(QByteArray& out, char32_t cp)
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

// Objects this large look members up through a hash; smaller ones scan.
constexpr size_t indexFrom = 48;

} // namespace

// The reading state of one parse: bytes, position and open containers.
class OrderedJSONParser {
public:
    explicit OrderedJSONParser(QByteArrayView bytes)
        : p_(bytes.data()), n_(bytes.size()), members_(OrderedJSON::maxDepth + 1), items_(OrderedJSON::maxDepth + 1),
          hashes_(OrderedJSON::maxDepth + 1)
    {
    }

    std::optional<OrderedJSON> document()
    {
        if (n_ >= 3 && p_[0] == '\xEF' && p_[1] == '\xBB' && p_[2] == '\xBF')
            pos_ = 3;
        skipSpace();
        auto v = value();
        if (!v)
            return std::nullopt;
        skipSpace();
        if (pos_ != n_)
            return std::nullopt;
        return v;
    }

private:
    bool atEnd() const { return pos_ >= n_; }
    char peek() const { return p_[pos_]; }

    void skipSpace()
    {
        while (pos_ < n_ && (p_[pos_] == ' ' || p_[pos_] == '\t' || p_[pos_] == '\n' || p_[pos_] == '\r'))
            ++pos_;
    }

    bool word(const char* w)
    {
        qsizetype i = 0;
        for (; w[i]; ++i)
            if (pos_ + i >= n_ || p_[pos_ + i] != w[i])
                return false;
        pos_ += i;
        return true;
    }

    std::optional<OrderedJSON> value()
    {
        if (atEnd() || depth_ > OrderedJSON::maxDepth - 1)
            return std::nullopt;
        switch (peek()) {
        case '"': {
            auto s = string();
            if (!s)
                return std::nullopt;
            return OrderedJSON::string(std::move(*s));
        }
        case '[':
            return array();
        case '{':
            return object();
        case 't':
            return word("true") ? std::optional(OrderedJSON::boolean(true)) : std::nullopt;
        case 'f':
            return word("false") ? std::optional(OrderedJSON::boolean(false)) : std::nullopt;
        case 'n':
            return word("null") ? std::optional(OrderedJSON::null()) : std::nullopt;
        default:
            return number();
        }
    }

    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    };

    std::optional<OrderedJSON> object()
    {
        ++pos_;
        DepthGuard guard(depth_);
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++pos_;
            return OrderedJSON::object({});
        }
        // Members gather in a buffer kept per depth, so each object costs
        // one allocation of its exact size.
        std::vector<OrderedJSON::Member>& members = members_[size_t(depth_)];
        members.clear();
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
            const size_t h = qHash(*key);
            if (members.size() < indexFrom) {
                for (size_t i = 0; i < members.size(); ++i)
                    if (hashes[i] == h && members[i].first == *key)
                        at = i;
                if (!at)
                    hashes.push_back(h);
            } else {
                if (index.isEmpty())
                    for (size_t i = 0; i < members.size(); ++i)
                        index.insert(members[i].first, i);
                if (auto it = index.constFind(*key); it != index.constEnd())
                    at = *it;
                else
                    index.insert(*key, members.size());
            }
            if (at)
                members[*at].second = std::move(*v);
            else
                members.emplace_back(std::move(*key), std::move(*v));
            skipSpace();
            if (atEnd())
                return std::nullopt;
            if (peek() == ',') {
                ++pos_;
                skipSpace();
                if (atEnd() || peek() != '"')
                    return std::nullopt;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                std::vector<OrderedJSON::Member> exact(std::make_move_iterator(members.begin()),
                                                       std::make_move_iterator(members.end()));
                members.clear();
                return OrderedJSON::object(std::move(exact));
            }
            return std::nullopt;
        }
    }

    std::optional<OrderedJSON> array()
    {
        ++pos_;
        DepthGuard guard(depth_);
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++pos_;
            return OrderedJSON::array({});
        }
        std::vector<OrderedJSON>& items = items_[size_t(depth_)];
        items.clear();
        for (;;) {
            skipSpace();
            auto v = value();
            if (!v)
                return std::nullopt;
            items.push_back(std::move(*v));
            skipSpace();
            if (atEnd())
                return std::nullopt;
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                std::vector<OrderedJSON> exact(std::make_move_iterator(items.begin()),
                                               std::make_move_iterator(items.end()));
                items.clear();
                return OrderedJSON::array(std::move(exact));
            }
            return std::nullopt;
        }
    }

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

    std::optional<QString> string(bool key = false)
    {
        ++pos_;
        // Most strings hold no escape: read them straight from the input.
        // Keys repeat from object to object and share one text each.
        {
            qsizetype end = pos_;
            while (end < n_ && p_[end] != '"' && p_[end] != '\\')
                ++end;
            if (end < n_ && p_[end] == '"') {
                const std::string_view raw(p_ + pos_, size_t(end - pos_));
                pos_ = end + 1;
                if (key) {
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
        QByteArray buffer;
        for (;;) {
            // Plain runs are copied at once.
            const qsizetype start = pos_;
            while (pos_ < n_ && p_[pos_] != '"' && p_[pos_] != '\\')
                ++pos_;
            buffer.append(p_ + start, pos_ - start);
            if (atEnd())
                return std::nullopt;
            if (peek() == '"') {
                ++pos_;
                return QString::fromUtf8(buffer);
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
                if (cp >= 0xD800 && cp <= 0xDBFF && n_ - pos_ >= 6 && p_[pos_] == '\\' && p_[pos_ + 1] == 'u') {
                    const qsizetype mark = pos_;
                    pos_ += 2;
                    const auto low = hex4();
                    if (low && *low >= 0xDC00 && *low <= 0xDFFF)
                        cp = 0x10000 + (cp - 0xD800) * 0x400 + (*low - 0xDC00);
                    else
                        pos_ = mark; // the next escape stands on its own
                }
                if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                    cp = '?';
                appendUtf8(buffer, cp);
                break;
            }
            default:
                buffer.append(e);
                break;
            }
        }
    }

    std::optional<OrderedJSON> number()
    {
        const qsizetype start = pos_;
        bool fractional = false;
        while (pos_ < n_) {
            const char c = p_[pos_];
            if (isDigit(c) || c == '+' || c == '-')
                ++pos_;
            else if (c == '.' || c == 'e' || c == 'E') {
                fractional = true;
                ++pos_;
            } else
                break;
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
        QString text = QString::fromLatin1(p_ + start, end - start);
        return fractional ? OrderedJSON::floating(std::move(text)) : OrderedJSON::integer(std::move(text));
    }

    const char* p_;
    qsizetype n_;
    qsizetype pos_ = 0;
    int depth_ = 0;
    std::vector<std::vector<OrderedJSON::Member>> members_;
    std::vector<std::vector<OrderedJSON>> items_;
    std::vector<std::vector<size_t>> hashes_;
    std::unordered_map<std::string_view, QString> keys_;
};

std::optional<OrderedJSON> OrderedJSON::parse(QByteArrayView utf8)
{
    return OrderedJSONParser(utf8).document();
}

std::optional<OrderedJSON> OrderedJSON::parse(const QString& text)
{
    return parse(QByteArrayView(text.toUtf8()));
}

} // namespace mirelto
