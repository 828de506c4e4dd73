/*
 * Builds the store with its link server, gives it the parts that live as its children, and hands
 * it callbacks for the work it does not do itself. The callbacks keep plain pointers to the store
 * or its children, so they must not be called once the store is gone. Nothing in them runs during
 * composition.
 */
#include "app/Composition.h"

#include "service/DeviceIdentity.h"
#include "api/ApiClient.h"
#include "e2e/TestCenter.h"
#include "link/DebugServer.h"
#include "mcp/McpService.h"
#include "panels/SystemPush.h"
#include "performance/NativeSampler.h"

#include <QThreadPool>

namespace mirelto {

std::unique_ptr<AppStore> composeStore(quint16 port)
{
    auto owned = std::make_unique<AppStore>(std::make_unique<DebugServer>(), port);
    // Stays valid after the return, since moving the unique_ptr does not move the store.
    AppStore& store = *owned;
    auto* tests = new TestCenter(&store);
    auto* api = new ApiClient(&store);
    auto* sampler = new NativeSampler(&store);
    store.setViewParts(tests, api, sampler);
    store.setRecorder(tests);
    store.setDeviceSampler(sampler);

    store.setSystemPushSender([sampler](const Device& device, const JSONValue& payload,
                                        std::function<void(SystemPushOutcome)> finish) {
        if (device.platform.toLower() == u"ios") {
            // The captures are copies because the job outlives this call; `finish` is then called
            // on a pool thread, not on the caller's.
            QThreadPool::globalInstance()->start([device, payload, finish] {
                finish(SystemPush::sendIOS(device, payload, SystemPush::currentTools()));
            });
            return;
        }
        // Android pushes and samples take turns on the sampler's thread.
        sampler->androidTarget(device, [payload, finish](std::optional<QString> adb, std::optional<QString> serial,
                                                         std::optional<QString> package) {
            finish(SystemPush::sendAndroid(adb, serial, package, payload, SystemPush::currentTools().limitMs));
        });
    });
    store.setIdentityFetch([] { DeviceIdentity::shared().fetch(); });
    store.setStartHook([self = &store, tests] {
        McpService::shared().attach(self);
        tests->setStore(self);
    });
    return owned;
}

} // namespace mirelto
