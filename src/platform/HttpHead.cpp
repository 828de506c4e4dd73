/*
 * Collects the lines of an HTTP response head one at a time and turns them into a status and a
 * list of fields. Each status line starts the collection afresh, so after redirects or 1xx
 * responses what remains belongs to the last head. Bytes are kept raw until text() decodes them.
 */
#include "platform/HttpHead.h"

namespace mirelto {

namespace {

// Malformed UTF-8 decodes to U+FFFD; unless the bytes spell that character themselves, they are
// read as Latin-1 instead.
QString headerText(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter) && !bytes.contains("\xEF\xBF\xBD"))
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace

HttpHead::Line HttpHead::take(QByteArrayView line)
{
    if (line.startsWith("HTTP/")) {
        fields_.clear();
        index_.clear();
        bytes_ = line.size();
        ended_ = false;
        // For "HTTP/1.1 200 OK" the space is at 8 and the three characters from 9 give 200; a
        // shorter line gives 0.
        const qsizetype space = line.indexOf(' ');
        status_ = space < 0 || line.size() < space + 4 ? 0 : line.sliced(space + 1, 3).toByteArray().toInt();
        return Line::status;
    }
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
    // A folded line continues the field touched last, joined by one space.
    if ((line.front() == ' ' || line.front() == '\t') && !fields_.empty()) {
        QByteArray& value = fields_[last_].second;
        value += ' ';
        value += line.trimmed();
        return Line::field;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return Line::field;
    const QByteArray name = line.first(colon).trimmed().toByteArray();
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

HttpHeaders HttpHead::text() const
{
    HttpHeaders out;
    out.reserve(fields_.size());
    for (const auto& [n, v] : fields_)
        out.emplace_back(headerText(n), headerText(v));
    return out;
}

} // namespace mirelto
