/*
 * Runs a fixed list of start-up steps one after another on the calling thread, writing down each
 * step's name as it goes. The objects passed in are held by reference and must outlive the
 * sequence. Nothing here remembers an earlier run, so a second run() calls every step again and
 * adds its names to the same trace.
 */
#include "app/LaunchSequence.h"

#include "account/Account.h"
#include "service/DeviceIdentity.h"
#include "guide/GuideCenter.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/BundledImages.h"
#include "service/Telemetry.h"
#include "updater/Updater.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>


namespace mirelto {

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
    // The name is recorded before the work, so the trace also shows a step that was entered but
    // did not finish.
    trace_.append(QString::fromLatin1(name));
    work();
}

void LaunchSequence::run()
{
    step("icon", [&] { applyIcon(appearance_.appIcon()); });
    step("updater", [] { Updater::shared().start(); });
    step("identity", [] { DeviceIdentity::shared().start(); });
    step("telemetry", [] { Telemetry::shared().start(); });
    step("account", [&] { account_.start(); });
    step("guide", [&] { guide_.start(); });
    step("activate", [&] {
        // An empty callback is allowed; the step still appears in the trace.
        if (activate_)
            activate_();
    });
    step("store", [&] { store_.start(); });
}

} // namespace mirelto
