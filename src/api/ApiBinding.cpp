/*
 * Ties an editor to one request by id through three callbacks that share a guarded pointer to the
 * client, so once the client is destroyed reads give a blank request and writes and subscriptions
 * do nothing.
 */
#include "api/ApiBinding.h"

#include "api/ApiClient.h"

namespace mirelto {

ApiBinding<ApiRequest> requestBinding(ApiClient& client, const QString& id)
{
    ApiBinding<ApiRequest> b;
    QPointer<ApiClient> store(&client);
    b.read = [store, id] {
        std::optional<ApiRequest> r = store ? store->request(id) : std::nullopt;
        if (r)
            return *r;
        ApiRequest fresh = ApiRequest::make();
        // The blank request keeps the bound id, so an edit of it still passes the id test in
        // write.
        fresh.id = id;
        return fresh;
    };
    b.write = [store, id](const ApiRequest& r) {
        if (store && r.id == id)
            store->update(r);
    };
    b.observe = [store](QObject* context, std::function<void()> slot) {
        if (!store)
            return;
        QObject::connect(store, &ApiClient::collectionsChanged, context, slot);
        QObject::connect(store, &ApiClient::draftChanged, context, slot);
    };
    return b;
}

} // namespace mirelto
