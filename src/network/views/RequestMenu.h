#pragma once

#include "rules/NetRule.h"
#include "network/RequestActions.h"

#include <functional>

class QMenu;
class QWidget;

namespace mirelto {

class AppStore;

// The actions on one captured request, as the request table's row menu and
// the inspector's "…" menu: ten items in three groups, always enabled. Three
// of them only hand a draft to the page, which shows a sheet for it.
namespace RequestMenu {

struct Drafts {
    std::function<void(const ComposeDraft&)> compose;
    std::function<void(const NetRule&)> rule;
    std::function<void(const ShareTarget&)> share;
};

// The menu for `entry`; the actions act on a copy of it.
QMenu* make(AppStore& store, const NetEntry& entry, const Drafts& drafts, QWidget* parent);
// Fills `menu`, emptied first, with the items.
void fill(QMenu* menu, AppStore& store, const NetEntry& entry, const Drafts& drafts);

// The actions the inspector's buttons share with the menu.
void editAndRepeat(const NetEntry& entry, const Drafts& drafts);
void mock(const NetEntry& entry, const Drafts& drafts);
void share(const NetEntry& entry, const Drafts& drafts);

} // namespace RequestMenu

} // namespace mirelto
