#include "mcp/HTTPRequest.h"

#include <QByteArrayMatcher>
#include <QList>

namespace mirelto {

namespace {

bool blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimmedBlanks(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from).toString();
}

enum class Length { ok, negative, tooLarge };

// A decimal integer with an optional sign; anything else counts as 0.
Length contentLength(QStringView text, qsizetype* out)
{
    *out = 0;
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return Length::ok;
    qint64 value = 0;
    bool huge = false;
    for (qsizetype j = i; j < text.size(); ++j) {
        const char16_t c = text[j].unicode();
        if (c < u'0' || c > u'9')
            return Length::ok;
        if (!huge) {
            value = value * 10 + (c - u'0');
            huge = value > HTTPRequest::maxBytes;
        }
    }
    if (negative && (value != 0 || huge))
        return Length::negative;
    if (huge)
        return Length::tooLarge;
    *out = qsizetype(value);
    return Length::ok;
}

const QByteArrayMatcher& blankLine()
{
    static const QByteArrayMatcher matcher(QByteArray("\r\n\r\n"));
    return matcher;
}

} // namespace

std::optional<QString> HTTPRequest::header(QStringView name) const
{
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

std::optional<HTTPRequest> HTTPRequest::parse(QByteArrayView bytes)
{
    HTTPRequestReader reader;
    if (reader.append(bytes) != HTTPRequestReader::State::complete)
        return std::nullopt;
    return reader.request();
}

HTTPRequestReader::State HTTPRequestReader::append(QByteArrayView bytes)
{
    if (state_ != State::reading)
        return state_;
    if (stuck_) {
        stuckBytes_ += bytes.size();
        if (stuckBytes_ > HTTPRequest::maxBytes)
            state_ = State::refused;
        return state_;
    }
    buffer_.append(bytes.data(), bytes.size());
    if (!haveHead_) {
        // The blank line may straddle the last read.
        const qsizetype end = blankLine().indexIn(buffer_, std::max<qsizetype>(0, scanned_ - 3));
        if (end < 0) {
            scanned_ = buffer_.size();
            if (buffer_.size() > HTTPRequest::maxBytes)
                state_ = State::refused;
            return state_;
        }
        if (!takeHead(end))
            return state_;
    }
    if (buffer_.size() - bodyStart_ >= contentLength_) {
        request_.body = buffer_.mid(bodyStart_, contentLength_);
        buffer_.clear();
        buffer_.squeeze();
        state_ = State::complete;
    }
    return state_;
}

bool HTTPRequestReader::takeHead(qsizetype end)
{
    const QString head = QString::fromUtf8(buffer_.constData(), end);
    const QList<QStringView> lines = QStringView(head).split(u"\r\n");
    const QList<QStringView> words = lines.first().split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2) {
        stuck_ = true;
        stuckBytes_ = buffer_.size();
        buffer_.clear();
        buffer_.squeeze();
        if (stuckBytes_ > HTTPRequest::maxBytes)
            state_ = State::refused;
        return false;
    }
    request_.method = words[0].toString();
    const QList<QStringView> pieces = words[1].split(u'?', Qt::SkipEmptyParts);
    request_.path = pieces.isEmpty() ? QString() : pieces.first().toString();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(u':');
        if (colon < 0)
            continue;
        request_.headers.emplace_back(trimmedBlanks(lines[i].left(colon)), trimmedBlanks(lines[i].mid(colon + 1)));
    }
    if (const std::optional<QString> length = request_.header(u"content-length")) {
        switch (contentLength(*length, &contentLength_)) {
        case Length::ok:
            break;
        case Length::negative:
        case Length::tooLarge:
            state_ = State::refused;
            return false;
        }
    }
    haveHead_ = true;
    bodyStart_ = end + 4;
    return true;
}

qsizetype HTTPRequestReader::wanted() const
{
    if (state_ != State::reading)
        return 0;
    if (stuck_)
        return HTTPRequest::maxBytes + 1 - stuckBytes_;
    if (haveHead_)
        return contentLength_ - (buffer_.size() - bodyStart_);
    return HTTPRequest::maxBytes + 1 - buffer_.size();
}

} // namespace mirelto
