// The JSON writer of JSONValue and the one-line texts built on it.

#include "json/JSONValue.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <string>
#include <cmath>

namespace mirelto {

namespace {

// Serializes a JSONValue tree to UTF-8 JSON in one recursive pass and derives the display texts
// from the result. JSONValue::write() makes a Writer for a single run(); value() walks the tree
// and hands leaves to number() and string(), and everything is appended to one shared buffer. Two
// flags end the walk early: ok_ when a number has no JSON form, truncated_ when the byte budget is
// spent. A lone surrogate only clears valid_, and writing goes on. cellText() first writes under a
// budget and repeats the write without one only when the prefix is too short for the cell.
class Writer {
public:
    explicit Writer(const JSONWriteOptions& o) : o_(o) { }

    JSONWriteResult run(const JSONValue& root)
    {
        JSONWriteResult r;
        // Only the root is tested, so scalars inside an array or object are written whatever
        // allowScalars says.
        if (!o_.allowScalars && !root.isArray() && !root.isObject())
            return r;
        value(root, 0);
        r.ok = ok_;
        r.validUtf8 = valid_;
        r.truncated = truncated_;
        // A failed write hands back no partial bytes. A truncated one does hand back its prefix,
        // with a quote or bracket still open, so callers must look at `truncated` before treating
        // the bytes as JSON.
        if (ok_)
            r.bytes = QByteArray(out_.data(), qsizetype(out_.size()));
        return r;
    }

private:
    // The container loops and value() test this, so once a flag is set the whole recursion unwinds
    // without closing the brackets it opened.
    bool stopped() const { return !ok_ || truncated_; }

    void checkBudget()
    {
        // The limit must be exceeded, not just met, and 0 means no limit: with 16384, a buffer of
        // exactly 16384 bytes still goes on.
        if (o_.stopAfterBytes > 0 && qsizetype(out_.size()) > o_.stopAfterBytes)
            truncated_ = true;
    }

    void newline(int depth)
    {
        out_.push_back('\n');
        out_.append(size_t(depth) * 2, ' ');
    }

    void value(const JSONValue& v, int depth)
    {
        if (stopped())
            return;
        switch (v.type()) {
        case JSONValue::Type::Null:
            out_.append("null");
            break;
        case JSONValue::Type::Bool:
            out_.append(v.toBool() ? "true" : "false");
            break;
        case JSONValue::Type::Number:
            number(v);
            break;
        case JSONValue::Type::String:
            string(v.stringView());
            break;
        case JSONValue::Type::Array: {
            const JSONArray& items = v.toArray();
            out_.push_back('[');
            bool first = true;
            for (const JSONValue& item : items) {
                if (stopped())
                    return;
                if (!first)
                    out_.push_back(',');
                first = false;
                if (o_.pretty)
                    newline(depth + 1);
                value(item, depth + 1);
                // The budget is tested after the element and stopped() before the next comma, so a
                // tree of many small values is cut as "[1,2" and not as "[1,2,".
                checkBudget();
            }
            // A budget spent inside the last element leaves it open.
            if (stopped())
                return;
            // An empty array stays "[]" in pretty output too, because no element has opened a
            // line.
            if (o_.pretty && !items.empty())
                newline(depth);
            out_.push_back(']');
            break;
        }
        case JSONValue::Type::Object: {
            const JSONObject& members = v.toObject();
            out_.push_back('{');
            bool first = true;
            for (const auto& [key, member] : members) {
                if (stopped())
                    return;
                if (!first)
                    out_.push_back(',');
                first = false;
                if (o_.pretty)
                    newline(depth + 1);
                string(key);
                // spacedColon matters only in pretty output; the compact form has a bare colon.
                if (o_.pretty)
                    out_.append(o_.spacedColon ? " : " : ": ");
                else
                    out_.push_back(':');
                value(member, depth + 1);
                checkBudget();
            }
            if (stopped())
                return;
            if (o_.pretty && !members.isEmpty())
                newline(depth);
            out_.push_back('}');
            break;
        }
        }
    }

    void number(const JSONValue& v)
    {
        // Stored digits are copied as they stand. Going through double would change a long number
        // such as 12345678901234567890.
        if (auto digits = v.numberDigits()) {
            out_.append(digits->constData(), size_t(digits->size()));
            return;
        }
        const double x = v.toDouble();
        // NaN and the infinities have no JSON form. Without nonFiniteAsNull, one of them fails the
        // whole write and not just this number.
        if (!std::isfinite(x)) {
            if (o_.nonFiniteAsNull)
                out_.append("null");
            else
                ok_ = false;
            return;
        }
        char buf[64];
        char* end;
        // Whole numbers below 1e15 are printed as integers, since the shortest double form of
        // 100000 would be "1e+05". The bound also keeps the cast within qint64. Other values, such
        // as 0.1, get the shortest text that reads back as the same double.
        if (std::round(x) == x && std::fabs(x) < 1e15)
            end = std::to_chars(buf, buf + sizeof buf, qint64(x)).ptr;
        else
            end = std::to_chars(buf, buf + sizeof buf, x).ptr;
        out_.append(buf, size_t(end - buf));
    }

    static bool plain(char16_t c, bool escapeSlash)
    {
        // What passes is ASCII, so string() may narrow it to one byte. A slash passes unless it is
        // to be escaped, which is why the '/' case in string() is reached only with escapeSlash
        // set.
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && !(escapeSlash && c == '/');
    }

    void string(QStringView s)
    {
        static const char hex[] = "0123456789abcdef";
        out_.push_back('"');
        const qsizetype n = s.size();
        const char16_t* p = s.utf16();
        const bool bounded = o_.stopAfterBytes > 0;
        for (qsizetype i = 0; i < n; ++i) {
            // A long string stops where the budget ends, not after it.
            if (bounded && qsizetype(out_.size()) > o_.stopAfterBytes) {
                truncated_ = true;
                return;
            }
            char32_t c = p[i];
            if (plain(char16_t(c), o_.escapeSlash)) {
                // Runs of characters that need no escaping go out at once.
                const qsizetype end = bounded ? std::min(n, i + 1 + o_.stopAfterBytes) : n;
                // The run covers at most stopAfterBytes + 1 characters before the budget is tested
                // again. With 16384, a run that starts at exactly 16384 bytes can take the buffer
                // to 32769, but no further.
                qsizetype j = i + 1;
                while (j < end && plain(p[j], o_.escapeSlash))
                    ++j;
                const size_t at = out_.size();
                out_.resize(at + size_t(j - i));
                for (qsizetype k = i; k < j; ++k)
                    out_[at + size_t(k - i)] = char(p[k]);
                // The loop's ++i then lands on j, the first character not copied.
                i = j - 1;
                continue;
            }
            if (c < 0x80) {
                switch (c) {
                case '"':
                    out_.append("\\\"");
                    break;
                case '\\':
                    out_.append("\\\\");
                    break;
                case '/':
                    out_.append("\\/");
                    break;
                case '\n':
                    out_.append("\\n");
                    break;
                case '\r':
                    out_.append("\\r");
                    break;
                case '\t':
                    out_.append("\\t");
                    break;
                case '\b':
                    out_.append("\\b");
                    break;
                case '\f':
                    out_.append("\\f");
                    break;
                default: {
                    const char esc[] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 15] };
                    out_.append(esc, 6);
                }
                }
                continue;
            }
            // The i + 1 < n test keeps a high surrogate at the end of the text from reading past
            // it; it then counts as a lone one.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), p[i + 1]);
                ++i;
            } else if (QChar::isSurrogate(c)) {
                // An unpaired surrogate has no UTF-8 form, so U+FFFD takes its place. The write
                // still succeeds, and the caller decides through validUtf8 whether that is
                // acceptable.
                valid_ = false;
                c = 0xFFFD;
            }
            char utf8[4];
            int len;
            // Two bytes cover up to U+07FF: U+00E9 gives C3 A9. Three cover the rest below
            // U+10000: U+20AC gives E2 82 AC.
            if (c < 0x800) {
                utf8[0] = char(0xC0 | (c >> 6));
                utf8[1] = char(0x80 | (c & 0x3F));
                len = 2;
            } else if (c < 0x10000) {
                utf8[0] = char(0xE0 | (c >> 12));
                utf8[1] = char(0x80 | ((c >> 6) & 0x3F));
                utf8[2] = char(0x80 | (c & 0x3F));
                len = 3;
            } else {
                // Only a joined surrogate pair gets here: D83D DE00 is U+1F600 and gives F0 9F 98
                // 80.
                utf8[0] = char(0xF0 | (c >> 18));
                utf8[1] = char(0x80 | ((c >> 12) & 0x3F));
                utf8[2] = char(0x80 | ((c >> 6) & 0x3F));
                utf8[3] = char(0x80 | (c & 0x3F));
                len = 4;
            }
            out_.append(utf8, size_t(len));
        }
        out_.push_back('"');
    }

    // Held by reference, so the options must outlive the Writer; write() uses it up within one
    // expression.
    const JSONWriteOptions& o_;
    std::string out_;
    bool ok_ = true;
    bool valid_ = true;
    bool truncated_ = false;
};

// Position after the first `count` user-perceived characters, or -1 when the
// text has no more than `count` of them. `complete` says the text is whole;
// otherwise its last character may still grow, so one more is needed.
qsizetype graphemeCut(const QString& text, qsizetype count, bool complete)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++seen;
        if (seen == count)
            cut = finder.position();
        // With count 3, a whole "abcd" returns 3 at its fourth boundary. As a prefix it returns
        // -1, because a fifth boundary is needed to know that the fourth character is finished.
        if (seen > count + (complete ? 0 : 1))
            return cut;
    }
    return -1;
}

// The text of a one-line cell: at most `count` characters, then "…".
// Large trees are written only as far as the cell can show.
QString cellText(const JSONValue& v, qsizetype count, bool requireValidUtf8, const QString& fallback)
{
    JSONWriteOptions o;
    o.escapeSlash = true;
    o.stopAfterBytes = 16 * 1024;
    JSONWriteResult r = v.write(o);
    // For a truncated write, validUtf8 speaks only for the part that was written.
    if (!r.ok || (requireValidUtf8 && !r.validUtf8))
        return fallback;
    QString text = QString::fromUtf8(r.bytes);
    if (r.truncated) {
        // string() stops between characters, so the prefix never ends inside a UTF-8 sequence. It
        // may still end inside a grapheme, hence `complete` is false.
        const qsizetype cut = graphemeCut(text, count, false);
        if (cut >= 0)
            return text.left(cut) + u'\u2026';
        // The prefix held too few graphemes, for example because of long runs of combining marks,
        // so the tree is written again with no limit.
        o.stopAfterBytes = 0;
        r = v.write(o);
        if (!r.ok || (requireValidUtf8 && !r.validUtf8))
            return fallback;
        text = QString::fromUtf8(r.bytes);
    }
    const qsizetype cut = graphemeCut(text, count, true);
    if (cut >= 0)
        return text.left(cut) + u'\u2026';
    return text;
}

} // namespace

JSONWriteResult JSONValue::write(const JSONWriteOptions& options) const
{
    return Writer(options).run(*this);
}

QByteArray JSONValue::toCompactJson(bool escapeSlash) const
{
    JSONWriteOptions o;
    o.escapeSlash = escapeSlash;
    // With null in place of NaN and infinity, one such number cannot empty the whole result.
    o.nonFiniteAsNull = true;
    return write(o).bytes;
}

QByteArray JSONValue::toPrettyJson(bool escapeSlash) const
{
    JSONWriteOptions o;
    o.pretty = true;
    o.escapeSlash = escapeSlash;
    o.nonFiniteAsNull = true;
    return write(o).bytes;
}

QString JSONValue::compact() const
{
    if (!isArray() && !isObject())
        return preview();
    // preview() is evaluated before the call, so its cost is paid even when the fallback is not
    // used.
    return cellText(*this, 200, false, preview());
}

QString JSONValue::compactText() const
{
    if (!isArray() && !isObject())
        return preview();
    // Unlike compact(), this falls back to preview() when a lone surrogate was met, and it allows
    // 300 characters instead of 200.
    return cellText(*this, 300, true, preview());
}

QString JSONValue::minified() const
{
    JSONWriteOptions o;
    const JSONWriteResult r = write(o);
    // Only `ok` is tested, so text with lone surrogates is returned with U+FFFD in their place.
    if (!r.ok)
        return preview();
    return QString::fromUtf8(r.bytes);
}

} // namespace mirelto
