/*
 * Sends a push payload either to the app over its own link or through the systemPush_ hook to a
 * simulator or emulator. Both ways check the payload and report a refusal in the user's language.
 * sendPush answers at once by its return value, while sendSystemPush answers through its
 * completion, which must be callable because it is invoked unchecked.
 */
#include "store/AppStore.h"

#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"

#include <QCoreApplication>
#include <QPointer>

namespace mirelto {

std::optional<QString> AppStore::sendPush(const QString& payload)
{
    // Any JSON value passes here, and the app receives the original text rather than the parsed
    // tree; a system push below demands an object.
    if (!JSONValue::parse(payload))
        return L10n::tr("Not valid JSON", "Это не JSON");
    if (!send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("push")}, {QStringLiteral("payload"), payload}})))
        return L10n::tr("The app is not connected", "Приложение не подключено");
    return std::nullopt;
}

void AppStore::sendSystemPush(const QString& payload, std::function<void(const SystemPushOutcome&)> completion)
{
    const std::optional<JSONValue> parsed = JSONValue::parse(payload);
    // Refusals call the completion before this function returns, while an outcome from the hook
    // arrives later through the event loop. Callers have to cope with both.
    if (!parsed || !parsed->isObject()) {
        completion({false, L10n::tr("Not valid JSON", "Это не JSON"), {}});
        return;
    }
    const std::optional<Device> device = focusDevice();
    if (!device) {
        completion({false, L10n::tr("The app is not connected", "Приложение не подключено"), {}});
        return;
    }
    const QString platform = device->platform.toLower();
    if ((platform != u"ios" && platform != u"android") || !systemPush_) {
        completion({false,
                    PL::t("A system push works for the iOS Simulator and Android emulators.",
                          "Системный пуш работает для симулятора iOS и эмуляторов Android."),
                    {}});
        return;
    }
    // Back on this thread: the log line first, then the caller.
    QPointer<AppStore> self(this);
    auto finish = [self, id = device->id, completion = std::move(completion)](SystemPushOutcome outcome) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, completion, outcome] {
                // With the store gone, the outcome is dropped and the completion is not called
                // either.
                if (!self)
                    return;
                QString message = QStringLiteral("▸ ") + PL::t("system push", "системный пуш");
                if (!outcome.target.isEmpty())
                    message += QStringLiteral(" → ") + outcome.target;
                message += QStringLiteral(": ") + outcome.text;
                self->appendLog(LogEntry::make(id, QDateTime::currentDateTimeUtc(),
                                               outcome.ok ? QStringLiteral("info") : QStringLiteral("warn"), message,
                                               QString()));
                completion(outcome);
            },
            Qt::QueuedConnection);
    };
    systemPush_(*device, *parsed, std::move(finish));
}

} // namespace mirelto
