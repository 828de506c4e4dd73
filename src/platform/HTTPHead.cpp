/*
 * Parses response header lines into an ordered field list and an index from lower-case names to
 * positions in it. A status line clears both, later lines add or extend fields, and an empty line
 * closes the head. text() converts the collected bytes to strings at the end.
 */
#include "platform/HTTPHead.h"

#include <QStringDecoder>

namespace mirelto {

namespace {

QString headerText(const QByteArray& bytes)
{
    // A byte order mark is a character of the field like any other.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

HTTPHead::Line HTTPHead::take(QByteArrayView line)
{
    if (line.startsWith("HTTP/")) {
        fields_.clear();
        index_.clear();
        bytes_ = line.size();
        ended_ = false;
        const qsizetype space = line.indexOf(' ');
        // "HTTP/1.1 404 Not Found" has its first space at 8, so the three bytes from 9 give 404;
        // toInt() gives 0 for anything but a number.
        status_ = space < 0 || line.size() < space + 4 ? 0 : line.sliced(space + 1, 3).toByteArray().toInt();
        return Line::status;
    }
    // Counted before the `ended_` check, so trailers use up the same limit as the head.
    bytes_ += line.size();
    if (bytes_ > limit_) {
        tooLarge_ = true;
        return Line::tooLarge;
    }
    if (ended_)
        return Line::trailer;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        ended_ = true;
        return Line::end;
    }
    // The continuation goes to `last_`, which is an earlier field when the line before repeated
    // its name.
    if ((line.front() == ' ' || line.front() == '\t') && !fields_.empty()) {
        QByteArray& value = fields_[last_].second;
        value += ' ';
        value += line.trimmed();
        return Line::field;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = colon < 0 ? QByteArray() : line.first(colon).trimmed().toByteArray();
    // Without a name before a colon (blanks are none) a line is no field.
    if (name.isEmpty())
        return Line::field;
    const QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
    const QByteArray key = name.toLower();
    if (const auto it = index_.constFind(key); it != index_.cend()) {
        last_ = *it;
        fields_[*it].second += ", " + value;
    } else {
        last_ = fields_.size();
        index_.insert(key, fields_.size());
        fields_.emplace_back(name, value);
    }
    return Line::field;
}

HTTPHeaders HTTPHead::text() const
{
    HTTPHeaders out;
    out.reserve(fields_.size());
    for (const auto& [n, v] : fields_)
        out.emplace_back(headerText(n), headerText(v));
    return out;
}

} // namespace mirelto
