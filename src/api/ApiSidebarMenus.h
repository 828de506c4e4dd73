#pragma once

#include "api/ApiSharing.h"

#include <QString>

#include <functional>
#include <vector>

namespace mirelto {

class ApiClient;

// One entry of a context menu, apart from any widget: a titled action with
// its symbol, a submenu, or a separator. Views turn the lists into menus;
// tests read them as they are.
struct ApiMenuItem {
    QString title;
    QString icon;
    bool destructive = false;
    bool enabled = true;
    bool separator = false;
    std::vector<ApiMenuItem> submenu;
    std::function<void()> action;

    static ApiMenuItem divider()
    {
        ApiMenuItem item;
        item.separator = true;
        return item;
    }
};

// The context menus of the sidebar's rows. Every action finds its request
// or collection by id when it runs: one that has gone, or a draft that has
// since been saved (or the reverse), is left alone.
namespace ApiSidebarMenus {

// "Share securely…" hands the item to `share`.
std::vector<ApiMenuItem> request(ApiClient& client, ApiShareAction share, const QString& requestId, bool draft,
                                 std::function<void()> rename);
std::vector<ApiMenuItem> collection(ApiClient& client, ApiShareAction share, const QString& collectionId,
                                    std::function<void()> rename);
std::vector<ApiMenuItem> history(ApiClient& client, const QString& entryId);

// What a history row's click and "Open" do: a fresh copy of the sent
// request becomes the draft.
void reopen(ApiClient& client, const QString& entryId);
// "Copy as cURL": the request with its variables filled in.
void copyCurl(ApiClient& client, const QString& requestId);

} // namespace ApiSidebarMenus

} // namespace mirelto
