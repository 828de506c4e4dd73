#pragma once

#include "db/DBModels.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QMap>
#include <QString>

#include <vector>

namespace mirelto {

// A read cursor over one backend message body. Reading never fails: past
// the end it gives 0, an empty text or what is left, and stays at the end.
// The body must outlive the reader.
struct PGReader {
    QByteArrayView data;
    qsizetype position = 0;

    explicit PGReader(QByteArrayView body) : data(body) { }

    qint16 int16();
    qint32 int32();
    QByteArrayView bytes(qsizetype n);
    // Up to the next zero byte, which is passed; invalid UTF-8 becomes U+FFFD.
    QString cstring();
    QByteArrayView rest() const { return data.sliced(position); }
    bool atEnd() const { return position >= data.size(); }
};

struct PGColumn {
    QString name;
    qint32 typeOID = 0;
    friend bool operator==(const PGColumn&, const PGColumn&) = default;
};

// Frontend messages and the parsers of the backend bodies that hold more
// than one field (protocol 3.0, big-endian).
namespace PGWire {

QByteArray sslRequest();
QByteArray terminate();

QByteArray cstring(const QString& text);
// Type byte (0 outside ASCII), length, body.
QByteArray message(QChar type, QByteArrayView body);
QByteArray startup(const QString& user, const QString& database);
QString md5Password(const QString& user, const QString& password, QByteArrayView salt);
QByteArray saslInitial(const QString& mechanism, const QString& payload);

QMap<QChar, QString> errorFields(QByteArrayView body);
QString errorMessage(QByteArrayView body);
std::vector<PGColumn> rowDescription(QByteArrayView body);
// Text-format values; NULL is absent. Valid UTF-8 is kept as text, other
// bytes become "\x" and hexadecimal.
DBResultSet::Row dataRow(QByteArrayView body);
// One value as dataRow gives it.
QString valueText(QByteArrayView bytes);

} // namespace PGWire

} // namespace mirelto
