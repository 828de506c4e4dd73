/*
 * Turns JSON text into indented text with sorted keys, and formats byte counts and clock times.
 * For JSON a one-pass rewriter over the UTF-16 text goes first; when it gives up, the tree parser
 * and writer take over, and if they refuse too the caller gets its own text back. The rewriter
 * reads with one cursor and writes to one buffer. Each object sorts its own members just before it
 * closes, so inner objects are already in order when an outer one moves them.
 */
#include "ui/Pretty.h"

#include "json/JSONValue.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace mirelto {

namespace {

// Unicode date-format letters to Qt's: the four patterns in use only need
// hours, minutes, seconds, milliseconds and the AM/PM marker.
QString toQtPattern(const QString& pattern)
{
    // For example "h:mm:ss.SSS a" becomes "h:mm:ss.zzz AP". The AP marker is also what makes Qt
    // count "h" from 1 to 12.
    QString out = pattern;
    out.replace(QStringLiteral("SSS"), QStringLiteral("zzz"));
    out.replace(QStringLiteral(" a"), QStringLiteral(" AP"));
    return out;
}


// A growing UTF-16 buffer written through a pointer: the re-indent writes
// a few characters at a time, too often for QString::append's checks.
class UTF16Out {
public:
    void reserve(qsizetype n)
    {
        // The string is kept at its full length, so text_.size() is the capacity and size_ the
        // part written. The pointer is fetched again because resizing may move the storage.
        text_.resize(n);
        data_ = reinterpret_cast<char16_t*>(text_.data());
    }
    qsizetype size() const { return size_; }
    const char16_t* data() const { return data_; }
    // Only the count moves back; the capacity stays for what is written next.
    void truncate(qsizetype n) { size_ = n; }
    void put(char16_t c)
    {
        room(1);
        data_[size_++] = c;
    }
    void put(const char16_t* s, qsizetype n)
    {
        // Making room may move the buffer, so `s` must not point into it. That is one reason
        // reorder() copies to scratch_ first.
        room(n);
        std::copy_n(s, n, data_ + size_);
        size_ += n;
    }
    void put(QLatin1StringView s)
    {
        room(s.size());
        for (qsizetype i = 0; i < s.size(); ++i)
            data_[size_ + i] = char16_t(uchar(s[i].toLatin1()));
        size_ += s.size();
    }
    void fill(char16_t c, qsizetype n)
    {
        room(n);
        std::fill_n(data_ + size_, n, c);
        size_ += n;
    }
    QString take()
    {
        // Cuts off the unused capacity. size_ is not reset, so a buffer serves for one result.
        text_.resize(size_);
        return std::move(text_);
    }

private:
    void room(qsizetype n)
    {
        // Doubling keeps many small writes cheap, and the other operand covers one large write:
        // with capacity 20, 18 used and 30 more to come, the new capacity is 48, not 40.
        if (size_ + n > text_.size())
            reserve(std::max(text_.size() * 2, size_ + n));
    }

    QString text_;
    char16_t* data_ = nullptr;
    qsizetype size_ = 0;
};

// The pretty writer's output straight from the text, in UTF-16 as the text
// is. Members are written as they come; an object whose keys were not in
// order has its finished members moved into order (of equal keys the last
// stays), which is all the tree would have done differently.
class Reindenter {
public:
    explicit Reindenter(QStringView text) : p_(text.utf16()), end_(text.utf16() + text.size())
    {
        // Room for the usual growth; pages not written are never touched.
        out_.reserve(text.size() * 2 + 16);
    }

    // Only whitespace may surround the one outermost container. After a false return the buffer
    // holds a partial result, which must not be taken.
    bool run()
    {
        space();
        if (p_ == end_ || (*p_ != u'{' && *p_ != u'['))
            return false;
        if (!value(0))
            return false;
        space();
        return p_ == end_;
    }

    QString take() { return out_.take(); }

private:
    // The tree's parser refuses deeper nesting.
    static constexpr int maxDepth = 512;

    // Positions in out_ and keys_ are kept as offsets because both may move while they grow. The
    // source text does not, so a name without escapes is simply pointed at.
    struct Member {
        qsizetype begin; // of its line in out_
        qsizetype end;
        const char16_t* key; // unescaped: in the text, or at keyAt in keys_
        qsizetype keyAt;
        qsizetype keySize;
    };

    QStringView keyOf(const Member& m) const
    {
        // A view into keys_ holds only until the next append, so it is made afresh for each
        // comparison.
        return m.key ? QStringView(m.key, m.keySize) : QStringView(keys_.constData() + m.keyAt, m.keySize);
    }

    void space()
    {
        while (p_ != end_ && (*p_ == u' ' || *p_ == u'\n' || *p_ == u'\r' || *p_ == u'\t'))
            ++p_;
    }

    void newline(int depth)
    {
        out_.put(u'\n');
        out_.fill(u' ', qsizetype(depth) * 2);
    }

    bool literal(QLatin1StringView word)
    {
        // The length is tested first so the view cannot run past the end. What follows the word is
        // left to next(): "truex" fails there, since x is neither a comma nor the closing bracket.
        if (end_ - p_ < word.size() || QStringView(p_, word.size()) != word)
            return false;
        out_.put(word);
        p_ += word.size();
        return true;
    }

    // Expects the cursor on the value's first character, with whitespace already skipped. Anything
    // that starts no other kind of value goes to number(), which refuses all but a digit or a
    // minus sign.
    bool value(int depth)
    {
        if (p_ == end_)
            return false;
        switch (*p_) {
        case u'{':
            return object(depth);
        case u'[':
            return array(depth);
        case u'"':
            return string(nullptr);
        case u't':
            return literal(QLatin1StringView("true"));
        case u'f':
            return literal(QLatin1StringView("false"));
        case u'n':
            return literal(QLatin1StringView("null"));
        default:
            return number();
        }
    }

    // Opens a container; true when it closes at once, empty.
    bool opened(char16_t open, char16_t close)
    {
        ++p_;
        out_.put(open);
        space();
        // Running out of text also gives false; the caller's loop then fails on its first step.
        if (p_ == end_ || *p_ != close)
            return false;
        ++p_;
        out_.put(close);
        return true;
    }

    enum class After { more, closed, bad };
    // After an element or member: a comma (written) says another follows,
    // `close` ends the container, anything else is not JSON.
    After next(char16_t close)
    {
        space();
        if (p_ == end_)
            return After::bad;
        if (*p_ == u',') {
            ++p_;
            out_.put(u',');
            // After a comma the caller must find another element or member, so the trailing comma
            // in "[1,]" is refused: value() meets the bracket and fails.
            space();
            return After::more;
        }
        if (*p_ != close)
            return After::bad;
        // The closing character is consumed but not written. The caller first adds the line break
        // before it, and object() may still have members to move.
        ++p_;
        return After::closed;
    }

    bool array(int depth)
    {
        // The outermost container has depth 0, so 512 levels pass and the next one is refused,
        // even if empty. This also bounds the recursion.
        if (depth >= maxDepth)
            return false;
        if (opened(u'[', u']'))
            return true;
        for (After after = After::more; after == After::more;) {
            newline(depth + 1);
            if (!value(depth + 1) || (after = next(u']')) == After::bad)
                return false;
        }
        newline(depth);
        out_.put(u']');
        return true;
    }

    bool object(int depth)
    {
        if (depth >= maxDepth)
            return false;
        if (opened(u'{', u'}'))
            return true;
        // members_ and keys_ are stacks shared by all open objects. Each object works above the
        // level it found and returns to that level when it closes, so the outer object's entries
        // are intact after a nested value.
        const size_t base = members_.size();
        const qsizetype arenaBase = keys_.size();
        bool ordered = true;
        for (After after = After::more; after == After::more;) {
            if (p_ == end_ || *p_ != u'"')
                return false;
            // The member begins before its line break and ends after its value, leaving the comma
            // outside. reorder() can then move the piece whole and set the commas anew.
            Member m{out_.size(), 0, nullptr, 0, 0};
            newline(depth + 1);
            if (!string(&m))
                return false;
            space();
            if (p_ == end_ || *p_ != u':')
                return false;
            ++p_;
            out_.put(QLatin1StringView(" : "));
            space();
            if (!value(depth + 1))
                return false;
            m.end = out_.size();
            // Comparing neighbours is enough: if each key is strictly greater than the one before,
            // the object is sorted and has no duplicates. Equal keys also clear the flag, because
            // one of them has to be dropped.
            if (ordered && members_.size() > base && !JSONObject::keyLess(keyOf(members_.back()), keyOf(m)))
                ordered = false;
            members_.push_back(m);
            if ((after = next(u'}')) == After::bad)
                return false;
        }
        // Must come before the two stacks are cut back, as it reads this object's members and
        // their names.
        if (!ordered)
            reorder(base);
        members_.resize(base);
        keys_.truncate(arenaBase);
        newline(depth);
        out_.put(u'}');
        return true;
    }

    // Sorts indexes rather than members, then writes the pieces back in that order. For
    // {"b":1,"a":2,"b":3} the order is 1, 0, 2; index 0 is skipped because index 2 has the same
    // key, leaving a with 2 and b with 3.
    void reorder(size_t base)
    {
        const size_t count = members_.size() - base;
        order_.resize(count);
        for (size_t i = 0; i < count; ++i)
            order_[i] = quint32(i);
        const Member* m = members_.data() + base;
        const auto less = [&](quint32 a, quint32 b) { return JSONObject::keyLess(keyOf(m[a]), keyOf(m[b])); };
        // A record's few members take a stable insertion sort without a buffer.
        if (count <= 16) {
            for (size_t i = 1; i < count; ++i) {
                const quint32 v = order_[i];
                size_t j = i;
                // The strict comparison stops at an equal key, which keeps equal keys in text
                // order. The duplicate rule below depends on that.
                for (; j > 0 && less(v, order_[j - 1]); --j)
                    order_[j] = order_[j - 1];
                order_[j] = v;
            }
        } else {
            std::stable_sort(order_.begin(), order_.end(), less);
        }
        const std::vector<quint32>& order = order_;
        const qsizetype from = m[0].begin;
        // The pieces are copied out first because the rewrite goes over the same stretch of out_.
        // Offsets into the copy are therefore taken relative to `from`.
        scratch_.assign(out_.data() + from, out_.data() + out_.size());
        out_.truncate(from);
        bool first = true;
        for (size_t i = 0; i < count; ++i) {
            // Of equal keys, side by side in text order, the last one wins.
            if (i + 1 < count && keyOf(m[order[i]]) == keyOf(m[order[i + 1]]))
                continue;
            if (!first)
                out_.put(u',');
            first = false;
            const Member& x = m[order[i]];
            out_.put(scratch_.data() + (x.begin - from), x.end - x.begin);
        }
    }

    bool hex4(char16_t& unit)
    {
        if (end_ - p_ < 4)
            return false;
        char digits[4];
        // Characters beyond ASCII become x, which is no hex digit. A plain narrowing could turn
        // one into a valid digit: U+0130 would become 0.
        for (int i = 0; i < 4; ++i)
            digits[i] = p_[i] < 0x80 ? char(p_[i]) : 'x';
        unsigned v = 0;
        const auto r = std::from_chars(digits, digits + 4, v, 16);
        // The end pointer is checked too, since from_chars accepts a valid beginning: "12x4" would
        // otherwise be read as 0x12.
        if (r.ec != std::errc() || r.ptr != digits + 4)
            return false;
        unit = char16_t(v);
        p_ += 4;
        return true;
    }

    // Writes a decoded character below U+0080 as the tree's writer spells it.
    void putAscii(char16_t c)
    {
        static constexpr std::pair<char16_t, char16_t> named[] = {
            {u'"', u'"'}, {u'\\', u'\\'}, {u'\n', u'n'}, {u'\r', u'r'}, {u'\t', u't'}, {u'\b', u'b'}, {u'\f', u'f'}};
        // The slash is not in this table, so an escaped slash in the source comes out as a bare
        // one.
        for (const auto& [from, to] : named) {
            if (c == from) {
                out_.put(u'\\');
                out_.put(to);
                return;
            }
        }
        // Other control characters get the long form: 0x1f gives hex[1] and hex[15], so the escape
        // ends in 001f.
        if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            const char esc[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out_.put(QLatin1StringView(esc, 6));
        } else {
            out_.put(c);
        }
    }

    // A run of characters the writer leaves as they are: no quote,
    // backslash or control character, surrogates only in pairs (a lone one
    // the tree would have replaced).
    void plainRun()
    {
        for (;;) {
            while (p_ != end_ && *p_ >= 0x20 && *p_ != u'"' && *p_ != u'\\' && !QChar::isSurrogate(*p_))
                ++p_;
            // A lone surrogate stops the run here, and string() then fails because it finds
            // neither a quote nor a backslash.
            if (end_ - p_ >= 2 && QChar::isHighSurrogate(p_[0]) && QChar::isLowSurrogate(p_[1])) {
                p_ += 2;
                continue;
            }
            return;
        }
    }

    // A string from its opening quote; `key` is told where its unescaped
    // name lies.
    bool string(Member* key)
    {
        ++p_;
        out_.put(u'"');
        const char16_t* start = p_;
        // Set only when a name is being read, so ordinary string values never add to keys_.
        bool escaped = false;
        for (;;) {
            const char16_t* run = p_;
            plainRun();
            out_.put(run, p_ - run);
            if (escaped)
                keys_.append(reinterpret_cast<const QChar*>(run), p_ - run);
            if (p_ == end_ || *p_ != u'\\') {
                if (p_ == end_ || *p_ != u'"')
                    return false;
                break;
            }
            // An escape: a name is gathered unescaped from here on.
            if (key && !escaped) {
                escaped = true;
                key->keyAt = keys_.size();
                keys_.append(reinterpret_cast<const QChar*>(start), p_ - start);
            }
            if (end_ - p_ < 2)
                return false;
            const char16_t e = p_[1];
            p_ += 2;
            char16_t c;
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
                c = e;
                break;
            case u'b':
                c = u'\b';
                break;
            case u'f':
                c = u'\f';
                break;
            case u'n':
                c = u'\n';
                break;
            case u'r':
                c = u'\r';
                break;
            case u't':
                c = u'\t';
                break;
            case u'u': {
                if (!hex4(c) || QChar::isLowSurrogate(c))
                    return false;
                if (QChar::isHighSurrogate(c)) {
                    char16_t low;
                    if (end_ - p_ < 2 || p_[0] != u'\\' || p_[1] != u'u')
                        return false;
                    p_ += 2;
                    if (!hex4(low) || !QChar::isLowSurrogate(low))
                        return false;
                    const char16_t pair[] = {c, low};
                    out_.put(pair, 2);
                    if (escaped)
                        keys_.append(reinterpret_cast<const QChar*>(pair), 2);
                    // The pair is already written, so the single-character output below is
                    // skipped.
                    continue;
                }
                break;
            }
            default:
                return false;
            }
            if (c < 0x80)
                putAscii(c);
            else
                out_.put(c);
            if (escaped)
                keys_.append(QChar(c));
        }
        if (key) {
            if (escaped) {
                key->keySize = keys_.size() - key->keyAt;
            } else {
                // Without escapes the name is the source text between the quotes, and nothing is
                // copied.
                key->key = start;
                key->keySize = p_ - start;
            }
        }
        ++p_;
        out_.put(u'"');
        return true;
    }

    static bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }

    bool number()
    {
        const char16_t* start = p_;
        if (p_ != end_ && *p_ == u'-')
            ++p_;
        if (p_ == end_)
            return false;
        // A leading zero stands alone. In "01" the scan stops after the zero, and the caller then
        // refuses the 1 as neither comma nor closing bracket.
        if (*p_ == u'0')
            ++p_;
        else if (digit(*p_))
            while (p_ != end_ && digit(*p_))
                ++p_;
        else
            return false;
        bool integer = true;
        if (p_ != end_ && *p_ == u'.') {
            integer = false;
            ++p_;
            if (p_ == end_ || !digit(*p_))
                return false;
            while (p_ != end_ && digit(*p_))
                ++p_;
        }
        if (p_ != end_ && (*p_ == u'e' || *p_ == u'E')) {
            integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == u'+' || *p_ == u'-'))
                ++p_;
            if (p_ == end_ || !digit(*p_))
                return false;
            while (p_ != end_ && digit(*p_))
                ++p_;
        }
        const qsizetype size = p_ - start;
        // Integer literals come back as written: short ones are exact in a
        // double and print the same, long ones keep their digits.
        if (integer) {
            // Minus zero is the one integer whose spelling changes: it is written as 0.
            if (size == 2 && start[0] == u'-' && start[1] == u'0')
                out_.put(u'0');
            else
                out_.put(start, size);
            return true;
        }
        std::string token(size_t(size), '\0');
        // Narrowing loses nothing, because the scan above let through only digits, signs, the dot
        // and the exponent letter.
        for (qsizetype i = 0; i < size; ++i)
            token[size_t(i)] = char(start[i]);
        double x = 0;
        const auto parsed = std::from_chars(token.data(), token.data() + token.size(), x);
        // Out of range either way: infinity, which the tree refuses, or an
        // underflow, left to the tree's own rounding.
        if (parsed.ec != std::errc() || parsed.ptr != token.data() + token.size() || !std::isfinite(x))
            return false;
        // Numbers with a fraction or exponent are printed anew from the double, so their original
        // spelling is not kept.
        const QString text = JSONValue::format(x);
        out_.put(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
        return true;
    }

    // The cursor only moves forward. The text it points into must outlive this object, because
    // members keep pointers to their names there.
    const char16_t* p_;
    const char16_t* end_;
    UTF16Out out_;
    // This and order_ are fields so that one object's sorting can reuse the memory of an earlier
    // one.
    std::u16string scratch_;
    std::vector<quint32> order_;
    // Unescaped names, end to end, of the members whose names contain escapes.
    QString keys_;
    // Finished members of the objects still open, the innermost object's last.
    std::vector<Member> members_;
};

} // namespace

// The Qt pattern is built from the member, not from the parameter, which has been moved from by
// then. This relies on pattern_ being declared first.
ClockFormatter::ClockFormatter(QString pattern) : pattern_(std::move(pattern)), qtPattern_(toQtPattern(pattern_)) { }

QString ClockFormatter::format(const QDateTime& time) const
{
    return QLocale::c().toString(time.toLocalTime().time(), qtPattern_);
}

QString ClockFormatter::formatMs(qint64 msSince1970) const
{
    return format(QDateTime::fromMSecsSinceEpoch(msSince1970));
}

namespace Pretty {

QString json(const QString& text, bool* strict)
{
    // Cleared at the start so that each early return reports failure; only the two successful ends
    // set it.
    if (strict)
        *strict = false;
    // Trimming serves only the parsers. On failure the caller gets its text back with the outer
    // whitespace intact.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || (trimmed.front() != QLatin1Char('{') && trimmed.front() != QLatin1Char('[')))
        return text;
    if (auto fast = reindented(trimmed)) {
        if (strict)
            *strict = true;
        return std::move(*fast);
    }
    JSONParseOptions parse;
    parse.allowScalars = false;
    const auto parsed = JSONValue::parseUtf8(trimmed.toUtf8(), parse);
    if (!parsed)
        return text;
    JSONWriteOptions write;
    write.pretty = true;
    write.allowScalars = false;
    const auto result = parsed.value->write(write);
    // The writer can refuse as well as the parser, and the outcome is the same.
    if (!result.ok)
        return text;
    if (strict)
        *strict = true;
    return QString::fromUtf8(result.bytes);
}

std::optional<QString> reindented(const QString& trimmed)
{
    // The rewriter points into `trimmed`, which outlives it here; the result is an independent
    // string.
    Reindenter r(trimmed);
    if (!r.run())
        return std::nullopt;
    return r.take();
}

QString bytes(qint64 count)
{
    // Negative counts also end up here and are shown as plain bytes. Above that, 1536 gives 1.5
    // KB, and 12582912 is 12288 KB and so gives 12.0 MB.
    if (count <= 1023)
        return QString::number(count) + QStringLiteral(" B");
    const double k = double(count) / 1024.0;
    if (k < 1024)
        return QString::asprintf("%.1f KB", k);
    return QString::asprintf("%.1f MB", k / 1024.0);
}

const ClockFormatter& formatter(bool ms)
{
    static QHash<QString, std::shared_ptr<ClockFormatter>> formatters;
    const bool hour12 = Theme::settings().hour12();
    QString pattern = hour12 ? QStringLiteral("h:mm:ss") : QStringLiteral("HH:mm:ss");
    if (ms)
        pattern += QStringLiteral(".SSS");
    // The marker goes after the milliseconds, giving "h:mm:ss.SSS a".
    if (hour12)
        pattern += QStringLiteral(" a");
    auto& slot = formatters[pattern];
    if (!slot)
        slot = std::make_shared<ClockFormatter>(pattern);
    // The formatter lives outside the table and entries are not removed, so the reference stays
    // valid when the table grows or the clock setting changes.
    return *slot;
}

} // namespace Pretty

} // namespace mirelto
