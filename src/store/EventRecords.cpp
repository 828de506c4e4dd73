#include "store/EventRecords.h"

namespace mirelto {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString Device::makeKey(const QString& app, const QString& platform, const QString& device, const QString& tab)
{
    QString key = app + u'|' + platform + u'|' + device;
    if (!tab.isEmpty())
        key += u'|' + tab;
    return key;
}

LogEntry LogEntry::make(const QUuid& device, const QDateTime& date, const QString& level, const QString& message,
                        const QString& source)
{
    return LogEntry { QUuid::createUuid(), device, date, level, message, source };
}

QString NetEntry::makeId(const QUuid& device, const QString& requestId)
{
    return uuidText(device) + u':' + requestId;
}

ErrorEntry ErrorEntry::make(const QUuid& device, const QDateTime& date, const QString& kind, const QString& name,
                            const QString& message, const QString& stack)
{
    return ErrorEntry { QUuid::createUuid(), device, date, kind, name, message, stack };
}

StateAction StateAction::make(const QUuid& device, const QString& store, const QDateTime& date, const QString& type,
                              const JSONValue& action, double ms, std::vector<StateChange> changes, bool truncated)
{
    return StateAction { QUuid::createUuid(), device, store, date, type, action, ms, std::move(changes), truncated };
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
    return PluginEvent { QUuid::createUuid(), device, date, row };
}

WsFrame WsFrame::make(const QString& socket, const QUuid& device, const QDateTime& date, bool outgoing,
                      const QString& data, bool binary, std::optional<double> size)
{
    const double bytes = size ? *size : double(data.toUtf8().size());
    return WsFrame { QUuid::createUuid(), socket, device, date, outgoing, data, binary, bytes };
}

NavEvent NavEvent::make(const QUuid& device, const QDateTime& date, const QString& from, const QString& to)
{
    return NavEvent { QUuid::createUuid(), device, date, from, to };
}

AnalyticsEvent AnalyticsEvent::make(const QUuid& device, const QDateTime& date, const QString& provider,
                                    const QString& kind, const QString& name, const JSONValue& params)
{
    return AnalyticsEvent { QUuid::createUuid(), device, date, provider, kind, name, params };
}

QString BreakHit::id() const
{
    return uuidText(device) + u':' + requestId + u':' + phase;
}

} // namespace mirelto
