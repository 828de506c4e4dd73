#include "app/views/MainWindow.h"

#include "account/Account.h"
#include "share/views/ShareComposeSheet.h"
#include "share/views/SharesSheet.h"
#include "share/ShareDrafts.h"
#include "app/LaunchSequence.h"
#include "app/PageRouter.h"
#include "app/views/RootView.h"
#include "app/views/SettingsWindow.h"
#include "guide/GuideCenter.h"
#include "guide/views/TourSheet.h"
#include "network/views/BreakpointPresenter.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"
#include "store/views/SessionFilePanel.h"
#include "ui/AppearanceSettings.h"
#include "ui/FrameClock.h"
#include "ui/Theme.h"
#include "service/Telemetry.h"
#include "updater/Updater.h"
#include "updater/views/UpdateSheets.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include <algorithm>

namespace mirelto {

QFont MainWindow::baseFont()
{
    return Theme::systemFont(13 * AppearanceSettings::shared().textScale());
}

namespace {
QPointer<MainWindow>& currentWindow()
{
    static QPointer<MainWindow> window;
    return window;
}
} // namespace

MainWindow* MainWindow::current()
{
    return currentWindow();
}

MainWindow::MainWindow(AppStore& store, MenuCommands commands, QWidget* parent)
    : QMainWindow(parent), store_(store),
      router_(new PageRouter(store, GuideCenter::shared(), Telemetry::shared(), Defaults::standard(), this))
{
    // A fixed title, the product's name in every language.
    setWindowTitle(QStringLiteral("MirelTo"));
    setMinimumSize(960, 560);
    // Tall enough for the tools and a few devices where the screen allows.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    resize(1280, screen.isValid() ? std::clamp(screen.height() - 40, 560, 940) : 900);
    setFont(baseFont());
    connect(&AppearanceSettings::shared(), &AppearanceSettings::textScaleChanged, this,
            [this] { setFont(baseFont()); });

    if (!commands.openSession)
        commands.openSession = [this] { SessionFilePanel::open(this, store_); };
    if (!commands.saveSession)
        commands.saveSession = [this] { SessionFilePanel::save(this, store_); };

    // However many parts a flood moves, the window redraws once per frame.
    FrameClock::pacePaints(this);
    root_ = new RootView(store_, *router_, commands, this);
    // Holds the focus at first, so that no control opens with a focus ring.
    root_->setFocusPolicy(Qt::ClickFocus);
    setCentralWidget(root_);
    AppMenus::build(*menuBar(), store_, commands, this);

    // Ctrl+1, Ctrl+2 and Ctrl+3 pick the modes in their order.
    int digit = 0;
    for (AppMode mode : AppModes::allCases) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + digit++)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, mode] { router_->switchMode(mode); });
    }

    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settings->setContext(Qt::ApplicationShortcut);
    connect(settings, &QShortcut::activated, this, [] { SettingsWindow::show(); });

    // The shares sheet opens over this window: an opened share link brings it forward.
    connect(&Account::shared(), &Account::showSharesChanged, this, [this] {
        if (Account::shared().showShares())
            bringForward();
    });

    launch_ = std::make_unique<LaunchSequence>(store_, AppearanceSettings::shared(), Account::shared(),
                                               GuideCenter::shared(), [this] { activate(); });

    // A request held at a breakpoint flags the window briefly when it is not
    // the active one, as a notice rather than an alarm; the store outlives
    // the window.
    QPointer<MainWindow> self(this);
    store_.setAttentionRequest([self] {
        if (self)
            QApplication::alert(self, 1500);
    });
    new BreakpointPresenter(store_, this);
    new ShareComposePresenter(Account::shared(), ShareDrafts::shared(), this);
    new SharesPresenter(store_, Account::shared(), this);
    new UpdatePresenter(Updater::shared(), this);
    new TourPresenter(
        GuideCenter::shared(), Defaults::standard(), [this](Tool tool) { router_->openFromTour(tool); },
        [](const QString& tab) { SettingsWindow::showTab(tab); }, this);
    if (!currentWindow())
        currentWindow() = this;
}

MainWindow::~MainWindow() = default;

void MainWindow::activate()
{
    if (isMinimized())
        showNormal();
    activateWindow();
}

void MainWindow::bringForward()
{
    activate();
    raise();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window coming back from being minimised is not shown anew.
    if (event->spontaneous())
        return;
    if (!focusWidget())
        root_->setFocus(Qt::OtherFocusReason);
    launch_->run();
}

} // namespace mirelto
