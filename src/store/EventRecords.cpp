/*
 * Builds the captured records and the texts that identify them. The make functions draw a fresh
 * random id on each call, so two records made from equal values still compare unequal. Requests
 * and breakpoint hits instead get ids derived from the device and the app's request id, so the
 * same input yields the same id again. The random ids come from a generator kept per thread, so
 * threads need no lock to make records.
 */
#include "store/EventRecords.h"

#include <QRandomGenerator>

#include <cstring>

namespace mirelto {

namespace {

// Rows are numbered by random UUIDs, one per captured record. They need to
// be unique, not unguessable, and the system generator costs a trip to the
// CPU's entropy source per id, so each thread draws them from its own fast
// generator (xoshiro256**), seeded once from the system's.
QUuid recordId()
{
    thread_local quint64 state[4] = {0, 0, 0, 0};
    thread_local bool seeded = false;
    // Runs once per thread. An all-zero state would stay zero through every step and give each
    // record the same id, so such a seed is drawn again.
    if (!seeded) {
        do {
            QRandomGenerator::system()->fillRange(state, 4);
        } while ((state[0] | state[1] | state[2] | state[3]) == 0);
        seeded = true;
    }
    auto rotl = [](quint64 x, int k) { return (x << k) | (x >> (64 - k)); };
    auto next = [&] {
        const quint64 result = rotl(state[1] * 5, 7) * 9;
        // Must be taken before state[1] changes below. The order of the following steps is part of
        // the generator; swapping them yields another sequence without its known period.
        const quint64 t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = rotl(state[3], 45);
        return result;
    };
    // Two draws fill the 16 bytes. The byte order of the machine does not matter, as the bits are
    // random either way.
    const quint64 hi = next();
    const quint64 lo = next();
    uchar bytes[16];
    std::memcpy(bytes, &hi, 8);
    std::memcpy(bytes + 8, &lo, 8);
    // Version 4, RFC 4122 variant, as QUuid::createUuid makes them.
    bytes[6] = uchar((bytes[6] & 0x0F) | 0x40);
    // The low six bits stay random and the top two become 10, so 0xFF turns into 0xBF.
    bytes[8] = uchar((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

} // namespace

QString uuidText(const QUuid& id)
{
    // QUuid writes lower case; ids built from this text match only if they all use the same case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool CacheFile::pathStaysInside(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    // Whole segments are compared: "a/../b" is refused, while "a..b/c" passes because its dots are
    // part of a name.
    for (const QStringView segment : QStringView(path).split(u'/')) {
        if (segment == u"..")
            return false;
    }
    return true;
}

QString Device::makeKey(const QString& app, const QString& platform, const QString& device, const QString& tab)
{
    QString key = app + u'|' + platform + u'|' + device;
    // Without a tab the key has three parts and no trailing bar, as in "Shop|ios|Phone".
    if (!tab.isEmpty())
        key += u'|' + tab;
    return key;
}

LogEntry LogEntry::make(const QUuid& device, const QDateTime& date, const QString& level, const QString& message,
                        const QString& source)
{
    // The values are matched to the fields by position, here and in the other make functions, so
    // reordering a struct's fields means changing its initializer too.
    return LogEntry { recordId(), device, date, level, message, source };
}

QString NetEntry::makeId(const QUuid& device, const QString& requestId)
{
    return uuidText(device) + u':' + requestId;
}

ErrorEntry ErrorEntry::make(const QUuid& device, const QDateTime& date, const QString& kind, const QString& name,
                            const QString& message, const QString& stack)
{
    return ErrorEntry { recordId(), device, date, kind, name, message, stack };
}

StateAction StateAction::make(const QUuid& device, const QString& store, const QDateTime& date, const QString& type,
                              const JSONValue& action, double ms, std::vector<StateChange> changes, bool truncated)
{
    return StateAction { recordId(), device, store, date, type, action, ms, std::move(changes), truncated };
}

QString StateAction::typeOf(const JSONValue& action)
{
    const JSONValue* type = action.find(u"type");
    if (type && type->isString())
        return type->toString();
    return QStringLiteral("?");
}

PluginEvent PluginEvent::make(const QUuid& device, const QDateTime& date, const JSONValue& row)
{
    return PluginEvent { recordId(), device, date, row };
}

WsFrame WsFrame::make(const QString& socket, const QUuid& device, const QDateTime& date, bool outgoing,
                      const QString& data, bool binary, std::optional<double> size)
{
    // A reported size wins, even when it is 0. Otherwise the encoded length counts, not the number
    // of characters: "é" is 2 bytes.
    const double bytes = size ? *size : double(data.toUtf8().size());
    return WsFrame { recordId(), socket, device, date, outgoing, data, binary, bytes };
}

NavEvent NavEvent::make(const QUuid& device, const QDateTime& date, const QString& from, const QString& to)
{
    return NavEvent { recordId(), device, date, from, to };
}

AnalyticsEvent AnalyticsEvent::make(const QUuid& device, const QDateTime& date, const QString& provider,
                                    const QString& kind, const QString& name, const JSONValue& params)
{
    return AnalyticsEvent { recordId(), device, date, provider, kind, name, params };
}

QString BreakHit::id() const
{
    // The phase keeps apart the two hits one request can cause, one held as request and one as
    // response.
    return uuidText(device) + u':' + requestId + u':' + phase;
}

} // namespace mirelto
