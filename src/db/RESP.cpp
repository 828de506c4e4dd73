/*
 * Decodes Redis replies, encodes commands and splits typed lines into arguments.
 * RESPReader::read() works without recursion: it takes one header line at a time, keeps unfinished
 * arrays on a stack and remembers its offsets when bytes run out. Those offsets count from the
 * front of the buffer, so earlier bytes must stay in place until the reply is finished. parse() is
 * a single use of that reader, and both forms of encode() end in encodeInto().
 */
#include "db/RESP.h"

#include "platform/HexBytes.h"
#include "platform/Graphemes.h"
#include "utilities/UTF8.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace mirelto {

namespace {

// An optional sign and one or more ASCII digits within 64 bits.
std::optional<qint64> decimal(QByteArrayView line)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    if (i == line.size())
        return std::nullopt;
    // The negative range reaches one further than the positive one, so a minus sign raises the
    // limit by 1.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 value = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const quint64 digit = quint64(c - '0');
        // Tests before multiplying, so the sum cannot overflow. After 922337203685477580 a digit 8
        // is refused for a positive number, as (limit - 8) / 10 ends in 579, but accepted for a
        // negative one, where it ends in 580.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // Negating while still unsigned lets the lowest 64-bit value through without signed overflow.
    return negative ? qint64(0 - value) : qint64(value);
}

const QString& okText()
{
    static const QString ok = QStringLiteral("OK");
    return ok;
}

// Digits of a length, for sizing a command before it is written.
qsizetype digits(qsizetype n)
{
    // Zero still takes one digit; 120 is divided twice and gives 3. The result must match what
    // putHeader() writes, since encodeInto() sizes its buffer by it.
    qsizetype d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

// A type byte, a number and CRLF, written at `p`; gives the end.
char* putHeader(char* p, char type, qsizetype n)
{
    *p++ = type;
    // The bound of 20 exceeds the 19 digits a size can have; the actual room comes from the sizing
    // in encodeInto(). No terminator is written.
    p = std::to_chars(p, p + 20, n).ptr;
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

} // namespace

RESPValue RESPValue::simple(QString line)
{
    RESPValue v;
    v.kind = Kind::simple;
    v.line = std::move(line);
    return v;
}

RESPValue RESPValue::error(QString line)
{
    RESPValue v;
    v.kind = Kind::error;
    v.line = std::move(line);
    return v;
}

RESPValue RESPValue::number(qint64 value)
{
    RESPValue v;
    v.kind = Kind::integer;
    v.integer = value;
    return v;
}

RESPValue RESPValue::bulk(std::optional<QByteArray> bytes)
{
    RESPValue v;
    v.kind = Kind::bulk;
    v.bytes = std::move(bytes);
    return v;
}

RESPValue RESPValue::array(std::optional<std::vector<RESPValue>> elements)
{
    RESPValue v;
    v.kind = Kind::array;
    v.elements = std::move(elements);
    return v;
}

std::optional<QString> RESPValue::text() const
{
    switch (kind) {
    case Kind::simple:
    case Kind::error:
        return line;
    case Kind::integer:
        return QString::number(integer);
    case Kind::bulk:
        if (!bytes)
            return std::nullopt;
        if (auto decoded = UTF8::strict(*bytes))
            return *std::move(decoded);
        // Bytes that are not UTF-8 are shown in hexadecimal instead of being altered by a lossy
        // decoding.
        return QStringLiteral("\\x") + HexBytes::text(*bytes);
    case Kind::array:
        break;
    }
    return std::nullopt;
}

QString RESPValue::display() const
{
    switch (kind) {
    case Kind::simple:
        return line;
    case Kind::error:
        return QStringLiteral("(error) ") + line;
    case Kind::integer:
        return QStringLiteral("(integer) ") + QString::number(integer);
    case Kind::bulk:
        if (!bytes)
            return QStringLiteral("(nil)");
        return QLatin1Char('"') + *text() + QLatin1Char('"');
    case Kind::array:
        break;
    }
    if (!elements)
        return QStringLiteral("(nil)");
    if (elements->empty())
        return QStringLiteral("(empty array)");
    QString out;
    for (size_t k = 0; k < elements->size(); ++k) {
        if (k)
            out += QLatin1Char('\n');
        out += QString::number(k + 1) + QStringLiteral(") ");
        // Lines after the first of a nested reply are indented by the width of "1) ", so an array
        // holding the array 5, 6 shows "1) 1) (integer) 5" and below it "   2) (integer) 6".
        out += (*elements)[k].display().replace(QLatin1Char('\n'), QStringLiteral("\n   "));
    }
    return out;
}

void RESPReader::reset()
{
    stack_.clear();
    // No valid start equals -1, so the next read() sets its offsets anew even when given the same
    // start.
    start_ = -1;
    at_ = 0;
    scanned_ = 0;
}

RESPReader::Result RESPReader::read(QByteArrayView buffer, qsizetype start)
{
    // Another start means another reply, so whatever was half read is discarded.
    if (start_ != start) {
        reset();
        start_ = start;
        at_ = scanned_ = start;
    }
    auto fail = [&] {
        reset();
        return Result {Outcome::malformed, {}, 0};
    };
    for (;;) {
        if (at_ >= buffer.size())
            return {};
        // The CRLF after the type byte; the search goes on where it stopped.
        const qsizetype from = std::max(scanned_, at_ + 1);
        qsizetype e = -1;
        qsizetype j = from;
        while (j + 1 < buffer.size()) {
            // The last byte is left out of the search, so looking at the byte after a found CR
            // stays inside the buffer. A CR without LF belongs to the line and the search goes on
            // behind it.
            const void* cr = std::memchr(buffer.data() + j, '\r', size_t(buffer.size() - 1 - j));
            if (!cr)
                break;
            j = static_cast<const char*>(cr) - buffer.data();
            if (buffer[j + 1] == '\n') {
                e = j;
                break;
            }
            ++j;
        }
        if (e < 0) {
            if (buffer.size() - at_ > maxLine + 1)
                return fail();
            // The last byte is looked at again next time, as it may be a CR whose LF has yet to
            // arrive.
            scanned_ = std::max(from, buffer.size() - 1);
            return {};
        }
        // A line that arrived whole has not met the limit above, so it is measured here.
        if (e - at_ - 1 > maxLine)
            return fail();
        const char type = buffer[at_];
        const QByteArrayView line = buffer.sliced(at_ + 1, e - at_ - 1);
        // For "$3", CRLF, "foo", CRLF the header's CR is at 2, so n is 4 and next becomes 4 + 3 +
        // 2 = 9. For kinds without a payload next stays at n.
        const qsizetype n = e + 2;
        RESPValue value;
        qsizetype next = n;
        switch (type) {
        case '+':
            // Pipelined writes answer OK thousands of times: the shared
            // text saves an allocation for each.
            value = RESPValue::simple(line == "OK" ? okText() : QString::fromUtf8(line));
            break;
        case ':':
            // An unreadable integer becomes 0 and reading goes on, whereas a bad length or count
            // fails: those decide where the next element begins.
            value = RESPValue::number(decimal(line).value_or(0));
            break;
        case '$': {
            const auto length = decimal(line);
            // The upper limit also keeps the additions to the length below from overflowing.
            if (!length || *length > maxBulk)
                return fail();
            if (*length < 0) {
                value = RESPValue::bulk(std::nullopt);
                break;
            }
            if (buffer.size() - n < *length + 2) {
                // The header stays unread, so its CRLF is found again.
                scanned_ = at_ + 1;
                return {};
            }
            value = RESPValue::bulk(buffer.sliced(n, *length).toByteArray());
            next = n + *length + 2;
            break;
        }
        case '*': {
            const auto count = decimal(line);
            if (!count)
                return fail();
            if (*count < 0) {
                value = RESPValue::array(std::nullopt);
                break;
            }
            // An empty array is complete at once. A frame for it would wait for an element that
            // never comes.
            if (*count == 0) {
                value = RESPValue::array(std::vector<RESPValue> {});
                break;
            }
            if (qsizetype(stack_.size()) >= maxDepth)
                return fail();
            Frame frame;
            frame.remaining = *count;
            // Each element takes three bytes at least: reserve no more than
            // what has arrived could hold.
            frame.items.reserve(size_t(std::min<qint64>(*count, (buffer.size() - n) / 3 + 1)));
            stack_.push_back(std::move(frame));
            // The array header counts as consumed now, so a later call resumes at the element it
            // had reached. No value is complete yet, hence the continue past the loop below.
            at_ = scanned_ = n;
            continue;
        }
        default:
            // A type RESP2 does not have (RESP3's among them) reads as an
            // error holding the rest of its line.
            value = RESPValue::error(QString::fromUtf8(line));
            break;
        }
        at_ = scanned_ = next;
        // The value completes the arrays it finishes.
        for (;;) {
            if (stack_.empty()) {
                // The end is copied first because reset() sets at_ back to 0.
                const qsizetype end = at_;
                reset();
                return {Outcome::value, std::move(value), end};
            }
            Frame& top = stack_.back();
            top.items.push_back(std::move(value));
            // For "*2", ":1" and ":2", each with CRLF, the first number leaves 1 remaining and
            // goes back for more. The second leaves 0, so the array becomes the value, its frame
            // is popped and the next pass returns it with end 12.
            if (--top.remaining > 0)
                break;
            value = RESPValue::array(std::move(top.items));
            stack_.pop_back();
        }
    }
}

namespace RESP {

std::optional<Parsed> parse(QByteArrayView buffer, qsizetype at)
{
    // A negative position could equal the reader's unset start of -1 and pass for a read in
    // progress.
    if (at < 0)
        return std::nullopt;
    RESPReader reader;
    auto r = reader.read(buffer, at);
    if (r.outcome != RESPReader::Outcome::value)
        return std::nullopt;
    return Parsed {std::move(r.value), r.next};
}

void encodeInto(QByteArray& out, const QList<QByteArray>& arguments)
{
    // Sized first and written in one pass: a pipeline encodes many
    // thousands of commands, and appending piece by piece costs more than
    // the server takes to answer them.
    qsizetype size = 3 + digits(arguments.size());
    // An argument adds its type byte and two CRLFs, hence 5, plus its length digits and bytes. GET
    // k comes to 4 + 9 + 7 = 20.
    for (const QByteArray& a : arguments)
        size += 5 + digits(a.size()) + a.size();
    const qsizetype at = out.size();
    // Growing to at least double keeps a long pipeline from reallocating the buffer for each
    // command.
    if (out.capacity() < at + size)
        out.reserve(std::max(at + size, out.capacity() * 2));
    // The size is now final: the writes below go through a bare pointer and must fill exactly this
    // room.
    out.resize(at + size);
    char* p = putHeader(out.data() + at, '*', arguments.size());
    for (const QByteArray& a : arguments) {
        p = putHeader(p, '$', a.size());
        if (!a.isEmpty())
            std::memcpy(p, a.constData(), size_t(a.size()));
        p += a.size();
        *p++ = '\r';
        *p++ = '\n';
    }
}

QByteArray encode(const QList<QByteArray>& arguments)
{
    QByteArray out;
    encodeInto(out, arguments);
    return out;
}

QByteArray encode(const QStringList& arguments)
{
    QList<QByteArray> bytes;
    bytes.reserve(arguments.size());
    for (const QString& a : arguments)
        bytes << a.toUtf8();
    return encode(bytes);
}

QStringList split(const QString& line)
{
    QStringList out;
    QString current;
    // Tells an empty argument from none: a pair of quotes sets it without adding text, so SET k ""
    // gives three arguments.
    bool started = false;
    QChar quote;
    bool escaped = false;

    auto take = [&](QStringView c) {
        // A character of several code units becomes a null QChar here, which matches no quote or
        // separator, and is added whole.
        const QChar one = c.size() == 1 ? c[0] : QChar();
        if (!quote.isNull()) {
            if (escaped) {
                escaped = false;
                if (one == u'n')
                    current += QLatin1Char('\n');
                else if (one == u't')
                    current += QLatin1Char('\t');
                else if (one == u'r')
                    current += QLatin1Char('\r');
                else
                    current += c;
            } else if (one == u'\\' && quote == u'"') {
                // Inside double quotes the backslash waits for the next character: n, t and r
                // become control characters, others stand for themselves. In single quotes it is
                // plain text.
                escaped = true;
            } else if (one == quote) {
                // A closing quote does not end the argument, so "a"b gives ab.
                quote = QChar();
            } else {
                current += c;
            }
            return;
        }
        if (one == u'"' || one == u'\'') {
            quote = one;
            started = true;
        } else if (one == u' ' || one == u'\t') {
            if (started) {
                out << current;
                current.clear();
                started = false;
            }
        } else {
            current += c;
            started = true;
        }
    };

    // Plain ASCII has one user-perceived character per code unit.
    bool ascii = true;
    // A CR also leaves the fast path, because CR and LF together form one user-perceived
    // character.
    for (QChar c : line)
        if (c.unicode() >= 0x7F || c == u'\r') {
            ascii = false;
            break;
        }
    if (ascii) {
        for (qsizetype i = 0; i < line.size(); ++i)
            take(QStringView(line).sliced(i, 1));
    } else {
        qsizetype start = 0;
        for (qsizetype end : Graphemes::ends(line)) {
            take(QStringView(line).sliced(start, end - start));
            start = end;
        }
    }
    // The last argument has no separator behind it; one with an unclosed quote is kept as far as
    // it goes.
    if (started)
        out << current;
    return out;
}

} // namespace RESP

} // namespace mirelto
