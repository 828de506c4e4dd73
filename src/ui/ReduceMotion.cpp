/*
 * Answers whether to reduce motion, from an override if one is set and otherwise from the desktop
 * portal's animation setting. The first call without an override creates the one watcher, which
 * reads the setting over the session bus and then keeps its flag current from change signals.
 * Later calls only read that flag.
 */
#include "ui/ReduceMotion.h"

#include "ui/PortalValue.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariant>

namespace mirelto::ReduceMotion {

namespace {

const QString& kService = PortalValue::service;
const QString& kPath = PortalValue::path;
const QString& kInterface = PortalValue::interface;
const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");
// A missing portal must not hold up building a view.
constexpr int kTimeoutMs = 300;

// Asks the portal once, then follows its change signal, so that building a
// view never waits on the bus again.
class Watcher : public QObject {
    Q_OBJECT
public:
    Watcher()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // Subscribing before the read means a change made while the read is under way is still
        // delivered.
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QDBusMessage)));
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        call << kNamespace << kKey;
        const QDBusMessage reply = bus.call(call, QDBus::Block, kTimeoutMs);
        // An error, a timeout or an unusable value leaves motion on.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            reduce = fromEnableAnimations(reply.arguments().constFirst()).value_or(false);
    }

    bool reduce = false;

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message)
    {
        const QVariantList args = message.arguments();
        // The signal also reports other settings, so namespace and key are checked first.
        if (args.size() < 3 || args[0].toString() != kNamespace || args[1].toString() != kKey)
            return;
        reduce = fromEnableAnimations(args[2]).value_or(false);
    }
};

std::optional<bool>& fixed()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

std::optional<bool> fromEnableAnimations(const QVariant& value)
{
    const QVariant v = PortalValue::unwrap(value);
    if (v.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    // Inverted: animations enabled means no reduction.
    return !v.toBool();
}

bool on()
{
    if (fixed())
        return *fixed();
    // Created only here, so an override set beforehand keeps the bus untouched.
    static Watcher* watcher = new Watcher;
    return watcher->reduce;
}

void setOverride(std::optional<bool> reduce)
{
    fixed() = reduce;
}

} // namespace mirelto::ReduceMotion

#include "ReduceMotion.moc"
