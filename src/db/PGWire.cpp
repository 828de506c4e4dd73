/*
 * Builds the messages a PostgreSQL client sends and takes apart the server bodies that hold
 * several fields. PGReader walks a body from front to back with a single position, so its calls
 * must follow the field order of the message. Typed messages go through message(), which puts the
 * length in front of the body; startup() writes its own length because that message has no type
 * byte. Cell bytes read by dataRow() become text in valueText().
 */
#include "db/PGWire.h"

#include "platform/HexBytes.h"
#include "localisation/FeatureStrings.h"
#include "platform/Crypto.h"
#include "utilities/UTF8.h"

#include <QtEndian>

namespace mirelto {

// Reader

qint16 PGReader::int16()
{
    // A short read jumps to the end rather than leaving a stray byte, so atEnd() turns true and a
    // parsing loop cannot stall on it.
    if (data.size() - position < 2) {
        position = data.size();
        return 0;
    }
    const qint16 v = qFromBigEndian<qint16>(data.data() + position);
    position += 2;
    return v;
}

qint32 PGReader::int32()
{
    if (data.size() - position < 4) {
        position = data.size();
        return 0;
    }
    const qint32 v = qFromBigEndian<qint32>(data.data() + position);
    position += 4;
    return v;
}

QByteArrayView PGReader::bytes(qsizetype n)
{
    // A zero or negative length moves nothing; a negative one would not be a valid size for
    // sliced().
    if (n <= 0)
        return {};
    const qsizetype take = std::min(n, data.size() - position);
    const QByteArrayView out = data.sliced(position, take);
    position += take;
    return out;
}

QString PGReader::cstring()
{
    const qsizetype zero = data.indexOf('\0', position);
    // Without a terminator the rest of the body is the text, and the cursor stops at the end
    // instead of one past it, which keeps later slices in range.
    const qsizetype end = zero < 0 ? data.size() : zero;
    const QString out = QString::fromUtf8(data.sliced(position, end - position));
    position = zero < 0 ? data.size() : zero + 1;
    return out;
}

namespace PGWire {

namespace {

void appendInt32(QByteArray& out, qint32 v)
{
    char word[4];
    qToBigEndian(v, word);
    out.append(word, 4);
}

void appendInt16(QByteArray& out, qint16 v)
{
    char word[2];
    qToBigEndian(v, word);
    out.append(word, 2);
}

} // namespace

QByteArray sslRequest()
{
    static const QByteArray bytes = QByteArray::fromHex("0000000804d2162f");
    return bytes;
}

QByteArray terminate()
{
    static const QByteArray bytes = message(QLatin1Char('X'), {});
    return bytes;
}

QByteArray cstring(const QString& text)
{
    QByteArray out = text.toUtf8();
    out.append('\0');
    return out;
}

QByteArray message(QChar type, QByteArrayView body)
{
    QByteArray out;
    out.reserve(body.size() + 5);
    out.append(type.unicode() < 128 ? char(type.unicode()) : '\0');
    // The length counts its own four bytes but not the type byte, so a body of 3 bytes is
    // announced as 7.
    appendInt32(out, qint32(body.size() + 4));
    out.append(body);
    return out;
}

QByteArray startup(const QString& user, const QString& database)
{
    QByteArray body;
    appendInt32(body, 196608);
    const std::pair<const char*, QString> parameters[] = {
        {"user", user},
        {"database", database},
        {"application_name", QStringLiteral("MirelTo")},
        {"client_encoding", QStringLiteral("UTF8")},
    };
    // An empty value is left out together with its name. The rest are pairs of zero-terminated
    // texts, and one more zero after the last pair closes the list.
    for (const auto& [name, value] : parameters) {
        if (value.isEmpty())
            continue;
        body.append(name).append('\0');
        body.append(cstring(value));
    }
    body.append('\0');
    QByteArray out;
    appendInt32(out, qint32(body.size() + 4));
    return out + body;
}

QString md5Password(const QString& user, const QString& password, QByteArrayView salt)
{
    // The second hash takes the hexadecimal text of the first, not its 16 raw bytes. The password
    // comes before the user, and the salt goes last.
    const QString inner = HexBytes::text(Crypto::md5(password.toUtf8() + user.toUtf8()));
    const QString outer = HexBytes::text(Crypto::md5(inner.toLatin1() + salt.toByteArray()));
    return QStringLiteral("md5") + outer;
}

QByteArray saslInitial(const QString& mechanism, const QString& payload)
{
    const QByteArray bytes = payload.toUtf8();
    QByteArray body = cstring(mechanism);
    // The size is that of the UTF-8 bytes, not of the characters. It delimits the payload, which
    // has no terminator, unlike the mechanism name.
    appendInt32(body, qint32(bytes.size()));
    body.append(bytes);
    return message(QLatin1Char('p'), body);
}

QMap<QChar, QString> errorFields(QByteArrayView body)
{
    QMap<QChar, QString> fields;
    PGReader reader(body);
    while (!reader.atEnd()) {
        // atEnd() was false, so one byte is there and front() is valid. The unsigned cast keeps
        // codes above 127 from turning negative.
        const auto code = static_cast<unsigned char>(reader.bytes(1).front());
        if (code == 0)
            break;
        fields.insert(QChar(char16_t(code)), reader.cstring());
    }
    return fields;
}

QString errorMessage(QByteArrayView body)
{
    // Severity "ERROR", message "syntax error", position 8 and code 42601 give "ERROR: syntax
    // error", then a second line "Position 8 [42601]": the code ends up on whichever line is last.
    const QMap<QChar, QString> fields = errorFields(body);
    auto field = [&fields](char code) { return fields.constFind(QLatin1Char(code)); };
    // An empty message would leave a failure without words.
    QString text = field('M') != fields.cend() && !field('M')->isEmpty() ? *field('M') : QStringLiteral("Error");
    if (field('S') != fields.cend())
        text = *field('S') + QStringLiteral(": ") + text;
    if (field('D') != fields.cend())
        text += QLatin1Char('\n') + *field('D');
    if (field('H') != fields.cend())
        text += QLatin1Char('\n') + *field('H');
    if (field('P') != fields.cend())
        text += QLatin1Char('\n')
            + BL::t(L10nText::of("Position {1}", *field('P')), L10nText::of("Позиция {1}", *field('P')));
    if (field('C') != fields.cend())
        text += QStringLiteral(" [") + *field('C') + QLatin1Char(']');
    return text;
}

std::vector<PGColumn> rowDescription(QByteArrayView body)
{
    PGReader reader(body);
    const qint16 count = reader.int16();
    std::vector<PGColumn> columns;
    if (count <= 0)
        return columns;
    columns.reserve(size_t(count));
    for (qint16 i = 0; i < count; ++i) {
        // The fields not kept must still be read: 18 fixed bytes follow each name, and skipping
        // one read would shift the names and types of the columns after it.
        PGColumn column;
        column.name = reader.cstring();
        reader.int32(); // table
        reader.int16(); // attribute number
        column.typeOID = reader.int32();
        reader.int16(); // size
        reader.int32(); // modifier
        reader.int16(); // format
        columns.push_back(std::move(column));
    }
    return columns;
}

QString valueText(QByteArrayView bytes)
{
    // Strict decoding sends bytes that are not UTF-8 to the hexadecimal form, so none are lost to
    // replacement characters.
    if (auto text = UTF8::strict(bytes))
        return *std::move(text);
    return QStringLiteral("\\x") + HexBytes::text(bytes);
}

DBResultSet::Row dataRow(QByteArrayView body)
{
    PGReader reader(body);
    const qint16 count = reader.int16();
    DBResultSet::Row row;
    if (count <= 0)
        return row;
    row.reserve(size_t(count));
    for (qint16 i = 0; i < count; ++i) {
        const qint32 length = reader.int32();
        // A negative length marks NULL and has no bytes after it, while a length of zero is a
        // present value.
        if (length < 0)
            row.emplace_back(std::nullopt);
        else
            row.emplace_back(valueText(reader.bytes(length)));
    }
    return row;
}

} // namespace PGWire

} // namespace mirelto
