/*
 * Lays out the API client's window and keeps it in step with the ApiClient store it is given. The
 * constructor builds the widgets, connects the store's change signals to the refresh methods, then
 * calls those methods once to take in the state already there. Clicks and menu choices call the
 * store or open a sheet; what is on show changes when the store's signals come back. The
 * environment and settings menus are instead rebuilt from the store each time they are about to
 * open. Sheets delete themselves on closing, and the pointers that track them then turn null,
 * which lets them be opened again.
 */
#include "api/views/ApiClientView.h"

#include "api/ApiClient.h"
#include "api/views/ApiCurlSheet.h"
#include "api/views/ApiEnvironmentsSheet.h"
#include "api/views/ApiRequestEditor.h"
#include "api/views/ApiRunSheet.h"
#include "api/views/ApiSidebar.h"
#include "api/views/ApiTestDataMenu.h"
#include "ui/views/BackendEmpty.h"
#include "localisation/L10n.h"
#include "platform/FilePanels.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/GlassControl.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/NoticeList.h"
#include "ui/views/StyledButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The system divider beside the sidebar, at half opacity.
class HalfDivider : public QWidget {
public:
    // Only the width is pinned; the height comes from the row the divider stands in.
    explicit HalfDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Read from the palette at each paint, so a changed palette shows at the next repaint with
        // nothing stored here. The alpha is set on a copy.
        QColor c = palette().color(QPalette::Mid);
        c.setAlphaF(0.5);
        p.fillRect(rect(), c);
    }
};

// A menu button drawn as a label over a glass control.
QToolButton* menuOnPlate(GlassControl* plate, bool indicator)
{
    // Constructed on the plate, the layout installs itself there, and with no margins the button
    // covers the whole plate.
    auto* row = new QHBoxLayout(plate);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton(plate);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    // Both styles drop the border and background so that the plate shows through. Without an
    // indicator the second rule also removes the arrow and the width it would take.
    button->setStyleSheet(indicator ? QStringLiteral("QToolButton { border: none; padding: 0 10px; background: transparent; }")
                                    : QStringLiteral("QToolButton { border: none; padding: 0 10px; background: transparent; }"
                                                     "QToolButton::menu-indicator { image: none; width: 0; }"));
    row->addWidget(button);
    plate->setFixedHeight(30);
    return button;
}

// The font, text colour and icon are copied into the button as they are now, so a button that must
// follow a change of appearance has to be passed here again, as refreshEnvironment does.
void colourButton(QToolButton* button, const QString& icon)
{
    button->setFont(Theme::systemFont(12.5));
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, Theme::text());
    button->setPalette(p);
    button->setIcon(ApplicationTheme::menuIcon(icon));
}

QIcon checkmark(bool on) { return on ? ApplicationTheme::menuIcon(QStringLiteral("checkmark")) : QIcon(); }

} // namespace

// In seconds, in the order the settings menu lists them. The list is built on the first call and
// lives until the program ends, so the reference stays valid.
const QList<int>& ApiClientView::timeouts()
{
    static const QList<int> choices {5, 10, 30, 60, 120, 300};
    return choices;
}

// The store is held by reference and handed on to the child widgets, so it must outlive the view.
// `share` is moved from here, so the body has to use share_.
ApiClientView::ApiClientView(ApiClient& client, ApiShareAction share, QWidget* sharesButton, QWidget* parent)
    : QWidget(parent), client_(client), share_(std::move(share)), shares_(sharesButton)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Has to come before the shortcut and the refresh calls below, which use the buttons it
    // creates.
    column->addWidget(makeToolbar());
    // Under the toolbar, across the whole width: a notice names files and
    // causes that the toolbar's gap between its controls cannot hold.
    notice_ = new NoticeList([] { return Theme::systemFont(11.5); }, this);
    notice_->setContentsMargins(12, 0, 12, 9);
    // Clears the notice in the store, not in the strip; refreshNotice copies the store's notices
    // across.
    connect(notice_, &NoticeList::textClicked, this, [this] { client_.setNotice(QString()); });
    column->addWidget(notice_);
    column->addWidget(new GlassDivider(this));

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    sidebar_ = new ApiSidebar(client_, share_, this);
    sidebar_->setFixedWidth(ApiSidebar::sidebarWidth);
    row->addWidget(sidebar_);
    row->addWidget(new HalfDivider(this));
    // Must exist before makeEmpty, which uses it as the parent.
    content_ = new QStackedWidget(this);
    empty_ = makeEmpty();
    // The empty state gives way to the smallest window (its picture shrinks);
    // hidden, it must not hold the editor's page open either.
    empty_->setMinimumSize(1, 1);
    // The first page added becomes the current one, so the empty state shows until an editor is
    // put in front of it. This page stays in the stack for good.
    content_->addWidget(empty_);
    row->addWidget(content_, 1);
    column->addLayout(row, 1);

    auto* newKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), this);
    newKey->setContext(Qt::WindowShortcut);
    // Going through the button's click gives the key the same path as the mouse, and the key does
    // nothing while the button is disabled.
    connect(newKey, &QShortcut::activated, newRequest_, &QAbstractButton::click);

    // Any of these three can change which request is shown or whether its id still names one.
    // refreshContent returns early when the answer is the same, so extra signals cost little.
    connect(&client_, &ApiClient::selectedChanged, this, &ApiClientView::refreshContent);
    connect(&client_, &ApiClient::collectionsChanged, this, &ApiClientView::refreshContent);
    connect(&client_, &ApiClient::draftChanged, this, &ApiClientView::refreshContent);
    connect(&client_, &ApiClient::noticeChanged, this, &ApiClientView::refreshNotice);
    connect(&client_, &ApiClient::environmentsChanged, this, &ApiClientView::refreshEnvironment);
    connect(&client_, &ApiClient::activeEnvironmentChanged, this, &ApiClientView::refreshEnvironment);
    connect(&client_, &ApiClient::runChanged, this, &ApiClientView::followRun);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] {
        refreshNotice();
        refreshEnvironment();
    });
    // Signals tell only of later changes, so the present state is read once here. A run already in
    // the store opens its sheet at this point.
    refreshContent();
    refreshNotice();
    refreshEnvironment();
    followRun();
}

ApiClientView::~ApiClientView() = default;

// Fills the member pointers for the toolbar's controls and returns the bar for the caller to
// place. The order of the addWidget calls is the order from left to right.
QWidget* ApiClientView::makeToolbar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);

    newRequest_ = new StyledButton(L10n::tr("New request", "Новый запрос"), QStringLiteral("plus"), GlassButtonStyle {30}, bar);
    newRequest_->setToolTip(QStringLiteral("Ctrl+T"));
    connect(newRequest_, &QAbstractButton::clicked, this, [this] { client_.newRequest(); });
    row->addWidget(newRequest_);

    auto* importPlate = new GlassControl(10, false, bar);
    QToolButton* import = menuOnPlate(importPlate, false);
    import->setText(L10n::tr("Import", "Импорт"));
    colourButton(import, QStringLiteral("square.and.arrow.down"));
    // Filled once, as its entries do not depend on the store.
    importMenu_ = new QMenu(import);
    importMenu_->addAction(ApplicationTheme::menuIcon(QStringLiteral("terminal")),
                           L10n::tr("cURL command…", "Команда cURL…"), this, &ApiClientView::showCurl);
    importMenu_->addAction(ApplicationTheme::menuIcon(QStringLiteral("shippingbox")),
                           L10n::tr("Postman collection or environment…", "Коллекция или окружение Postman…"), this,
                           [this] { client_.importFile(); });
    import->setMenu(importMenu_);
    row->addWidget(importPlate);

    // Takes up the spare width, so what is added before it sits at the left and what follows at
    // the right.
    row->addStretch(1);

    testData_ = new ApiTestDataMenu(client_, bar);
    row->addWidget(testData_);
    // The caller may pass null. Otherwise the layout makes the widget a child of the bar, which
    // from then on destroys it.
    if (shares_)
        row->addWidget(shares_);

    environmentPlate_ = new GlassControl(10, false, bar);
    environment_ = menuOnPlate(environmentPlate_, true);
    environment_->setToolTip(L10n::tr("Variables {{name}} are taken from the active environment and the collection",
                                      "Переменные {{name}} берутся из активного окружения и коллекции"));
    environmentMenu_ = new QMenu(environment_);
    // The menu stays empty until it first opens; code that looks into it without opening it has to
    // call fillEnvironmentMenu first.
    connect(environmentMenu_, &QMenu::aboutToShow, this, &ApiClientView::fillEnvironmentMenu);
    environment_->setMenu(environmentMenu_);
    row->addWidget(environmentPlate_);

    environmentsButton_ =
        new StyledButton(QString(), QStringLiteral("slider.horizontal.3"), GlassIconButtonStyle {30, false}, bar);
    environmentsButton_->setToolTip(L10n::tr("Environments and variables", "Окружения и переменные"));
    // The button shows only an icon, so the tooltip's words also serve as its name for screen
    // readers.
    environmentsButton_->setAccessibleName(environmentsButton_->toolTip());
    connect(environmentsButton_, &QAbstractButton::clicked, this, &ApiClientView::showEnvironments);
    row->addWidget(environmentsButton_);

    auto* settingsMenu = new QMenu;
    settings_ = new GlassIconMenu(QStringLiteral("gearshape"), 30, 10, std::nullopt, settingsMenu, bar);
    // The menu had to exist before its button, so it gets its parent afterwards. The flags are
    // passed along because setParent with a parent alone would reset them, and the menu would
    // become an embedded child instead of a popup.
    settingsMenu->setParent(settings_, settingsMenu->windowFlags());
    settings_->setToolTip(L10n::tr("Request settings", "Настройки запросов"));
    settings_->setAccessibleName(settings_->toolTip());
    connect(settingsMenu, &QMenu::aboutToShow, this, &ApiClientView::fillSettingsMenu);
    row->addWidget(settings_);
    return bar;
}

// Offers the toolbar's new-request and import actions again, through the same calls.
BackendEmpty* ApiClientView::makeEmpty()
{
    auto* create = new StyledButton(L10n::tr("New request", "Новый запрос"), QStringLiteral("plus"),
                                    AccentGlassButtonStyle {30});
    connect(create, &QAbstractButton::clicked, this, [this] { client_.newRequest(); });
    auto* curl = new StyledButton(L10n::tr("Import cURL…", "Импорт cURL…"), QString(), GlassButtonStyle {30});
    connect(curl, &QAbstractButton::clicked, this, &ApiClientView::showCurl);
    auto* postman = new StyledButton(L10n::tr("Import Postman…", "Импорт Postman…"), QString(), GlassButtonStyle {30});
    connect(postman, &QAbstractButton::clicked, this, [this] { client_.importFile(); });
    return new BackendEmpty(QStringLiteral("paperplane"), L10n::tr("Test your API", "Проверьте свой API"),
                            L10n::tr("Create a request, paste a cURL command into the URL field, import a Postman "
                                     "collection or open any request from the Network tab.",
                                     "Создайте запрос, вставьте команду cURL в поле URL, импортируйте коллекцию "
                                     "Postman или откройте любой запрос из вкладки «Сеть»."),
                            QStringLiteral("network"), {create, curl, postman}, content_);
}

// The editor of the selected request, made anew for each id; the empty
// state for an id that names nothing. The selection itself is left alone.
void ApiClientView::refreshContent()
{
    // Stays empty both when nothing is selected and when the selected id is neither a draft nor a
    // stored request.
    std::optional<QString> shown;
    if (const std::optional<QString>& id = client_.selected())
        if (client_.isDraft(*id) || client_.findRequest(*id))
            shown = id;
    // Keeps the editor, and whatever is being typed in it, while the id is unchanged, for example
    // when a draft is stored under its own id. On the first call with nothing selected both sides
    // are empty, and the page already showing is the right one.
    if (shown == editorId_ && (editor_ != nullptr) == shown.has_value())
        return;
    if (editor_) {
        content_->removeWidget(editor_);
        // removeWidget does not delete. Deletion waits for the event loop because the signal that
        // led here may have been set off from inside this same editor.
        editor_->deleteLater();
        editor_ = nullptr;
    }
    editorId_ = shown;
    if (shown) {
        editor_ = new ApiRequestEditor(client_, *shown, content_);
        content_->addWidget(editor_);
        // Adding a page does not bring it to the front, so it has to be made current.
        content_->setCurrentWidget(editor_);
    } else {
        content_->setCurrentWidget(empty_);
    }
}

void ApiClientView::refreshNotice()
{
    notice_->setNotices(client_.notices());
}

void ApiClientView::refreshEnvironment()
{
    const ApiEnvironment* active = client_.environment();
    environment_->setText(active ? active->name : L10n::tr("No environment", "Без окружения"));
    // Applied on every refresh, not just the first, so that a change of appearance reaches this
    // button too.
    colourButton(environment_, QStringLiteral("globe"));
    environmentPlate_->setOn(active != nullptr);
}

// The three sheet getters give null when no sheet exists, including after one has closed and been
// deleted.
ApiEnvironmentsSheet* ApiClientView::environmentsSheet() const { return environments_; }

ApiCurlSheet* ApiClientView::curlSheet() const { return curl_; }

ApiRunSheet* ApiClientView::runSheet() const { return run_; }

QMenu* ApiClientView::environmentMenu() const { return environmentMenu_; }

QMenu* ApiClientView::settingsMenu() const { return settings_->menu(); }

void ApiClientView::fillEnvironmentMenu()
{
    QMenu* m = environmentMenu_;
    // Deletes the actions of the last opening along with their connections, so handlers do not
    // pile up.
    m->clear();
    const std::optional<QString>& active = client_.activeEnvironment();
    m->addAction(checkmark(!active), L10n::tr("No environment", "Без окружения"), this,
                 [this] { client_.setActiveEnvironment(std::nullopt); });
    if (!client_.environments().empty())
        m->addSeparator();
    for (const ApiEnvironment& e : client_.environments()) {
        QString title = e.name;
        // A single ampersand in a menu title marks a shortcut letter and is not drawn; "R&D"
        // becomes "R&&D" and is shown as "R&D".
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Copied because the action fires later, when the list that `e` refers to may have
        // changed.
        const QString id = e.id;
        // An empty `active` equals no id, so only the "No environment" entry is ticked then.
        m->addAction(checkmark(active == id), title, this, [this, id] { client_.setActiveEnvironment(id); });
    }
    m->addSeparator();
    m->addAction(L10n::tr("Manage environments…", "Управление окружениями…"), this, &ApiClientView::showEnvironments);
}

void ApiClientView::fillSettingsMenu()
{
    QMenu* m = settings_->menu();
    m->clear();
    QAction* redirects = m->addAction(L10n::tr("Follow redirects", "Следовать редиректам"));
    redirects->setCheckable(true);
    // Set before the connection below, so that showing the current value is not written back to
    // the store as a change. The SSL entry keeps the same order.
    redirects->setChecked(client_.followRedirects());
    connect(redirects, &QAction::toggled, this, [this](bool on) { client_.setFollowRedirects(on); });
    QAction* ssl = m->addAction(L10n::tr("Verify SSL certificates", "Проверять сертификаты SSL"));
    ssl->setCheckable(true);
    ssl->setChecked(client_.verifySSL());
    connect(ssl, &QAction::toggled, this, [this](bool on) { client_.setVerifySSL(on); });
    QMenu* timeout = m->addMenu(ApplicationTheme::menuIcon(QStringLiteral("timer")), L10n::tr("Timeout", "Тайм-аут"));
    for (int seconds : timeouts()) {
        QAction* choice = timeout->addAction(QLocale().toString(seconds) + QStringLiteral(" s"));
        choice->setCheckable(true);
        // Whole seconds are exact as doubles, so plain equality works. A timeout outside the list,
        // say 45, leaves every choice unticked.
        choice->setChecked(client_.timeout() == double(seconds));
        // `triggered` comes from the user's choice and not from setChecked. The ticks are worked
        // out again from the store at the next opening.
        connect(choice, &QAction::triggered, this, [this, seconds] { client_.setTimeout(seconds); });
    }
    m->addSeparator();
    m->addAction(L10n::tr("Show saved files", "Показать сохранённые файлы"), this, [this] {
        // Comes first, so that the folder is revealed after the save has been asked for.
        client_.save();
        FilePanels::shared().reveal(ApiClient::folder());
    });
}

void ApiClientView::showEnvironments()
{
    // One sheet at a time: a second request while it is open does nothing.
    if (environments_)
        return;
    environments_ = new ApiEnvironmentsSheet(client_, share_, this);
    // The guard above depends on this. If the closed sheet were merely hidden, the pointer would
    // stay set and the sheet could not be opened again.
    environments_->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once, leaving the sheet modal to this window.
    environments_->open();
}

void ApiClientView::showCurl()
{
    // Guarded in the same way as showEnvironments, since both the import menu and the empty state
    // lead here.
    if (curl_)
        return;
    curl_ = new ApiCurlSheet(client_, this);
    curl_->setAttribute(Qt::WA_DeleteOnClose);
    curl_->open();
}

// The run sheet shows while the store holds a run; closing it in any way
// clears the run.
void ApiClientView::followRun()
{
    // Acts only when the run and the sheet disagree. Repeated signals during one run find both
    // present and change nothing.
    if (client_.run() && !run_) {
        run_ = new ApiRunSheet(client_, this);
        run_->setAttribute(Qt::WA_DeleteOnClose);
        // Every way of closing the dialog ends in `finished`. If clearing the run signals in turn,
        // followRun is entered while run_ may still be set, and closing the already hidden dialog
        // does not emit `finished` again.
        connect(run_, &QDialog::finished, this, [this] { client_.clearRun(); });
        run_->open();
    } else if (!client_.run() && run_) {
        // This also ends in `finished`, so clearRun is called once more with no run held.
        run_->close();
    }
}

} // namespace mirelto
