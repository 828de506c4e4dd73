#include "service/AppInfo.h"

#include "platform/Crypto.h"
#include "platform/Defaults.h"

#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>

#include <mutex>

#ifndef MIRELTO_VERSION
#define MIRELTO_VERSION ""
#endif

namespace mirelto::AppInfo {

namespace {

// Keys the machine id the way machine-id(5) asks applications to: an
// application-specific hash, so the raw id never leaves the machine.
constexpr QByteArrayView machineKey = "MirelTo device identity: machine id v1";

// The id from one file: 32 hexadecimal digits and a line feed.
QByteArray readMachineId(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray id = file.read(64).trimmed().toLower();
    if (id.size() != 32)
        return {};
    for (char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    }
    // An all-zero id is what an unset image holds; it identifies nothing.
    if (id == QByteArray(32, '0'))
        return {};
    return id;
}

// The first 16 bytes of the keyed hash as a UUID of the custom kind (version 8).
QString uuidText(QByteArray bytes)
{
    bytes.truncate(16);
    bytes[6] = char((bytes[6] & 0x0F) | 0x80);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QString machineID(const QStringList& machineIdFiles, Defaults& defaults)
{
    for (const QString& path : machineIdFiles) {
        const QByteArray id = readMachineId(path);
        if (!id.isEmpty())
            return uuidText(Crypto::hmacSha256(machineKey, id));
    }
    const QString key = QStringLiteral("device.machineId");
    if (const auto stored = defaults.string(key))
        return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setString(key, made);
    return made;
}

QString machineID()
{
    static std::once_flag once;
    static QString id;
    std::call_once(once, [] {
        id = machineID({QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")},
                       Defaults::standard());
    });
    return id;
}

QString appVersion()
{
    const QString version = QStringLiteral(MIRELTO_VERSION);
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

QString osVersion()
{
    return QSysInfo::prettyProductName();
}

} // namespace mirelto::AppInfo
