/*
 * Holds usage events in one process-wide queue in memory, reading the setting again on each call,
 * so a switched setting applies from the next event.
 */
#include "updater/Telemetry.h"

#include "platform/Defaults.h"

#include <QDateTime>

namespace mirelto {

Telemetry& Telemetry::shared()
{
    static Telemetry* instance = new Telemetry;
    return *instance;
}

bool Telemetry::enabled() const
{
    return Defaults::standard().boolean(QStringLiteral("telemetry.enabled")).value_or(true);
}

void Telemetry::track(const QString& name, const JSONValue& props)
{
    if (!enabled())
        return;
    queue_.push_back({name, props.isObject() ? props : JSONValue::object(), QDateTime::currentMSecsSinceEpoch()});
    // The oldest events go first: the 501st pushes out the first.
    while (qsizetype(queue_.size()) > queueCap)
        queue_.pop_front();
}

} // namespace mirelto
