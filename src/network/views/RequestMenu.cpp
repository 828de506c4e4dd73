/*
 * Builds the menu of actions for one captured request and runs them. Some items act at once on the
 * store or the clipboard, while others build a draft and pass it to a callback in Drafts, which
 * opens the sheet. The inspector's buttons can call the same draft functions directly, so both
 * ways behave alike.
 */
#include "network/views/RequestMenu.h"

#include "localisation/L10n.h"
#include "ui/PanelClipboard.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/views/ApplicationTheme.h"

#include <QMenu>

namespace mirelto::RequestMenu {

void editAndRepeat(const NetEntry& entry, const Drafts& drafts)
{
    // An empty callback makes the action do nothing; mock and share follow the same rule.
    if (drafts.compose)
        drafts.compose(RequestActions::composeDraft(entry));
}

void mock(const NetEntry& entry, const Drafts& drafts)
{
    // The rule is only built and handed over here; adding it to the store is left to the receiver.
    if (drafts.rule)
        drafts.rule(AppStore::mockRule(entry));
}

void share(const NetEntry& entry, const Drafts& drafts)
{
    if (drafts.share)
        drafts.share(ShareTarget{QUuid::createUuid(), entry});
}

void fill(QMenu* menu, AppStore& store, const NetEntry& entry, const Drafts& drafts)
{
    // Lets one menu be filled again for another request without keeping the old items.
    menu->clear();
    auto add = [menu](const char* symbol, const QString& title, std::function<void()> run) {
        // The menu is the context object, so the connection ends with it.
        QObject::connect(menu->addAction(ApplicationTheme::menuIcon(Symbols::name(symbol)), title), &QAction::triggered,
                         menu, std::move(run));
    };
    // The actions hold the store by pointer but the entry and the callbacks by value. The store
    // must outlive the menu, while the entry may leave the store with the menu still open.
    AppStore* s = &store;
    add("arrow.clockwise", L10n::tr("Repeat", "Повторить"), [s, entry] { RequestActions::repeat(*s, entry); });
    add("pencil", L10n::tr("Edit and repeat…", "Изменить и повторить…"), [entry, drafts] { editAndRepeat(entry, drafts); });
    add("paperplane", L10n::tr("Open in API client", "Открыть в API-клиенте"),
        [s, entry] { RequestActions::openInApiClient(*s, entry); });
    menu->addSeparator();
    add("flask", L10n::tr("Mock this response…", "Подменить этот ответ…"), [entry, drafts] { mock(entry, drafts); });
    add("pause.circle", L10n::tr("Breakpoint on this URL", "Точка останова на этом URL"),
        [s, entry] { RequestActions::addBreakpoint(*s, entry); });
    menu->addSeparator();
    add("link", L10n::tr("Copy URL", "Копировать URL"), [entry] { PanelClipboard::copy(entry.url); });
    // The text is made on the click, from the entry as it was when the menu was filled.
    add("terminal", L10n::tr("Copy as cURL", "Копировать как cURL"), [entry] { PanelClipboard::copy(entry.curl()); });
    add("doc.on.doc", L10n::tr("Copy response", "Копировать ответ"),
        [entry] { PanelClipboard::copy(RequestActions::responseText(entry)); });
    menu->addSeparator();
    add("photo", L10n::tr("Share as image…", "Поделиться картинкой…"), [entry, drafts] { share(entry, drafts); });
}

QMenu* make(AppStore& store, const NetEntry& entry, const Drafts& drafts, QWidget* parent)
{
    // The menu is returned without being shown. The parent owns it, and the caller decides whether
    // it goes earlier, on closing.
    auto* menu = new QMenu(parent);
    fill(menu, store, entry, drafts);
    return menu;
}

} // namespace mirelto::RequestMenu
