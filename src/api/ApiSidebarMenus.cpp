/*
 * Builds the context menus for the sidebar's request, collection and history rows. Labels,
 * submenus and enabled flags are fixed from the client's state when a menu is built, while each
 * action looks its target up again by id when it runs and does nothing if the target is gone.
 * Actions therefore hold ids and the client's address, not pointers to rows. The client must
 * outlive the menus made here.
 */
#include "api/ApiSidebarMenus.h"

#include "api/ApiClient.h"
#include "api/ApiCurl.h"
#include "api/ApiSidebarLogic.h"
#include "localisation/L10n.h"
#include "ui/PanelClipboard.h"

namespace mirelto::ApiSidebarMenus {

namespace {

// Only the title, icon and action are set; callers add a submenu, the destructive flag or a
// disabled state afterwards.
ApiMenuItem item(QString title, const char* icon, std::function<void()> action)
{
    ApiMenuItem i;
    i.title = std::move(title);
    i.icon = QString::fromLatin1(icon);
    i.action = std::move(action);
    return i;
}

// A collection's name on one line of a menu; an empty one reads "Untitled"
// as on its header.
QString menuName(const QString& name)
{
    return ApiSidebarLogic::rowText(ApiSidebarLogic::collectionTitle(name));
}

// Points into the client's own list, so the result must be used before anything changes that list
// and must not be kept in an action.
const ApiCollection* findCollection(const ApiClient& client, const QString& id)
{
    for (const ApiCollection& c : client.collections()) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

const ApiHistoryEntry* findEntry(const ApiClient& client, const QString& id)
{
    for (const ApiHistoryEntry& e : client.history()) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

} // namespace

// The history entry is only read: what opens is a draft made from a copy of its request. An entry
// that is gone opens nothing.
void reopen(ApiClient& client, const QString& entryId)
{
    if (const ApiHistoryEntry* e = findEntry(client, entryId))
        client.openDraft(e->request.copy());
}

// Reads the request and its variables at the moment of the call, so edits made after the menu
// opened are in the command.
void copyCurl(ApiClient& client, const QString& requestId)
{
    if (const ApiRequest* r = client.findRequest(requestId))
        PanelClipboard::copy(ApiCurl::exportCommand(*r, client.variables(requestId)));
}

std::vector<ApiMenuItem> request(ApiClient& client, ApiShareAction share, const QString& requestId, bool draft,
                                 std::function<void()> rename)
{
    ApiClient* c = &client;
    // The row's request as it is now, in the role it had when the menu opened.
    auto still = [c, requestId, draft]() -> const ApiRequest* {
        const ApiRequest* r = c->findRequest(requestId);
        // The role matters as well as the id. If a draft is saved under the same id while its menu
        // is open, "Discard" would otherwise remove the saved request.
        return r && c->isDraft(requestId) == draft ? r : nullptr;
    };
    // Wraps an action so that it runs only while still() finds the request. The action is called
    // without a test for empty, so `rename` must hold a callable.
    auto guarded = [still](std::function<void()> act) {
        return [still, act = std::move(act)] {
            if (still())
                act();
        };
    };

    std::vector<ApiMenuItem> menu;
    menu.push_back(item(L10n::tr("Send", "Отправить"), "paperplane", guarded([c, requestId] { c->send(requestId); })));
    if (draft) {
        ApiMenuItem save = item(L10n::tr("Save to", "Сохранить в"), "tray.and.arrow.down", {});
        // With no collection to list, the submenu offers a single entry that saves without naming
        // a collection id.
        if (client.collections().empty()) {
            save.submenu.push_back(item(L10n::tr("New collection", "Новая коллекция"), "folder.badge.plus",
                                        guarded([c] { c->saveDraft(std::nullopt); })));
        } else {
            for (const ApiCollection& col : client.collections()) {
                // The id is copied because `col` refers into the client's list, which may change
                // before the entry is chosen.
                const QString cid = col.id;
                save.submenu.push_back(item(menuName(col.name), "", guarded([c, cid] { c->saveDraft(cid); })));
            }
        }
        menu.push_back(std::move(save));
    } else {
        menu.push_back(item(L10n::tr("Duplicate", "Дублировать"), "plus.square.on.square",
                            guarded([c, requestId] { c->duplicate(requestId); })));
        // A request in the only collection has nowhere else to go, so the entry is left out rather
        // than shown with an empty submenu.
        if (client.collections().size() >= 2) {
            ApiMenuItem move = item(L10n::tr("Move to", "Переместить в"), "folder", {});
            // The pointers from moveTargets() are used only during this loop; the actions keep the
            // id.
            for (const ApiCollection* col : ApiSidebarLogic::moveTargets(client.collections(), requestId)) {
                const QString cid = col->id;
                move.submenu.push_back(
                    item(menuName(col->name), "", guarded([c, requestId, cid] { c->move(requestId, cid); })));
            }
            menu.push_back(std::move(move));
        }
    }
    menu.push_back(item(L10n::tr("Rename…", "Переименовать…"), "pencil", guarded(std::move(rename))));
    menu.push_back(
        item(L10n::tr("Copy as cURL", "Копировать как cURL"), "terminal", guarded([c, requestId] { copyCurl(*c, requestId); })));
    // Not wrapped in guarded(), because this action needs the request itself and not just the
    // knowledge that it exists. An empty `share` makes it do nothing.
    menu.push_back(item(L10n::tr("Share securely…", "Поделиться защищённо…"), "lock.shield", [still, share] {
        if (const ApiRequest* r = still(); r && share)
            share(*r);
    }));
    menu.push_back(ApiMenuItem::divider());
    // Both labels lead to the same remove() call; only the wording depends on the role.
    ApiMenuItem del = item(draft ? L10n::tr("Discard", "Отменить") : L10n::tr("Delete", "Удалить"), "trash",
                           guarded([c, requestId] { c->remove(requestId); }));
    del.destructive = true;
    menu.push_back(std::move(del));
    return menu;
}

std::vector<ApiMenuItem> collection(ApiClient& client, ApiShareAction share, const QString& collectionId,
                                    std::function<void()> rename)
{
    ApiClient* c = &client;
    // Collections have no draft role, so finding the id is the whole test here. As with requests,
    // `rename` must hold a callable.
    auto guarded = [c, collectionId](std::function<void()> act) {
        return [c, collectionId, act = std::move(act)] {
            if (findCollection(*c, collectionId))
                act();
        };
    };
    // Serves only to set the enabled flag below and may be null; no action captures it.
    const ApiCollection* col = findCollection(client, collectionId);
    std::vector<ApiMenuItem> menu;
    menu.push_back(item(L10n::tr("New request", "Новый запрос"), "plus",
                        guarded([c, collectionId] { c->newRequest(collectionId); })));
    ApiMenuItem run = item(L10n::tr("Run collection", "Запустить коллекцию"), "play",
                           guarded([c, collectionId] { c->runCollection(collectionId); }));
    // Fixed when the menu is built: requests added while it is open do not enable the entry. An
    // unknown collection leaves it disabled.
    run.enabled = col && !col->requests.empty();
    menu.push_back(std::move(run));
    menu.push_back(ApiMenuItem::divider());
    menu.push_back(item(L10n::tr("Rename…", "Переименовать…"), "pencil", guarded(std::move(rename))));
    menu.push_back(item(L10n::tr("Export to Postman…", "Экспорт в Postman…"), "square.and.arrow.up",
                        guarded([c, collectionId] { c->exportCollection(collectionId); })));
    menu.push_back(item(L10n::tr("Share securely…", "Поделиться защищённо…"), "lock.shield", [c, share, collectionId] {
        // Looked up again so that the collection is shared as it is now, with any changes made
        // since the menu opened.
        if (const ApiCollection* now = findCollection(*c, collectionId); now && share)
            share(*now);
    }));
    menu.push_back(ApiMenuItem::divider());
    ApiMenuItem del = item(L10n::tr("Delete", "Удалить"), "trash",
                           guarded([c, collectionId] { c->deleteCollection(collectionId); }));
    del.destructive = true;
    menu.push_back(std::move(del));
    return menu;
}

std::vector<ApiMenuItem> history(ApiClient& client, const QString& entryId)
{
    ApiClient* c = &client;
    std::vector<ApiMenuItem> menu;
    // No guard is needed in this menu: reopen() and the copy action below each look the entry up
    // and stop when it is gone.
    menu.push_back(item(L10n::tr("Open", "Открыть"), "arrow.up.forward.square", [c, entryId] { reopen(*c, entryId); }));
    menu.push_back(item(L10n::tr("Copy URL", "Копировать URL"), "link", [c, entryId] {
        if (const ApiHistoryEntry* e = findEntry(*c, entryId))
            PanelClipboard::copy(e->request.url);
    }));
    return menu;
}

} // namespace mirelto::ApiSidebarMenus
