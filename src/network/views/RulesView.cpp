#include "network/views/RulesView.h"

#include "share/ShareDrafts.h"
#include "localisation/L10n.h"
#include "network/RulesListModel.h"
#include "network/views/RuleEditorSheet.h"
#include "network/views/RulesListView.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/PopupPlace.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

namespace {

QString actionIcon(NetRule::Action action)
{
    switch (action) {
    case NetRule::Action::mock:
        return Symbols::name("flask");
    case NetRule::Action::breakpoint:
        return Symbols::name("pause.circle");
    case NetRule::Action::delay:
        return Symbols::name("hourglass");
    case NetRule::Action::fail:
        return Symbols::name("bolt.slash");
    }
    return {};
}

} // namespace

RulesView::RulesView(AppStore& store, QWidget* parent) : RulesView(store, ShareDrafts::shared(), parent) {}

RulesView::RulesView(AppStore& store, ShareDrafts& drafts, QWidget* parent)
    : QWidget(parent), store_(store), drafts_(drafts), model_(new RulesListModel(store, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    header->setSpacing(8);
    auto* note = new ThemedLabel(L10n::tr("Rules apply to every connected app, in order from the top. The first match "
                                          "wins.",
                                          "Правила действуют во всех подключённых приложениях, по порядку сверху. "
                                          "Срабатывает первое подходящее."),
                                 ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this);
    note->setWordWrap(true);
    header->addWidget(note, 1);
    shareAll_ = new StyledButton(L10n::tr("Share all…", "Поделиться всеми…"), Symbols::name("person.2"),
                                 GlassButtonStyle{28}, this);
    shareAll_->setToolTip(L10n::tr("Send the rules to a colleague, end-to-end encrypted",
                                   "Отправить правила коллеге со сквозным шифрованием"));
    connect(shareAll_, &QAbstractButton::clicked, this,
            [this] { drafts_.share(ShareItem::ofRules(store_.rules())); });
    header->addWidget(shareAll_);

    addMenu_ = new QMenu(this);
    for (NetRule::Action a : NetRule::allActions) {
        QAction* item = addMenu_->addAction(ApplicationTheme::menuIcon(actionIcon(a)), NetRule::actionTitle(a));
        connect(item, &QAction::triggered, this, [this, a] { create(a); });
    }
    add_ = new StyledButton(L10n::tr("Add rule", "Добавить правило"), Symbols::name("plus"),
                            OutlineButtonStyle{Theme::accent()}, this);
    add_->setFixedWidth(190);
    connect(add_, &QAbstractButton::clicked, this, [this] {
        addMenu_->setMinimumWidth(add_->width());
        addMenu_->popup(PopupPlace::below(*add_, addMenu_->sizeHint().expandedTo(addMenu_->minimumSize()), 2));
    });
    header->addWidget(add_);
    column->addLayout(header);
    column->addWidget(new GlassDivider(this));

    content_ = new QStackedWidget(this);
    empty_ = new EmptyNote(L10n::tr("No rules. Add one here or right-click a request on the Network tab.",
                                    "Правил нет. Добавьте правило здесь или щёлкните правой кнопкой по запросу на "
                                    "вкладке «Сеть»."),
                           Symbols::name("tray"), QStringLiteral("rules"), content_);
    list_ = new RulesListView(*model_, content_);
    content_->addWidget(empty_);
    content_->addWidget(list_);
    column->addWidget(content_, 1);

    connect(list_, &RulesListView::editRequested, this, &RulesView::edit);
    connect(list_, &RulesListView::menuRequested, this, [this](int row, const QPoint& at) {
        QMenu* menu = rowMenu(row);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &RulesView::refresh);
    refresh();
}

void RulesView::refresh()
{
    const bool any = model_->rowCount() > 0;
    content_->setCurrentWidget(any ? static_cast<QWidget*>(list_) : empty_);
    shareAll_->setVisible(any);
}

void RulesView::paintEvent(QPaintEvent*)
{
    if (content_->currentWidget() != list_)
        return;
    QPainter p(this);
    const QRect under = content_->geometry();
    p.fillRect(under, GlassPaint::dark() ? GlassPaint::black(0.25) : GlassPaint::white(0.55));
}

QMenu* RulesView::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    const NetRule* rule = model_->rule(row);
    if (!rule)
        return menu;
    const QString id = rule->id;
    connect(menu->addAction(ApplicationTheme::menuIcon(Symbols::name("pencil")), L10n::tr("Edit", "Изменить")),
            &QAction::triggered, this, [this, id] {
                const auto& rules = model_->rules();
                for (size_t i = 0; i < rules.size(); ++i) {
                    if (rules[i].id == id)
                        return edit(int(i));
                }
            });
    connect(menu->addAction(ApplicationTheme::menuIcon(Symbols::name("plus.square.on.square")),
                            L10n::tr("Duplicate", "Дублировать")),
            &QAction::triggered, this, [this, row] { model_->duplicate(row); });
    const NetRule copy = *rule;
    connect(menu->addAction(ApplicationTheme::menuIcon(Symbols::name("lock.shield")),
                            L10n::tr("Share securely…", "Поделиться защищённо…")),
            &QAction::triggered, this,
            [this, copy] { drafts_.share(ShareItem::ofRules({copy})); });
    connect(menu->addAction(ApplicationTheme::menuIcon(Symbols::name("trash")), L10n::tr("Delete", "Удалить")),
            &QAction::triggered, this, [this, id] { model_->removeId(id); });
    return menu;
}

void RulesView::edit(int row)
{
    if (const NetRule* rule = model_->rule(row))
        openEditor(*rule, false);
}

void RulesView::create(NetRule::Action action)
{
    NetRule rule = NetRule::make();
    rule.action = action;
    if (action == NetRule::Action::delay)
        rule.delayMs = 2000;
    openEditor(rule, true);
}

void RulesView::openEditor(const NetRule& rule, bool isNew)
{
    if (editor_)
        return;
    editor_ = new RuleEditorSheet(store_, rule, isNew, this);
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor_, &QDialog::finished, this, [this] { editor_ = nullptr; });
    editor_->open();
}

} // namespace mirelto
