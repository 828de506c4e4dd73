#include "app/LaunchSequence.h"

#include "account/Account.h"
#include "account/DeviceIdentity.h"
#include "guide/GuideCenter.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/BundledImages.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <atomic>

namespace mirelto {

namespace {

// The identity asks for its connection certificate once per process.
void startIdentity()
{
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    DeviceIdentity& identity = DeviceIdentity::shared();
    bool missing = false;
    {
        std::lock_guard guard(identity.lock);
        missing = identity.stored.isEmpty();
    }
    if (missing)
        identity.fetch();
}

} // namespace

LaunchSequence::LaunchSequence(AppStore& store, AppearanceSettings& appearance, Account& account,
                               GuideCenter& guide, std::function<void()> activate)
    : store_(store), appearance_(appearance), account_(account), guide_(guide), activate_(std::move(activate))
{
}

bool LaunchSequence::applyIcon(const QString& iconName)
{
    const auto image = BundledImages::image(QStringLiteral("Icons"), iconName);
    if (!image || image->isNull())
        return false;
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(*image)));
    return true;
}

void LaunchSequence::step(const char* name, const std::function<void()>& work)
{
    trace_.append(QString::fromLatin1(name));
    work();
}

void LaunchSequence::run()
{
    step("icon", [&] { applyIcon(appearance_.appIcon()); });
    step("identity", [] { startIdentity(); });
    step("account", [&] { account_.start(); });
    step("guide", [&] { guide_.start(); });
    step("activate", [&] {
        if (activate_)
            activate_();
    });
    step("store", [&] { store_.start(); });
}

} // namespace mirelto
