/*
 * Fills a menu bar with a "Session" and a "Help" menu whose items call either the capture store or
 * a callback from MenuCommands. build() makes both menus in one pass, and item() turns a title,
 * symbol, shortcut and function into a connected action. Store items read the store when
 * triggered, not when built; the pause item also listens to the store, so its title and icon
 * follow the state wherever it was changed. The actions hold the store by reference, so it must
 * outlive them.
 */
#include "app/views/AppMenus.h"

#include "guide/Links.h"
#include "localisation/L10n.h"
#include "network/views/HARExportPanel.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/views/ApplicationTheme.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QUrl>

namespace mirelto::AppMenus {

namespace {

QAction* item(QMenu* menu, const QString& title, const QString& icon, const QKeySequence& keys,
              std::function<void()> action)
{
    // The menu owns the action, so the returned pointer is valid for as long as the menu keeps it.
    QAction* a = menu->addAction(ApplicationTheme::menuIcon(icon), title);
    // Several Help items pass {} here and stay without a shortcut.
    if (!keys.isEmpty())
        a->setShortcut(keys);
    // The lambda owns the callback and drops the checked flag that triggered() sends. An empty
    // std::function would throw when called, which is why build() tests each optional command
    // before adding its item.
    QObject::connect(a, &QAction::triggered, a, [action = std::move(action)] { action(); });
    return a;
}

} // namespace

// Names what a click will do, not the present state: paused gives "Resume". pauseIcon() must
// switch the same way.
QString pauseTitle(bool paused)
{
    return paused ? L10n::tr("Resume", "Продолжить") : L10n::tr("Pause", "Пауза");
}

QString pauseIcon(bool paused)
{
    return paused ? Symbols::name("play") : Symbols::name("pause");
}

void build(QMenuBar& bar, AppStore& store, const MenuCommands& commands, QWidget* dialogParent)
{
    // Turns null if the widget is destroyed before the menu, so the export below never passes on a
    // dangling pointer.
    QPointer<QWidget> parent(dialogParent);

    QMenu* session = bar.addMenu(L10n::tr("Session", "Сессия"));
    session->setObjectName(QStringLiteral("sessionMenu"));
    if (commands.openSession)
        item(session, L10n::tr("Open session…", "Открыть сессию…"), Symbols::name("folder"), QKeySequence(Qt::CTRL | Qt::Key_O),
             commands.openSession);
    if (commands.saveSession)
        item(session, L10n::tr("Save session…", "Сохранить сессию…"), Symbols::name("square.and.arrow.down"),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), commands.saveSession);
    // Without this test the menu would start with a separator when neither command is given.
    if (commands.openSession || commands.saveSession)
        session->addSeparator();
    item(session, L10n::tr("Clear", "Очистить"), Symbols::name("trash"), QKeySequence(Qt::CTRL | Qt::Key_K),
         [&store] { store.clear(); });
    // The new state is worked out at the click, so a pause made elsewhere is toggled correctly
    // too.
    QAction* pause = item(session, pauseTitle(store.paused()), pauseIcon(store.paused()),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [&store] { store.setPaused(!store.paused()); });
    pause->setObjectName(QStringLiteral("pauseAction"));
    const auto follow = [pause, &store] {
        pause->setText(pauseTitle(store.paused()));
        pause->setIcon(ApplicationTheme::menuIcon(pauseIcon(store.paused())));
    };
    // The action is the context object of both connections, so they end with it. Opening the menu
    // reads the state once more, besides the signal.
    QObject::connect(&store, &AppStore::pausedChanged, pause, follow);
    QObject::connect(session, &QMenu::aboutToShow, pause, follow);
    item(session, L10n::tr("Export network as HAR…", "Экспорт сети в HAR…"), Symbols::name("square.and.arrow.up"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [&store, parent] {
             // Only what the sidebar's device filter lets through; the
             // network page's own filters do not apply.
             std::vector<NetEntry> entries;
             // Copies the matching entries in store order at the moment of export. Requests from
             // devices A, B, A with only A let through give two entries; if none match, save()
             // still gets an empty list.
             for (const NetEntry& entry : store.requests()) {
                 if (store.matches(entry.device))
                     entries.push_back(entry);
             }
             HARExport::save(parent.data(), entries);
         });
    session->addSeparator();
    item(session, L10n::tr("Reload app", "Перезагрузить приложение"), Symbols::name("arrow.clockwise"),
         QKeySequence(Qt::CTRL | Qt::Key_R), [&store] { store.run(QStringLiteral("mirelto.reload"), QString()); });
    if (commands.quit) {
        session->addSeparator();
        QAction* quit = item(session, L10n::tr("Quit MirelTo", "Выйти из MirelTo"), Symbols::name("xmark"),
                             QKeySequence(Qt::CTRL | Qt::Key_Q), commands.quit);
        // On macOS, Qt uses this role to move the item into the application menu.
        quit->setMenuRole(QAction::QuitRole);
        // From the settings and every other window too.
        quit->setShortcutContext(Qt::ApplicationShortcut);
    }

    QMenu* help = bar.addMenu(L10n::tr("Help", "Справка"));
    help->setObjectName(QStringLiteral("helpMenu"));
    if (commands.tutorial)
        item(help, L10n::tr("MirelTo Tutorial", "Обучение MirelTo"), Symbols::name("graduationcap"), {},
             commands.tutorial);
    if (commands.howThisTabWorks)
        item(help, L10n::tr("How This Tab Works", "Как работает эта вкладка"), Symbols::name("questionmark.circle"),
             QKeySequence(Qt::CTRL | Qt::Key_Slash), commands.howThisTabWorks);
    if (commands.tutorial || commands.howThisTabWorks)
        help->addSeparator();
    item(help, L10n::tr("Documentation", "Документация"), Symbols::name("book"), {},
         [] { QDesktopServices::openUrl(QUrl(Links::docs())); });
    // Must name every optional item below, or one given alone would follow Documentation without a
    // separator.
    if (commands.checkForUpdates || commands.whatsNew || commands.about || commands.features)
        help->addSeparator();
    if (commands.checkForUpdates)
        item(help, L10n::tr("Check for Updates…", "Проверить обновления…"), Symbols::name("arrow.triangle.2.circlepath"), {},
             commands.checkForUpdates);
    if (commands.whatsNew)
        item(help, L10n::tr("What's New", "Что нового"), Symbols::name("gift"), {}, commands.whatsNew);
    if (commands.features)
        item(help, L10n::tr("Everything MirelTo Does", "Всё, что умеет MirelTo"), Symbols::name("sparkles"), {},
             commands.features);
    if (commands.about)
        item(help, L10n::tr("About MirelTo", "О MirelTo"), Symbols::name("info.circle"), {}, commands.about);
}

} // namespace mirelto::AppMenus
