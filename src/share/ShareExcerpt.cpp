#include "share/ShareExcerpt.h"

#include "json/JSONValue.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

namespace mirelto::ShareExcerpt {

namespace {

// A container spanning at least this many characters keeps its count, so
// reading a kept value again skips what was counted inside it.
constexpr qsizetype keptFrom = 512;

// A strict reader of JSON text that counts the lines of its pretty text as
// it goes. It accepts only what the tree's reader certainly accepts, and
// fails on everything else, valid or not.
class Reader {
public:
    explicit Reader(QStringView text) : s_(text.utf16()), n_(text.size()) { }

    bool done() const { return !failed_ && i_ == n_; }

    // As the tree's outline: the line breaks of the value here, whose pretty
    // text starts on line `start`; the values starting on a line up to
    // `last` are made into `out`.
    qsizetype outline(bool hide, bool mask, qsizetype start, qsizetype last, JSONValue* out, int depth)
    {
        if (!out)
            return recount(depth);
        const char16_t c = peek();
        if (c == u'[')
            return keptArray(hide, mask, start, last, out, depth);
        if (c == u'{')
            return keptObject(hide, mask, start, last, out, depth);
        const qsizetype from = i_;
        if (!scalar())
            return fail();
        JSONParseOptions options;
        options.allowScalars = true;
        const JSONParseResult parsed = JSONValue::parseUtf8(QStringView(s_ + from, i_ - from).toUtf8(), options);
        if (!parsed.value)
            return fail();
        *out = mask ? ShareMask::masked(*parsed.value, hide) : *parsed.value;
        return 0;
    }

private:
    struct Counted {
        qsizetype end;
        qsizetype lines;
    };
    struct Member {
        QStringView key;
        qsizetype value;
        qsizetype lines;
    };
    // The object being counted at one depth, and the keys of the last one
    // there that had no equal keys: the objects of a long array mostly have
    // the same keys in the same order.
    struct Level {
        std::vector<QStringView> keys;
        std::vector<qsizetype> lines;
        std::vector<QStringView> distinct;
        std::vector<size_t> order;
    };

    qsizetype fail()
    {
        failed_ = true;
        i_ = n_;
        return 0;
    }
    // No token begins with U+0000, so it stands for the end.
    char16_t peek() const { return i_ < n_ ? s_[i_] : u'\0'; }
    bool take(char16_t c)
    {
        if (peek() != c)
            return false;
        ++i_;
        return true;
    }
    void space()
    {
        while (i_ < n_ && (s_[i_] == u' ' || s_[i_] == u'\n' || s_[i_] == u'\r' || s_[i_] == u'\t'))
            ++i_;
    }
    bool digit() const { return peek() >= u'0' && peek() <= u'9'; }

    // After a member or element: true when a comma says another follows;
    // false at `close`, or after failing on anything else.
    bool another(char16_t close)
    {
        space();
        if (take(u',')) {
            space();
            return true;
        }
        if (!take(close))
            fail();
        return false;
    }

    bool string(qsizetype* begin, qsizetype* end, bool* escaped)
    {
        ++i_;
        *begin = i_;
        *escaped = false;
        while (i_ < n_) {
            const char16_t c = s_[i_];
            if (c == u'"') {
                *end = i_++;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == u'\\') {
                *escaped = true;
                if (i_ + 1 >= n_)
                    return false;
                const char16_t e = s_[i_ + 1];
                if (e == u'u') {
                    if (i_ + 5 >= n_)
                        return false;
                    uint code = 0;
                    for (qsizetype k = i_ + 2; k < i_ + 6; ++k) {
                        const char16_t h = s_[k];
                        const int v = h >= u'0' && h <= u'9' ? h - u'0'
                            : h >= u'a' && h <= u'f'         ? h - u'a' + 10
                            : h >= u'A' && h <= u'F'         ? h - u'A' + 10
                                                             : -1;
                        if (v < 0)
                            return false;
                        code = code * 16 + uint(v);
                    }
                    // Escaped surrogates, paired or not, are the tree's to judge.
                    if (code >= 0xD800 && code <= 0xDFFF)
                        return false;
                    i_ += 6;
                } else if (e == u'"' || e == u'\\' || e == u'/' || e == u'b' || e == u'f' || e == u'n' || e == u'r'
                           || e == u't') {
                    i_ += 2;
                } else {
                    return false;
                }
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {
                if (c <= 0xDBFF && i_ + 1 < n_ && s_[i_ + 1] >= 0xDC00 && s_[i_ + 1] <= 0xDFFF) {
                    i_ += 2;
                    continue;
                }
                return false;
            }
            ++i_;
        }
        return false;
    }

    // A member name and its colon; a name with escapes is left to the tree,
    // which compares and orders names by what they spell.
    bool key(QStringView* name)
    {
        if (peek() != u'"')
            return false;
        qsizetype begin = 0, end = 0;
        bool escaped = false;
        if (!string(&begin, &end, &escaped) || escaped)
            return false;
        *name = QStringView(s_ + begin, end - begin);
        space();
        if (!take(u':'))
            return false;
        space();
        return true;
    }

    // A number of the JSON grammar whose size keeps it finite as a double.
    bool number()
    {
        take(u'-');
        qsizetype whole = 0, fraction = 0, exponent = 0;
        if (take(u'0')) {
            whole = 1;
        } else {
            for (; digit(); ++i_)
                ++whole;
            if (whole == 0)
                return false;
        }
        if (take(u'.')) {
            for (; digit(); ++i_)
                ++fraction;
            if (fraction == 0)
                return false;
        }
        if (take(u'e') || take(u'E')) {
            if (!take(u'+'))
                take(u'-');
            for (; digit(); ++i_)
                ++exponent;
            if (exponent == 0)
                return false;
        }
        return whole <= 200 && fraction <= 200 && exponent <= 2;
    }

    bool word(QStringView w)
    {
        if (n_ - i_ < w.size() || QStringView(s_ + i_, w.size()) != w)
            return false;
        i_ += w.size();
        return true;
    }

    bool scalar()
    {
        switch (peek()) {
        case u'"': {
            qsizetype begin = 0, end = 0;
            bool escaped = false;
            return string(&begin, &end, &escaped);
        }
        case u't':
            return word(u"true");
        case u'f':
            return word(u"false");
        case u'n':
            return word(u"null");
        default:
            return peek() == u'-' || digit() ? number() : false;
        }
    }

    // The count of a value met again: a large container counted before is
    // skipped.
    qsizetype recount(int depth)
    {
        if (const auto it = counted_.find(i_); it != counted_.end()) {
            i_ = it->second.end;
            return it->second.lines;
        }
        return count(depth);
    }

    qsizetype count(int depth)
    {
        const char16_t c = peek();
        if (c != u'[' && c != u'{')
            return scalar() ? 0 : fail();
        if (depth >= maxDepth)
            return fail();
        const qsizetype at = i_;
        const qsizetype lines = c == u'[' ? countArray(depth) : countObject(depth);
        if (!failed_ && i_ - at >= keptFrom)
            counted_.emplace(at, Counted {i_, lines});
        return lines;
    }

    qsizetype countArray(int depth)
    {
        ++i_;
        space();
        if (take(u']'))
            return 0;
        qsizetype breaks = 0;
        do
            breaks += 1 + count(depth + 1);
        while (another(u']'));
        return failed_ ? 0 : breaks + 1;
    }

    qsizetype countObject(int depth)
    {
        ++i_;
        space();
        if (take(u'}'))
            return 0;
        // A deque keeps the levels above in place while deeper ones are added.
        while (levels_.size() <= size_t(depth))
            levels_.emplace_back();
        Level& level = levels_[size_t(depth)];
        level.keys.clear();
        level.lines.clear();
        do {
            QStringView name;
            if (!key(&name))
                return fail();
            level.keys.push_back(name);
            level.lines.push_back(count(depth + 1));
        } while (another(u'}'));
        if (failed_)
            return 0;
        const size_t n = level.keys.size();
        bool distinct = n == 1 || level.keys == level.distinct;
        if (!distinct) {
            level.order.resize(n);
            for (size_t i = 0; i < n; ++i)
                level.order[i] = i;
            std::stable_sort(level.order.begin(), level.order.end(),
                             [&](size_t a, size_t b) { return JSONObject::keyLess(level.keys[a], level.keys[b]); });
            distinct = true;
            for (size_t i = 1; i < n && distinct; ++i)
                distinct = level.keys[level.order[i - 1]] != level.keys[level.order[i]];
            if (distinct)
                level.distinct = level.keys;
        }
        qsizetype breaks = 0;
        for (size_t i = 0; i < n; ++i) {
            // Of equal keys the tree keeps the last.
            const size_t at = distinct ? i : level.order[i];
            if (distinct || i + 1 == n || level.keys[at] != level.keys[level.order[i + 1]])
                breaks += 1 + level.lines[at];
        }
        return breaks + 1;
    }

    qsizetype keptArray(bool hide, bool mask, qsizetype start, qsizetype last, JSONValue* out, int depth)
    {
        if (depth >= maxDepth)
            return fail();
        const qsizetype at = i_;
        ++i_;
        space();
        JSONArray kept;
        qsizetype breaks = 0;
        if (!take(u']')) {
            do {
                const qsizetype line = start + breaks + 1;
                if (line > last) {
                    // Only counted from here; an array counted before is skipped whole.
                    if (const auto it = counted_.find(at); it != counted_.end()) {
                        i_ = it->second.end;
                        *out = JSONValue(std::move(kept));
                        return it->second.lines;
                    }
                    breaks += 1 + recount(depth + 1);
                } else {
                    kept.emplace_back();
                    breaks += 1 + outline(hide, mask, line, last, &kept.back(), depth + 1);
                }
            } while (another(u']'));
        }
        if (failed_)
            return 0;
        *out = JSONValue(std::move(kept));
        return breaks == 0 ? 0 : breaks + 1;
    }

    qsizetype keptObject(bool hide, bool mask, qsizetype start, qsizetype last, JSONValue* out, int depth)
    {
        if (depth >= maxDepth)
            return fail();
        ++i_;
        space();
        // The members in the tree's order are known only once all are read:
        // each is counted first, and those on kept lines are read again.
        std::vector<Member> members;
        if (!take(u'}')) {
            do {
                QStringView name;
                if (!key(&name))
                    return fail();
                const qsizetype value = i_;
                const qsizetype lines = recount(depth + 1);
                members.push_back({name, value, lines});
            } while (another(u'}'));
        }
        if (failed_)
            return 0;
        const qsizetype end = i_;
        std::stable_sort(members.begin(), members.end(),
                         [](const Member& a, const Member& b) { return JSONObject::keyLess(a.key, b.key); });
        size_t unique = 0;
        for (size_t i = 0; i < members.size(); ++i) {
            if (unique > 0 && members[unique - 1].key == members[i].key)
                members[unique - 1] = members[i];
            else
                members[unique++] = members[i];
        }
        members.resize(unique);
        std::vector<JSONObject::Member> kept;
        qsizetype breaks = 0;
        for (const Member& m : members) {
            const qsizetype line = start + breaks + 1;
            if (line <= last) {
                const QString name = m.key.toString();
                kept.emplace_back(name, JSONValue());
                i_ = m.value;
                outline(mask && (hide || ShareMask::isSensitiveKey(name)), mask, line, last, &kept.back().second,
                        depth + 1);
                if (failed_)
                    return 0;
            }
            breaks += 1 + m.lines;
        }
        i_ = end;
        *out = JSONValue(JSONObject::fromSortedMembers(std::move(kept)));
        return members.empty() ? 0 : breaks + 1;
    }

    const char16_t* s_;
    qsizetype n_;
    qsizetype i_ = 0;
    bool failed_ = false;
    std::deque<Level> levels_;
    std::unordered_map<qsizetype, Counted> counted_;
};

} // namespace

std::optional<ShareMask::Head> head(QStringView text, qsizetype lines, bool mask)
{
    if (text.isEmpty() || (text.front() != u'{' && text.front() != u'['))
        return std::nullopt;
    Reader reader(text);
    ShareMask::Head h;
    h.totalLines = reader.outline(false, mask, 0, std::max<qsizetype>(0, lines), &h.value, 0) + 1;
    if (!reader.done())
        return std::nullopt;
    return h;
}

} // namespace mirelto::ShareExcerpt
