/*
 * Shows one named store of the focused device, either as a JSON tree or as an actions page, and a
 * note when there is no store. Signals from store_ pass through later_, which ends in update();
 * picks and tab changes call update() directly. update() works out the whole page from store_,
 * selected_ and mode_, so a handler only has to change its own field and call it. names_, current_
 * and treeStore_ are left over from the last run and tell the next one what has changed.
 */
#include "panels/views/StateView.h"

#include "localisation/L10n.h"
#include "panels/JSONTreeModel.h"
#include "ui/PanelClipboard.h"
#include "panels/TurnCoalescer.h"
#include "panels/views/ActionsView.h"
#include "panels/views/JSONTreeView.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mirelto {

namespace {

// The values are indices into content_, so they must follow the order in which the constructor
// adds the pages.
enum Page { treePage = 0, actionsPage = 1, emptyPage = 2 };

} // namespace

StateView::StateView(AppStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 10);
    header->setSpacing(8);
    chooser_ = new QComboBox(this);
    chooser_->setMaximumWidth(240);
    chooser_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    GlassPaint::applyPalette(chooser_);
    single_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::Bold); }, this);
    single_->setTextFormat(Qt::PlainText);
    tabs_ = new SegmentedPills({{0, L10n::tr("Tree", "Дерево")}, {1, L10n::tr("Actions", "Экшены")}}, 0, this);
    tabs_->setFixedWidth(180);
    copy_ = new StyledButton(L10n::tr("Copy JSON", "Скопировать JSON"), QString(), GlassButtonStyle{28}, this);
    refresh_ = new StyledButton(QString(), Symbols::name("arrow.clockwise"), GlassIconButtonStyle{28}, this);
    refresh_->setToolTip(L10n::tr("Refresh", "Обновить"));
    refresh_->setAccessibleName(L10n::tr("Refresh", "Обновить"));
    header->addWidget(chooser_);
    header->addWidget(single_);
    header->addWidget(tabs_);
    header->addStretch(1);
    header->addWidget(copy_);
    header->addWidget(refresh_);
    column->addLayout(header);
    column->addWidget(new GlassDivider(this));

    content_ = new QStackedWidget(this);
    tree_ = new JSONTreeView(content_);
    content_->addWidget(tree_);
    // The Actions tab's page is made inside this slot when the tab is shown.
    actionsSlot_ = new QWidget(content_);
    auto* slot = new QVBoxLayout(actionsSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    content_->addWidget(actionsSlot_);
    content_->addWidget(new EmptyNote(L10n::tr("No state yet. Call mirelto.trackRedux(store) or "
                                               "mirelto.trackZustand(name, store).",
                                               "Состояния пока нет. Вызовите mirelto.trackRedux(store) или "
                                               "mirelto.trackZustand(name, store)."),
                                      Symbols::name("tray"), QStringLiteral("state"), content_));
    column->addWidget(content_, 1);

    later_ = new TurnCoalescer([this] { update(); }, this);
    connect(&store_, &AppStore::statesChanged, later_, &TurnCoalescer::request);
    // One loop can hold these three because the signals share a signature; each may change which
    // device is in focus or what it offers.
    for (auto signal : {&AppStore::devicesChanged, &AppStore::selectedDeviceChanged, &AppStore::scopeChanged})
        connect(&store_, signal, later_, &TurnCoalescer::request);
    // activated comes from the user only, so the setCurrentIndex() call in update() does not
    // return here as a pick.
    connect(chooser_, &QComboBox::activated, this, [this](int i) { pick(chooser_->itemText(i)); });
    connect(tabs_, &SegmentedPills::selectionChanged, this, [this](const QVariant& v) { setMode(v.toInt()); });
    connect(copy_, &QAbstractButton::clicked, this, &StateView::copyJSON);
    connect(refresh_, &QAbstractButton::clicked, this, &StateView::askForState);
    // Fills the page before any signal arrives. It has to come last, since update() uses later_
    // and every widget made above.
    update();
}

void StateView::pick(const QString& name)
{
    // The name is not checked here. With stores a and b and b picked, losing b makes update() show
    // a, but selected_ stays b, so b is shown again once it returns.
    selected_ = name;
    update();
}

void StateView::setMode(int mode)
{
    // mode_ is set before tabs_ is told, so a selectionChanged caused by setSelection() ends here
    // instead of running update() a second time.
    if (mode == mode_)
        return;
    mode_ = mode;
    tabs_->setSelection(mode);
    update();
}

bool StateView::showsEmptyNote() const
{
    return content_->currentIndex() == emptyPage;
}

bool StateView::updatePending() const
{
    return later_->pending();
}

void StateView::copyJSON() const
{
    const std::optional<Device> focus = store_.focusDevice();
    // While an update is pending, current_ can be older than store_. Device, stores and value are
    // therefore looked up again, and if one of them is gone the clipboard is left as it was.
    if (!current_ || !focus)
        return;
    const auto stores = store_.states().find(focus->id);
    if (stores == store_.states().end())
        return;
    if (const JSONValue* value = stores->second.find(*current_))
        PanelClipboard::copy(JSONTreeModel::fullText(*value));
}

void StateView::askForState()
{
    // Only sends the request. The page changes later, when store_ signals new state.
    store_.send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("state.refresh")}}));
}

void StateView::update()
{
    // This run reads the newest state, so one still waiting in later_ would only repeat it.
    later_->cancel();
    // Stays null with no focused device or no entry for it. names is then empty, current_ is
    // cleared and the function returns before stores is dereferenced.
    const AppStore::StateStores* stores = nullptr;
    if (const std::optional<Device> focus = store_.focusDevice()) {
        if (auto it = store_.states().find(focus->id); it != store_.states().end())
            stores = &it->second;
    }
    QStringList names;
    if (stores) {
        for (const auto& [name, value] : *stores)
            names.append(name);
        // The order matters beyond the display: the comparison below depends on it, and the first
        // name is the default store.
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return JSONObject::keyLess(a, b); });
    }
    // The chooser is refilled only when the names differ, so a snapshot that changes values alone
    // leaves its items untouched.
    if (names != names_) {
        names_ = names;
        QSignalBlocker block(chooser_);
        chooser_->clear();
        chooser_->addItems(names_);
    }
    current_ = std::nullopt;
    if (selected_ && names_.contains(*selected_))
        current_ = selected_;
    else if (!names_.isEmpty())
        current_ = names_.front();

    chooser_->setVisible(names_.size() >= 2);
    if (current_) {
        QSignalBlocker block(chooser_);
        chooser_->setCurrentIndex(int(names_.indexOf(*current_)));
    }
    single_->setVisible(names_.size() == 1);
    single_->setText(names_.size() == 1 ? names_.front() : QString());
    copy_->setVisible(current_.has_value());

    // The Actions tab keeps its page while shown; the Tree tab drops it.
    if (mode_ != 1 && actions_) {
        // Hidden at once because deleteLater() waits for the event loop; clearing the pointer
        // makes the next visit to the tab build a new page.
        actions_->hide();
        actions_->deleteLater();
        actions_ = nullptr;
    }
    // If the last store goes while the Actions tab is chosen, actions_ stays alive behind the note
    // and is used again when a store appears.
    if (!current_) {
        content_->setCurrentIndex(emptyPage);
        return;
    }
    if (mode_ == 1) {
        if (!actions_) {
            actions_ = new ActionsView(store_, *current_, actionsSlot_);
            actionsSlot_->layout()->addWidget(actions_);
        }
        // A page kept from an earlier run may still show another store, so the name is passed on
        // every run.
        actions_->setStoreName(*current_);
        content_->setCurrentIndex(actionsPage);
        return;
    }
    // Neither dereference can fail: current_ is one of the names collected from *stores in this
    // same call.
    const JSONValue& value = *stores->find(*current_);
    // The tree is the store's: another store starts a fresh one.
    if (treeStore_ != current_) {
        treeStore_ = current_;
        tree_->reset(*current_, value);
    } else {
        tree_->setValue(value);
    }
    // The tree is fed only while its tab is chosen; coming back from Actions runs update(), which
    // hands it the value it missed.
    content_->setCurrentIndex(treePage);
}

} // namespace mirelto
