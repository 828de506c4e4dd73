/*
 * Builds a row of window-wide controls once and afterwards only brings it in line with the store.
 * The constructor creates the widgets, ties clicks to store calls such as closeSession(),
 * setPaused() and clear(), and connects the store's change signals to refresh(). A click does not
 * touch the widgets: the row follows when a store signal leads to refresh(), which reads the store
 * again. buildMenu() fills the More menu from the commands handed in and from fixed entries.
 */
#include "app/views/GlobalActions.h"

#include "app/views/AuxWindows.h"
#include "guide/GuideCenter.h"
#include "guide/views/GuideButton.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/GlassControl.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace mirelto {

namespace {

QFont chipFont()
{
    return Theme::systemFont(11.5);
}

} // namespace

// A loaded session settles the answer at once. Otherwise one device in scope is enough, and an
// empty device list gives false.
bool GlobalActions::captureControls(const AppStore& store)
{
    if (store.session())
        return true;
    const std::vector<Device>& devices = store.devices();
    return std::any_of(devices.begin(), devices.end(), [&](const Device& d) { return store.inScope(d); });
}

GlobalActions::GlobalActions(AppStore& store, MenuCommands commands, QWidget* parent)
    : QWidget(parent), store_(store), commands_(std::move(commands))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    chip_ = new GlassControl(10, false, this);
    chip_->setObjectName(QStringLiteral("sessionChip"));
    chip_->setFixedHeight(30);
    auto* chipRow = new QHBoxLayout(chip_);
    chipRow->setContentsMargins(10, 0, 10, 0);
    chipRow->setSpacing(6);
    auto* doc = new QLabel(chip_);
    // The pixmap is fixed at the colour and pixel ratio read here. refresh() does not redraw it,
    // so a new colour shows only on a newly built row.
    doc->setPixmap(Symbols::pixmap(Symbols::name("doc.text"), 13, Theme::secondaryText(), devicePixelRatioF()));
    chipRow->addWidget(doc);
    name_ = new ThemedLabel(QString(), ThemedLabel::secondary(), chipFont, chip_);
    name_->setObjectName(QStringLiteral("sessionName"));
    // The same limit refresh() elides to, so a long name cannot widen the chip past it.
    name_->setMaximumWidth(kNameWidth);
    chipRow->addWidget(name_);
    auto* close = new QToolButton(chip_);
    close->setAutoRaise(true);
    close->setIcon(Symbols::icon(Symbols::name("xmark.circle.fill"), Theme::secondaryText()));
    close->setIconSize(QSize(13, 13));
    close->setFocusPolicy(Qt::NoFocus);
    close->setToolTip(L10n::tr("Close session", "Закрыть сессию"));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    connect(close, &QAbstractButton::clicked, this, [this] { store_.closeSession(); });
    // The local keeps the QToolButton type for calls such as setAutoRaise(); the member is a plain
    // QAbstractButton.
    close_ = close;
    chipRow->addWidget(close_);
    row->addWidget(chip_);

    error_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(11); }, this);
    error_->setObjectName(QStringLiteral("sessionError"));
    error_->setWordWrap(false);
    row->addWidget(error_);

    // Icon, style and tooltip get their real values in refresh(), which runs before the
    // constructor returns.
    pause_ = new StyledButton(QString(), Symbols::name("pause.fill"), GlassIconButtonStyle{30, false}, this);
    pause_->setObjectName(QStringLiteral("pause"));
    pause_->setFocusPolicy(Qt::NoFocus);
    // Negates the store's value at the moment of the click, not a local flag, so the toggle stays
    // right when the pause was changed elsewhere.
    connect(pause_, &QAbstractButton::clicked, this, [this] { store_.setPaused(!store_.paused()); });
    row->addWidget(pause_);

    clear_ = new StyledButton(QString(), Symbols::name("trash"), GlassIconButtonStyle{30, false}, this);
    clear_->setObjectName(QStringLiteral("clear"));
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setToolTip(L10n::tr("Clear logs and network", "Очистить логи и сеть"));
    connect(clear_, &QAbstractButton::clicked, this, [this] { store_.clear(); });
    row->addWidget(clear_);

    guideButton_ = new GuideButton(GuideCenter::shared(), this);
    row->addWidget(guideButton_);

    // The menu has to exist before buildMenu() adds to it and before GlassIconMenu is given the
    // pointer.
    menu_ = new QMenu(this);
    buildMenu();
    more_ = new GlassIconMenu(Symbols::name("ellipsis"), 30, 10, std::nullopt, menu_, this);
    more_->setObjectName(QStringLiteral("more"));
    more_->setFocusPolicy(Qt::NoFocus);
    more_->setToolTip(L10n::tr("More", "Ещё"));
    row->addWidget(more_);

    // These signals share one member pointer type, which is what lets a braced list hold them. A
    // signal with arguments would need a connect() of its own.
    for (auto signal : {&AppStore::sessionChanged, &AppStore::sessionErrorChanged, &AppStore::devicesChanged,
                        &AppStore::scopeChanged, &AppStore::pausedChanged})
        connect(&store_, signal, this, &GlobalActions::refresh);
    // No signal has arrived yet, so this call sets the first state. It uses the widgets made above
    // and must stay after them.
    refresh();
}

void GlobalActions::buildMenu()
{
    // An empty action leaves the item visible but disabled and unconnected, since calling an empty
    // std::function throws. The inner lambda holds its own copy of the action, because the
    // parameter is gone by the time the item is triggered.
    auto item = [&](const QString& text, const QString& symbol, std::function<void()> action) {
        QAction* a = menu_->addAction(ApplicationTheme::menuIcon(symbol), text);
        a->setEnabled(bool(action));
        if (action)
            connect(a, &QAction::triggered, this, [action] { action(); });
        return a;
    };
    item(L10n::tr("Open session…", "Открыть сессию…"), Symbols::name("folder"), commands_.openSession);
    item(L10n::tr("Save session…", "Сохранить сессию…"), Symbols::name("square.and.arrow.down"), commands_.saveSession);
    menu_->addSeparator();
    item(L10n::tr("Tutorial", "Обучение"), Symbols::name("graduationcap"), [] { GuideCenter::shared().setShowTour(true); });
    item(L10n::tr("Everything MirelTo does", "Всё, что умеет MirelTo"), Symbols::name("sparkles"), [] { AuxWindows::showFeatures(); });
    item(L10n::tr("About MirelTo", "О MirelTo"), Symbols::name("info.circle"), [] { AuxWindows::showAbout(); });
}

// Works out every store-dependent part afresh, whichever signal came, so the order of signals does
// not matter.
void GlobalActions::refresh()
{
    const std::optional<SessionInfo>& session = store_.session();
    chip_->setVisible(session.has_value());
    if (session) {
        // Measured with the label's own font: a name wider than 160 pixels is cut at its end, and
        // the tooltip keeps it whole. Without a session the old text simply stays in the hidden
        // chip.
        name_->setText(name_->fontMetrics().elidedText(session->name, Qt::ElideRight, kNameWidth));
        name_->setToolTip(session->name);
    }

    // An empty string stands for no error and hides the label.
    const QString error = store_.sessionError();
    error_->setText(error);
    error_->setVisible(!error.isEmpty());

    const bool controls = captureControls(store_);
    pause_->setVisible(controls);
    clear_->setVisible(controls);
    const bool paused = store_.paused();
    pause_->setIcon(paused ? Symbols::name("play.fill") : Symbols::name("pause.fill"));
    pause_->setStyle(GlassIconButtonStyle{30, paused});
    pause_->setToolTip(paused ? L10n::tr("Resume", "Продолжить") : L10n::tr("Pause", "Пауза"));
}

} // namespace mirelto
