#include "realtime/SSEParser.h"

#include <cstring>
#include <utility>
#include <limits>

namespace mirelto {

namespace {

// An optional sign and one or more ASCII digits that fit in 64 bits.
std::optional<qint64> signedDecimal(QByteArrayView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return std::nullopt;
    // Gathered as a negative number, whose range is the larger one.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == lowest)
        return std::nullopt;
    return -value;
}

// Whether a field's name is `field`: the length first, as most names differ in it.
template <std::size_t N>
bool named(QByteArrayView name, const char (&field)[N])
{
    return name.size() == qsizetype(N - 1) && std::memcmp(name.data(), field, N - 1) == 0;
}

// UTF-8 with U+FFFD for invalid sequences.
QString decode(QByteArrayView bytes) { return QString::fromUtf8(bytes); }

} // namespace

std::vector<SSEEvent> SSEParser::feed(QByteArrayView chunk)
{
    std::vector<SSEEvent> out;
    fed_ = 0;
    buffer_.append(chunk.data(), chunk.size());
    const char* d = buffer_.constData();
    const qsizetype n = buffer_.size();
    for (;;) {
        // memchr runs far faster than a loop over the bytes.
        const char* lf = static_cast<const char*>(std::memchr(d + scan_, '\n', size_t(n - scan_)));
        const char* until = lf ? lf : d + n;
        const char* cr = static_cast<const char*>(std::memchr(d + scan_, '\r', size_t(until - (d + scan_))));
        const qsizetype i = cr ? cr - d : until - d;
        if (i == n) {
            scan_ = n;
            break;
        }
        // A CR at the very end may be the first half of a CR LF.
        if (d[i] == '\r' && i + 1 == n) {
            scan_ = i;
            break;
        }
        const qsizetype from = start_;
        start_ = i + (d[i] == '\r' && d[i + 1] == '\n' ? 2 : 1);
        scan_ = start_;
        if (skippingLine_) {
            // The end of a line too long to keep.
            skippingLine_ = false;
            continue;
        }
        // A whole line past the bound counts as one that never ended, so
        // where the chunks split the stream does not matter.
        if (i - from > limit_) {
            overflow();
            continue;
        }
        if (std::optional<SSEEvent> event = process(QByteArrayView(d + from, i - from))) {
            out.push_back(std::move(*event));
            ++fed_;
        }
    }
    // The unfinished line, without a final CR that may be half of a CR LF.
    if (!skippingLine_ && scan_ - start_ > limit_) {
        overflow();
        skippingLine_ = true;
    }
    if (skippingLine_) {
        // Nothing of the line is kept but a final CR, whose LF may follow.
        start_ = n > start_ && d[n - 1] == '\r' ? n - 1 : n;
        scan_ = start_;
    }
    if (start_ > 0 && (start_ == n || start_ >= (qsizetype(1) << 16) || start_ * 2 >= n)) {
        buffer_.remove(0, start_);
        scan_ -= start_;
        start_ = 0;
    }
    // A line that grows long gets room up to the bound at once: growing by
    // steps would copy it again at each step and touch fresh memory for it.
    // Once it is gone the room is given back. A quarter of a small bound
    // lets the stream checks reach this path too.
    const qsizetype longLine = std::max<qsizetype>(1, std::min<qsizetype>(qsizetype(64) << 10, limit_ / 4));
    const qsizetype room = limit_ + longLine;
    if (!skippingLine_ && buffer_.size() >= longLine && buffer_.capacity() < room)
        buffer_.reserve(room);
    else if (buffer_.size() < longLine && buffer_.capacity() >= room && buffer_.capacity() > 4 * longLine)
        buffer_ = QByteArray(buffer_.constData(), buffer_.size());
    return out;
}

int SSEParser::takeDropped()
{
    const int n = dropped_;
    dropped_ = 0;
    dropsAt_.clear();
    return n;
}

std::vector<qsizetype> SSEParser::takeDropPositions()
{
    dropped_ = 0;
    return std::exchange(dropsAt_, {});
}

void SSEParser::reset()
{
    currentEvent_.clear();
    currentRetry_.reset();
    dataLines_.clear();
    dataBytes_ = 0;
    hasData_ = false;
}

void SSEParser::overflow()
{
    if (!skipping_) {
        ++dropped_;
        dropsAt_.push_back(fed_);
    }
    reset();
    skipping_ = true;
}

// Fields are told apart by their bytes: ":" and " " never occur inside a
// multi-byte character, so this matches splitting the decoded line, and a
// byte-order mark simply makes the first name unknown.
std::optional<SSEEvent> SSEParser::process(QByteArrayView line)
{
    if (line.isEmpty()) {
        if (skipping_) {
            skipping_ = false;
            reset();
            return std::nullopt;
        }
        if (!hasData_) {
            reset();
            return std::nullopt;
        }
        SSEEvent event;
        event.event = currentEvent_.isEmpty() ? QStringLiteral("message") : currentEvent_;
        // One line needs no join, and so no copy.
        event.data = dataLines_.size() == 1 ? dataLines_.front() : dataLines_.join(u'\n');
        event.id = lastEventID_;
        event.retry = currentRetry_;
        reset();
        return event;
    }
    if (skipping_ || line.front() == ':')
        return std::nullopt;
    const auto* colon = static_cast<const char*>(std::memchr(line.data(), ':', size_t(line.size())));
    const QByteArrayView name = colon ? line.first(colon - line.data()) : line;
    QByteArrayView value = colon ? line.sliced(colon - line.data() + 1) : QByteArrayView();
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (named(name, "data")) {
        dataBytes_ += value.size() + 1;
        if (dataBytes_ > limit_) {
            overflow();
            return std::nullopt;
        }
        dataLines_.append(decode(value));
        hasData_ = true;
    } else if (named(name, "event")) {
        // Streams name the same few types again and again.
        if (value != QByteArrayView(eventBytes_) || eventBytes_.isNull()) {
            eventBytes_ = value.toByteArray();
            eventName_ = decode(value);
        }
        currentEvent_ = eventName_;
    } else if (named(name, "id")) {
        if (!value.contains('\0'))
            lastEventID_ = decode(value);
    } else if (named(name, "retry")) {
        currentRetry_ = signedDecimal(value);
    }
    return std::nullopt;
}

} // namespace mirelto
