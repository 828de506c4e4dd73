// The JSON writer of JSONValue and the one-line texts built on it.

#include "store/JSONValue.h"

#include <QTextBoundaryFinder>

#include <charconv>
#include <cmath>

namespace mirelto {

namespace {

// Builds the JSON text in out_ by walking the tree depth first. One instance serves one run: out_
// and the three flags are never reset, and run moves the buffer away. Failure and truncation
// differ: a failed write gives up its bytes, a truncated one keeps them as a prefix that may lack
// closing brackets.
class Writer {
public:
    explicit Writer(const JSONWriteOptions& o) : o_(o) { }

    JSONWriteResult run(const JSONValue& root)
    {
        JSONWriteResult r;
        if (!o_.allowScalars && !root.isArray() && !root.isObject())
            return r;
        value(root, 0);
        r.ok = ok_;
        r.validUtf8 = valid_;
        r.truncated = truncated_;
        if (ok_)
            r.bytes = std::move(out_);
        return r;
    }

private:
    bool stopped() const { return !ok_ || truncated_; }

    void checkBudget()
    {
        // Zero means no limit. The test runs only after a whole element or member, so one long
        // string can overshoot the limit, but the output never ends inside a string, an escape or
        // a UTF-8 sequence.
        if (o_.stopAfterBytes > 0 && out_.size() > o_.stopAfterBytes)
            truncated_ = true;
    }

    void newline(int depth)
    {
        out_.append('\n');
        out_.append(QByteArray(depth * 2, ' '));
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
            string(v.toString());
            break;
        case JSONValue::Type::Array: {
            const JSONArray& items = v.toArray();
            out_.append('[');
            bool first = true;
            for (const JSONValue& item : items) {
                // Leaving here skips the closing bracket. If the last item crosses the limit, the
                // loop ends by itself and the bracket is still written, so truncated can be set on
                // a complete text.
                if (stopped())
                    return;
                if (!first)
                    out_.append(',');
                first = false;
                if (o_.pretty)
                    newline(depth + 1);
                value(item, depth + 1);
                checkBudget();
            }
            // An empty array stays "[]" on one line even in pretty mode.
            if (o_.pretty && !items.empty())
                newline(depth);
            out_.append(']');
            break;
        }
        case JSONValue::Type::Object: {
            const JSONObject& members = v.toObject();
            out_.append('{');
            bool first = true;
            for (const auto& [key, member] : members) {
                if (stopped())
                    return;
                if (!first)
                    out_.append(',');
                first = false;
                if (o_.pretty)
                    newline(depth + 1);
                string(key);
                // spacedColon matters only in pretty mode: "a" : 1 with it, "a": 1 without it.
                // Compact text has "a":1 in both cases.
                if (o_.pretty)
                    out_.append(o_.spacedColon ? " : " : ": ");
                else
                    out_.append(':');
                value(member, depth + 1);
                checkBudget();
            }
            if (o_.pretty && !members.isEmpty())
                newline(depth);
            out_.append('}');
            break;
        }
        }
    }

    void number(const JSONValue& v)
    {
        // Digits supplied by the value are copied as they are, so a 20-digit integer keeps digits
        // that a double would lose.
        if (auto digits = v.numberDigits()) {
            out_.append(*digits);
            return;
        }
        const double x = v.toDouble();
        // JSON has no NaN or infinity. Without nonFiniteAsNull a single such number fails the
        // whole write, and stopped() then ends the walk.
        if (!std::isfinite(x)) {
            if (o_.nonFiniteAsNull)
                out_.append("null");
            else
                ok_ = false;
            return;
        }
        char buf[64];
        char* end;
        // Whole numbers below 1e15 fit exactly in qint64 and print without an exponent: 100000.0
        // gives 100000, where the double overload would choose the shorter 1e+05. Other values get
        // the shortest text that reads back as the same double.
        if (std::round(x) == x && std::fabs(x) < 1e15)
            end = std::to_chars(buf, buf + sizeof buf, qint64(x)).ptr;
        else
            end = std::to_chars(buf, buf + sizeof buf, x).ptr;
        out_.append(buf, end - buf);
    }

    // Converts UTF-16 to quoted UTF-8. ASCII is finished inside the switch, so the code after it
    // sees only units from 0x80 up.
    void string(QStringView s)
    {
        static const char hex[] = "0123456789abcdef";
        out_.append('"');
        const qsizetype n = s.size();
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = s[i].unicode();
            if (c < 0x80) {
                switch (c) {
                case '"':
                    out_.append("\\\"");
                    break;
                case '\\':
                    out_.append("\\\\");
                    break;
                case '/':
                    out_.append(o_.escapeSlash ? "\\/" : "/");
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
                default:
                    if (c < 0x20) {
                        const char esc[] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 15] };
                        out_.append(esc, 6);
                    } else {
                        out_.append(char(c));
                    }
                }
                continue;
            }
            // A valid pair is one code point, so the low half is skipped too: D83D DE00 becomes
            // U+1F600, written as F0 9F 98 80. The bound on i keeps a high half at the very end
            // from reading past the view.
            if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(char16_t(c), s[i + 1].unicode());
                ++i;
            } else if (QChar::isSurrogate(c)) {
                // An unpaired half has no UTF-8 form. It is written as U+FFFD and the write goes
                // on, so valid_ describes the source text, not the bytes produced.
                valid_ = false;
                c = 0xFFFD;
            }
            char utf8[4];
            int len;
            // The code point's size picks the length: U+00E9 takes two bytes, C3 A9, and U+2026
            // takes three, E2 80 A6.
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
                utf8[0] = char(0xF0 | (c >> 18));
                utf8[1] = char(0x80 | ((c >> 12) & 0x3F));
                utf8[2] = char(0x80 | ((c >> 6) & 0x3F));
                utf8[3] = char(0x80 | (c & 0x3F));
                len = 4;
            }
            out_.append(utf8, len);
        }
        out_.append('"');
    }

    // Held by reference, so the options must outlive the writer.
    const JSONWriteOptions& o_;
    QByteArray out_;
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
        // With count 2, a complete "abc" is cut at 2 and "ab" gives -1. An incomplete text needs a
        // fourth character, because a combining mark could still join the third.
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
    if (!r.ok || (requireValidUtf8 && !r.validUtf8))
        return fallback;
    QString text = QString::fromUtf8(r.bytes);
    if (r.truncated) {
        // The prefix suffices only if it holds two characters more than count, 202 for a limit of
        // 200. Anything beyond the prefix, including a lone surrogate, then has no effect on the
        // cell.
        const qsizetype cut = graphemeCut(text, count, false);
        if (cut >= 0)
            return text.left(cut) + u'\u2026';
        // Characters built from many code points can fill the 16 KiB before enough of them are
        // there, so the tree is written again without a limit.
        o.stopAfterBytes = 0;
        r = v.write(o);
        // Checked again because the second pass reaches values the first one did not.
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
    // Scalars never reach the cell writer, so its root check on allowScalars cannot refuse them.
    if (!isArray() && !isObject())
        return preview();
    return cellText(*this, 200, false, preview());
}

QString JSONValue::compactText() const
{
    if (!isArray() && !isObject())
        return preview();
    // Unlike compact(), a lone surrogate found while writing makes this fall back to the preview
    // instead of showing U+FFFD.
    return cellText(*this, 300, true, preview());
}

QString JSONValue::minified() const
{
    JSONWriteOptions o;
    const JSONWriteResult r = write(o);
    // Only a failed write gives the preview; lone surrogates are tolerated, as validUtf8 is not
    // consulted.
    if (!r.ok)
        return preview();
    return QString::fromUtf8(r.bytes);
}

} // namespace mirelto
