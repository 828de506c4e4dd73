/*
 * Builds the account settings page once, then keeps it in step with the account through one
 * method. build() makes a signed-out and a signed-in face; refresh() picks one and works out
 * texts, visibility and enabled buttons from the account, the typed fields and a few open/closed
 * flags. Account signals, edits in the fields and the toggles all lead to refresh(), so the
 * session and device lists compare their data before making rows again. Requests go through the
 * account; the two-factor set-up is a coroutine that may outlive the page and so holds it by a
 * QPointer.
 */
#include "account/views/AccountSettingsView.h"

#include "account/AccountDates.h"
#include "account/ShareCrypto.h"
#include "account/views/AccountAuthForm.h"
#include "account/views/AccountMessages.h"
#include "account/views/AccountViewParts.h"
#include "account/views/CodeField.h"
#include "account/views/NewPasswordFields.h"
#include "account/views/QRCodeView.h"
#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Box.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/LinkButton.h"
#include "ui/views/Row.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The width past which one-line service texts (names) are cut.
constexpr int titleWidth = 380;

ThemedLabel* caption(const QString& text, QWidget* parent)
{
    return AccountViewParts::caption(text, parent, true);
}

StyledButton* button(const QString& title, QWidget* parent)
{
    auto* b = new StyledButton(title, QString(), GlassButtonStyle{26}, parent);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A settings row whose title and hint are shown as text, never as markup;
// a long title is cut to one line.
Row* textRow(const QString& title, const QString& hint, QWidget* content, QWidget* parent)
{
    auto* row = new Row(title, hint, content, parent);
    ThemedLabel* t = row->titleLabel();
    t->setTextFormat(Qt::PlainText);
    // Newlines become spaces first, so a name with a line break still takes one line. The cut is
    // measured in pixels with the label's font at this moment: a title of 500 pixels ends in an
    // ellipsis within 380, one of 200 stays whole.
    t->setText(t->fontMetrics().elidedText(QString(title).replace(u'\n', u' '), Qt::ElideRight, titleWidth));
    // An explicit minimum replaces the label's own minimum size hint, so the row can become
    // narrower than its text instead of forcing the page wider.
    t->setMinimumWidth(1);
    // A row may come without a hint label, so the pointer is tested here.
    if (ThemedLabel* h = row->hintLabel())
        h->setTextFormat(Qt::PlainText);
    return row;
}

// Rows made while their box is hidden are laid out and shown once, with the
// box, rather than each on its own: hundreds of rows otherwise cost seconds.
struct RowsRebuild {
    // isHidden() reads the box's own flag, not whether its ancestors are on screen. A box inside a
    // page that is not shown yet therefore counts as shown and gets its show() back, while a box
    // hidden on purpose stays hidden.
    explicit RowsRebuild(QWidget* box) : box(box), shown(!box->isHidden())
    {
        if (shown)
            box->hide();
    }
    // Runs when the guard leaves its scope, so the box comes back on every way out of the rebuild.
    // The guard must be a named local: a temporary would show the box again before the rows are
    // made.
    ~RowsRebuild()
    {
        if (shown)
            box->show();
    }
    QWidget* box;
    bool shown;
};

// A row of a list that may hold hundreds: its hint is one line, so laying
// the list out asks no label for its height at a width.
Row* listRow(const QString& title, const QString& hint, QWidget* content, QWidget* parent)
{
    Row* row = textRow(title, hint, content, parent);
    // Unlike textRow(), this uses the hint label without a test, so the hint has to be one for
    // which Row makes a label.
    row->hintLabel()->setWordWrap(false);
    return row;
}

// Makes a widget with a horizontal layout and no margins, so nested lines align with their
// surroundings. The widget is returned and owns the layout; the layout comes back through the
// pointer, which must not be null, for the caller to fill.
QWidget* hbox(QWidget* parent, int spacing, QHBoxLayout** layout)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    *layout = h;
    return w;
}

// The round badge of the header: the accent at a low opacity behind the symbol.
class Badge : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent) { setFixedSize(52, 52); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The accent is read at each paint, so a repaint is enough to follow a theme change. The
        // fixed 52 by 52 size is what makes the ellipse a circle.
        p.setBrush(GlassPaint::alpha(Theme::accent(), 0.12));
        p.drawEllipse(QRectF(rect()));
        GlassPaint::symbol(p, QRectF(rect()), QStringLiteral("person.crop.circle.badge.checkmark"), 24, Theme::accent());
    }
};

} // namespace

AccountSettingsView::AccountSettingsView(QWidget* parent) : AccountSettingsView(Account::shared(), parent) {}

AccountSettingsView::AccountSettingsView(Account& account, QWidget* parent)
    : QScrollArea(parent), account_(account), now_([] { return QDateTime::currentDateTimeUtc(); })
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // A bar that is always there keeps the viewport's width the same when blocks open and close,
    // so wrapped texts do not break differently as the page grows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Must come before the connections and the first refresh(), which uses the widgets made here
    // without testing them for null.
    build();
    // The braced list needs signals of one and the same type, so a signal with other arguments has
    // to be connected apart. One slot serves them all because refresh() reads the whole state
    // again rather than a single change.
    for (auto signal : {&Account::userChanged, &Account::busyChanged, &Account::loadedChanged,
                        &Account::sessionsChanged, &Account::devicesChanged})
        connect(&account_, signal, this, &AccountSettingsView::refresh);
    // The background depends on whether the theme is dark, but no state of the page does, so a
    // repaint is enough and refresh() is not run.
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] { viewport()->update(); });
    refresh();
}

// The widgets go with their Qt parents. A set-up request still running is not waited for; its
// QPointer turns null and the reply is handled without the view.
AccountSettingsView::~AccountSettingsView() = default;

void AccountSettingsView::setNow(std::function<QDateTime()> now)
{
    now_ = std::move(now);
    // The session list itself has not changed, so the comparison in refreshSessions() would keep
    // rows written for the old moment. Clearing the flag forces the rebuild. Device rows hold no
    // dates and need none.
    listsShown_ = false;
    refresh();
}

void AccountSettingsView::setLocale(const QLocale& locale)
{
    locale_ = locale;
    // Same forced rebuild as for a new clock: the locale is used for the relative dates in the
    // session rows, and comparing sessions would not notice it.
    listsShown_ = false;
    refresh();
}

bool AccountSettingsView::signedInFace() const
{
    return account_.signedIn();
}

// Makes both faces at once and leaves the choice between them to refresh(). Switching is a matter
// of visibility, so the widgets and the pointers to them stay valid through sign-in and sign-out.
void AccountSettingsView::build()
{
    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    column->addWidget(buildHeader(content));

    // Written with its namespace because inside this class a plain Box finds QFrame::Box, the
    // frame shape inherited through QScrollArea.
    auto* signedOut = new mirelto::Box(content);
    auto* formHolder = new QWidget(signedOut);
    auto* form = new QVBoxLayout(formHolder);
    form->setContentsMargins(14, 14, 14, 14);
    authForm_ = new AccountAuthForm(account_, formHolder);
    form->addWidget(authForm_);
    signedOut->addRow(formHolder);
    signedOut_ = signedOut;
    column->addWidget(signedOut_);

    signedIn_ = buildSignedIn(content);
    column->addWidget(signedIn_);
    // Takes the spare height, so a short page stays at the top instead of being spread over the
    // viewport.
    column->addStretch(1);
}

QWidget* AccountSettingsView::buildHeader(QWidget* parent)
{
    QHBoxLayout* row = nullptr;
    QWidget* header = hbox(parent, 14, &row);
    row->addWidget(new Badge(header), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Left empty here; refresh() fills in the email or the general title. The email is shown as
    // plain text, so characters such as < in it are not read as markup.
    title_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(20, QFont::DemiBold); },
                             header);
    title_->setTextFormat(Qt::PlainText);
    title_->setMinimumWidth(1);
    texts->addWidget(title_);
    texts->addWidget(caption(L10n::tr("Share collections, environments, requests and mocks with friends and "
                                      "colleagues. Everything is encrypted on this computer; the server only stores "
                                      "ciphertext.",
                                      "Делитесь коллекциями, окружениями, запросами и моками с друзьями и коллегами. "
                                      "Всё шифруется на этом компьютере, сервер хранит только шифротекст."),
                             header));
    row->addLayout(texts, 1);
    return header;
}

// Lays out the signed-in face from top to bottom. The fingerprint, the two-factor status and both
// lists start empty and get their content from refresh(), so this can run before anybody has
// signed in.
QWidget* AccountSettingsView::buildSignedIn(QWidget* parent)
{
    auto* face = new QWidget(parent);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    messages_ = new AccountMessages(account_, face);
    column->addWidget(messages_);

    auto* computer = new mirelto::Box(face);
    fingerprint_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, computer);
    fingerprint_->setTextFormat(Qt::PlainText);
    fingerprint_->setWordWrap(true);
    fingerprint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Together with the word wrap this breaks a long fingerprint over several lines at the right,
    // leaving the width to the explanation beside it.
    fingerprint_->setMaximumWidth(200);
    fingerprint_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    computer->addRow(textRow(L10n::tr("This computer", "Этот компьютер"),
                             L10n::tr("Fingerprint of this device's keys. Compare it with a colleague over a call to be "
                                      "sure nobody swapped keys.",
                                      "Отпечаток ключей этого устройства. Сверьте его с коллегой по звонку, чтобы "
                                      "убедиться, что ключи никто не подменил."),
                             fingerprint_, computer));
    openShares_ = button(L10n::tr("Open…", "Открыть…"), computer);
    // Only sets a state on the account. This page neither makes nor opens the view of the shares.
    connect(openShares_, &QAbstractButton::clicked, this, [this] { account_.setShowShares(true); });
    computer->addRow(textRow(L10n::tr("Shared items", "Общие элементы"),
                             L10n::tr("Received and sent shares", "Полученные и отправленные"), openShares_, computer),
                     true);
    signOut_ = button(L10n::tr("Sign out", "Выйти"), computer);
    connect(signOut_, &QAbstractButton::clicked, this, [this] { account_.logout(); });
    computer->addRow(textRow(L10n::tr("Sign out", "Выход"),
                             L10n::tr("Keys stay in the system keyring of this computer",
                                      "Ключи остаются в системной связке ключей этого компьютера"),
                             signOut_, computer),
                     true);
    column->addWidget(computer);

    column->addWidget(new SectionLabel(L10n::tr("Security", "Безопасность"), face));
    column->addWidget(buildSecurity(face));

    QHBoxLayout* sessionsHeader = nullptr;
    QWidget* sessionsTitle = hbox(face, 8, &sessionsHeader);
    sessionsHeader->addWidget(new SectionLabel(L10n::tr("Sessions", "Сеансы"), sessionsTitle));
    sessionsHeader->addStretch(1);
    revokeOthers_ = new LinkButton(L10n::tr("Sign out everywhere else", "Выйти на остальных устройствах"), sessionsTitle);
    connect(revokeOthers_, &QAbstractButton::clicked, this, [this] { account_.revokeOtherSessions(); });
    sessionsHeader->addWidget(revokeOthers_);
    column->addWidget(sessionsTitle);
    // An empty container: refreshSessions() deletes and makes everything in it, so nothing lasting
    // may be added to its content layout. The devices box below is handled the same way.
    sessions_ = new mirelto::Box(face);
    column->addWidget(sessions_);

    column->addWidget(new SectionLabel(L10n::tr("Devices that can receive shares", "Устройства, которым можно отправлять"),
                                       face));
    devices_ = new mirelto::Box(face);
    column->addWidget(devices_);
    column->addWidget(caption(L10n::tr("Private keys never leave a device. A new computer can read only what is shared "
                                       "after it signs in.",
                                       "Закрытые ключи не покидают устройство. Новый компьютер прочитает только то, чем "
                                       "поделились после его входа."),
                              face));
    column->addWidget(buildDelete(face));
    return face;
}

// Makes two rows in one box, two-factor and password. Each holds a first line that stays and parts
// that open below it; all of them exist from the start and refresh() hides those not in use.
QWidget* AccountSettingsView::buildSecurity(QWidget* parent)
{
    auto* box = new mirelto::Box(parent);

    // Two-factor authentication.
    auto* twoFactor = new QWidget(box);
    auto* tf = new QVBoxLayout(twoFactor);
    tf->setContentsMargins(12, 12, 12, 12);
    tf->setSpacing(10);
    QHBoxLayout* first = nullptr;
    QWidget* firstLine = hbox(twoFactor, 10, &first);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(L10n::tr("Two-factor authentication", "Двухфакторная аутентификация"),
                                     ThemedLabel::primary(), [] { return QApplication::font(); }, firstLine));
    twoFactorStatus_ = caption(QString(), firstLine);
    texts->addWidget(twoFactorStatus_);
    first->addLayout(texts, 1);
    turnOn_ = button(L10n::tr("Turn on", "Включить"), firstLine);
    connect(turnOn_, &QAbstractButton::clicked, this, &AccountSettingsView::turnOn);
    first->addWidget(turnOn_);
    turnOffToggle_ = button(L10n::tr("Turn off…", "Выключить…"), firstLine);
    connect(turnOffToggle_, &QAbstractButton::clicked, this, &AccountSettingsView::toggleDisable);
    first->addWidget(turnOffToggle_);
    tf->addWidget(firstLine);

    QHBoxLayout* setup = nullptr;
    // Shown while setup_ holds a reply. The QR code and the key beside it come from that same
    // reply, so they cannot belong to different set-ups.
    setupRow_ = hbox(twoFactor, 14, &setup);
    qr_ = new QRCodeView(setupRow_);
    setup->addWidget(qr_, 0, Qt::AlignTop);
    auto* setupTexts = new QVBoxLayout;
    setupTexts->setSpacing(8);
    setupTexts->addWidget(caption(L10n::tr("Scan the code with 1Password, Google Authenticator, Authy or another app. "
                                           "Or enter the key by hand:",
                                           "Отсканируйте код в 1Password, Google Authenticator, Authy или другом "
                                           "приложении. Или введите ключ вручную:"),
                                  setupRow_));
    secret_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(11); }, setupRow_);
    secret_->setTextFormat(Qt::PlainText);
    secret_->setWordWrap(true);
    secret_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setupTexts->addWidget(secret_);
    QHBoxLayout* codeRow = nullptr;
    QWidget* codeLine = hbox(setupRow_, 8, &codeRow);
    setupCode_ = new CodeField(QStringLiteral("123456"), codeLine);
    // This path does not pass through the Confirm button, so the button being disabled does not
    // stop it. That is why confirm() tests the length of the code itself.
    connect(setupCode_, &CodeField::submitted, this, &AccountSettingsView::confirm);
    // Each edit runs refresh() so that the button follows the number of characters typed. The
    // other fields on this page are connected for the same reason.
    connect(setupCode_, &QLineEdit::textChanged, this, &AccountSettingsView::refresh);
    codeRow->addWidget(setupCode_);
    confirm_ = button(L10n::tr("Confirm", "Подтвердить"), codeLine);
    connect(confirm_, &QAbstractButton::clicked, this, &AccountSettingsView::confirm);
    codeRow->addWidget(confirm_);
    cancelSetup_ = new LinkButton(L10n::tr("Cancel", "Отмена"), codeLine);
    connect(cancelSetup_, &QAbstractButton::clicked, this, &AccountSettingsView::cancelSetup);
    codeRow->addWidget(cancelSetup_);
    codeRow->addStretch(1);
    setupTexts->addWidget(codeLine);
    setup->addLayout(setupTexts, 1);
    tf->addWidget(setupRow_);

    QHBoxLayout* disable = nullptr;
    // Closed at first. It needs both the toggle and two-factor being on to show, and takes the
    // password as well as a code.
    disableRow_ = hbox(twoFactor, 8, &disable);
    disablePassword_ = new GlassField(L10n::tr("Password", "Пароль"), false, true, disableRow_);
    disablePassword_->setFixedWidth(180);
    connect(disablePassword_, &QLineEdit::textChanged, this, &AccountSettingsView::refresh);
    disable->addWidget(disablePassword_);
    disableCode_ = new CodeField(QStringLiteral("123456"), disableRow_);
    connect(disableCode_, &QLineEdit::textChanged, this, &AccountSettingsView::refresh);
    disable->addWidget(disableCode_);
    turnOff_ = button(L10n::tr("Turn off", "Выключить"), disableRow_);
    connect(turnOff_, &QAbstractButton::clicked, this, &AccountSettingsView::turnOff);
    disable->addWidget(turnOff_);
    disable->addStretch(1);
    tf->addWidget(disableRow_);
    box->addRow(twoFactor);

    // The password.
    auto* password = new QWidget(box);
    auto* pw = new QVBoxLayout(password);
    pw->setContentsMargins(12, 12, 12, 12);
    pw->setSpacing(10);
    QHBoxLayout* pwLine = nullptr;
    QWidget* pwFirst = hbox(password, 10, &pwLine);
    pwLine->addWidget(new ThemedLabel(L10n::tr("Password", "Пароль"), ThemedLabel::primary(),
                                      [] { return QApplication::font(); }, pwFirst),
                      1);
    passwordToggle_ = button(L10n::tr("Change…", "Сменить…"), pwFirst);
    connect(passwordToggle_, &QAbstractButton::clicked, this, &AccountSettingsView::togglePassword);
    pwLine->addWidget(passwordToggle_);
    pw->addWidget(pwFirst);
    passwordForm_ = new QWidget(password);
    auto* pf = new QVBoxLayout(passwordForm_);
    pf->setContentsMargins(0, 0, 0, 0);
    pf->setSpacing(10);
    current_ = new GlassField(L10n::tr("Current password", "Текущий пароль"), false, true, passwordForm_);
    connect(current_, &QLineEdit::textChanged, this, &AccountSettingsView::refresh);
    pf->addWidget(current_);
    newPassword_ = new NewPasswordFields(passwordForm_);
    // The pair of new passwords reports a change of its verdict rather than each edit, which is
    // all the Change button depends on.
    connect(newPassword_, &NewPasswordFields::validChanged, this, &AccountSettingsView::refresh);
    pf->addWidget(newPassword_);
    changePassword_ = button(L10n::tr("Change password", "Сменить пароль"), passwordForm_);
    connect(changePassword_, &QAbstractButton::clicked, this, &AccountSettingsView::changePassword);
    pf->addWidget(changePassword_, 0, Qt::AlignLeft);
    pw->addWidget(passwordForm_);
    box->addRow(password, true);
    return box;
}

QWidget* AccountSettingsView::buildDelete(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    deleteToggle_ = new QToolButton(section);
    deleteToggle_->setText(L10n::tr("Delete account", "Удалить аккаунт"));
    deleteToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    deleteToggle_->setAutoRaise(true);
    deleteToggle_->setCheckable(true);
    deleteToggle_->setCursor(Qt::PointingHandCursor);
    // Sets the red text and the arrow. The icon is drawn in a fixed colour, so it has to be made
    // again whenever the theme or the open state changes; hence the first call and the two
    // connections below.
    auto look = [this] {
        QPalette palette = deleteToggle_->palette();
        palette.setColor(QPalette::ButtonText, Theme::red());
        palette.setColor(QPalette::WindowText, Theme::red());
        deleteToggle_->setPalette(palette);
        deleteToggle_->setIcon(Symbols::icon(Symbols::name(showDelete_ ? "chevron.down" : "chevron.right"),
                                             Theme::red()));
    };
    look();
    connect(&Theme::settings(), &AppearanceSettings::changed, deleteToggle_, look);
    connect(deleteToggle_, &QToolButton::toggled, this, [this, look] {
        // Has to come before look(), which picks the arrow by showDelete_. Opening the section
        // sets the flag to true and then gives chevron.down; in the other order the arrow would
        // show the previous state.
        toggleDelete();
        look();
    });
    column->addWidget(deleteToggle_, 0, Qt::AlignLeft);

    deletePart_ = new QWidget(section);
    auto* part = new QVBoxLayout(deletePart_);
    part->setContentsMargins(0, 6, 0, 0);
    part->setSpacing(8);
    part->addWidget(caption(L10n::tr("Deletes the account, all your shares and device keys. This cannot be undone.",
                                     "Удаляет аккаунт, все ваши общие элементы и ключи устройств. Это нельзя "
                                     "отменить."),
                            deletePart_));
    QHBoxLayout* row = nullptr;
    QWidget* line = hbox(deletePart_, 8, &row);
    deletePassword_ = new GlassField(L10n::tr("Password", "Пароль"), false, true, line);
    deletePassword_->setFixedWidth(200);
    connect(deletePassword_, &QLineEdit::textChanged, this, &AccountSettingsView::refresh);
    row->addWidget(deletePassword_);
    deleteCode_ = new CodeField(QStringLiteral("123456"), line);
    connect(deleteCode_, &QLineEdit::textChanged, this, &AccountSettingsView::refresh);
    row->addWidget(deleteCode_);
    delete_ = new StyledButton(L10n::tr("Delete account", "Удалить аккаунт"), QString(),
                               OutlineButtonStyle{Theme::red()}, line);
    // The fields are read at the moment of the click. The code is passed even while its field is
    // hidden, which is the case when two-factor is off.
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        account_.deleteAccount(deletePassword_->text(), deleteCode_->text());
    });
    row->addWidget(delete_);
    row->addStretch(1);
    part->addWidget(line);
    column->addWidget(deletePart_);
    return section;
}

void AccountSettingsView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // The event comes at each show, not just the first, so returning to the page asks for fresh
    // data again.
    account_.requestRefresh();
}

// In a scroll area this handler receives the paint events of the viewport, so the painter must be
// opened on viewport() and not on the view itself.
void AccountSettingsView::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), GlassPaint::dark() ? GlassPaint::alpha(Theme::fg(), 0.025)
                                                          : GlassPaint::white(0.35));
    }
    // Called after the inner block has ended: two painters must not be active on one device at the
    // same time, and the base class may open its own.
    QScrollArea::paintEvent(event);
}

// Brings the whole page in line with the current state and can be run at any time after build().
// It sends no request, so it may run on each key press.
void AccountSettingsView::refresh()
{
    const std::optional<AccountUser>& user = account_.user();
    // The title goes by whether a user is present, the choice of the face by signedIn(). Below the
    // early return the user is dereferenced without a test, so signedIn() may be true only while a
    // user is set.
    title_->setText(user ? user->email : L10n::tr("MirelTo account", "Аккаунт MirelTo"));
    const bool in = account_.signedIn();
    signedOut_->setVisible(!in);
    signedIn_->setVisible(in);
    if (!in)
        return;

    const bool busy = account_.busy();
    const bool twoFactor = user->twoFactor;
    fingerprint_->setText(ShareCrypto::fingerprint(account_.encPublicKey(), account_.signPublicKey()));
    signOut_->setEnabled(!busy);

    twoFactorStatus_->setText(twoFactor ? L10n::tr("On. A code from your authenticator app is required to sign in "
                                                   "and to reset the password.",
                                                   "Включена. Для входа и сброса пароля нужен код из приложения-"
                                                   "аутентификатора.")
                                        : L10n::tr("Off. Turn it on so a stolen password alone is not enough.",
                                                   "Выключена. Включите, чтобы одного украденного пароля было мало."));
    turnOffToggle_->setVisible(twoFactor);
    // Off without a set-up shows Turn on; off with a set-up shows the set-up row in its place; on
    // shows the Turn off toggle.
    turnOn_->setVisible(!twoFactor && !setup_);
    setupRow_->setVisible(setup_.has_value());
    if (setup_) {
        qr_->setText(setup_->uri);
        secret_->setText(setup_->secret);
        // The code's height holds the row open even where the page was laid
        // out before the code had one.
        setupRow_->setMinimumHeight(qr_->isHidden() ? 0 : qr_->sizeHint().height());
        // Drops the sizes the page's layout has cached, so the new minimum height counts in the
        // next layout pass.
        widget()->layout()->invalidate();
    }
    confirm_->setEnabled(CodeField::characters(setupCode_->text()) == CodeField::length && !busy);
    // The flag alone is not enough: if two-factor goes off by another way while the row is open,
    // the row must disappear with it.
    disableRow_->setVisible(showDisable_ && twoFactor);
    turnOff_->setEnabled(!disablePassword_->text().isEmpty() &&
                         CodeField::characters(disableCode_->text()) == CodeField::length && !busy);

    passwordToggle_->setText(showPassword_ ? L10n::tr("Cancel", "Отмена") : L10n::tr("Change…", "Сменить…"));
    passwordForm_->setVisible(showPassword_);
    const QString email = user->email;
    const qsizetype at = email.indexOf(u'@');
    // Passes the part of the email before the @. With the @ at index 4 that is the first four
    // characters; without one, indexOf() gives -1 and the whole text is used.
    newPassword_->setContext({at < 0 ? email : email.left(at)});
    changePassword_->setEnabled(!current_->text().isEmpty() && newPassword_->valid() && !busy);

    // Two sessions are the least for which there can be another one to end; with none or one the
    // link is hidden.
    revokeOthers_->setVisible(account_.sessions().size() >= 2);
    refreshSessions();
    refreshDevices();

    deletePart_->setVisible(showDelete_);
    deleteCode_->setVisible(twoFactor);
    // The code counts only with two-factor on. With it off, a password and an idle account are
    // enough, because the code field is hidden and could not be filled.
    delete_->setEnabled(!deletePassword_->text().isEmpty() && !busy &&
                        (!twoFactor || CodeField::characters(deleteCode_->text()) == CodeField::length));
}

// Rebuilds the session rows if the sessions differ from those last shown or a rebuild was forced.
// Otherwise the rows stay, with relative dates as of the last rebuild, so typing in a field does
// not make the list again.
void AccountSettingsView::refreshSessions()
{
    // The flag also covers the first run: an empty list equals the empty initial copy, and the
    // comparison alone would take it as already shown.
    if (listsShown_ && shownSessions_ == account_.sessions())
        return;
    shownSessions_ = account_.sessions();
    const RowsRebuild rebuild(sessions_);
    QVBoxLayout* rows = sessions_->content();
    // takeAt() takes the item out of the layout but leaves its widget a child of the box, so both
    // must be deleted, the widget first because the item is what leads to it.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Read once, so that all rows are measured against the same moment.
    const QDateTime now = now_();
    for (const AccountSession& s : shownSessions_) {
        QString title = s.device.isEmpty() ? QStringLiteral("—") : s.device;
        if (s.current)
            title += L10n::tr(" · this computer", " · этот компьютер");
        QWidget* content = nullptr;
        // The current session gets no button in its row; it is ended by the Sign out row above,
        // which goes through logout().
        if (!s.current) {
            auto* out = button(L10n::tr("Sign out", "Выйти"), sessions_);
            // A copy for the handler: s refers into shownSessions_, which the next rebuild
            // replaces.
            const QString id = s.id;
            connect(out, &QAbstractButton::clicked, this, [this, id] { account_.revokeSession(id); });
            content = out;
        }
        sessions_->addRow(listRow(title, L10n::tr("Active ", "Активен ") + AccountDates::relative(s.lastUsed, now, locale_),
                                  content, sessions_),
                          true);
    }
    listsShown_ = true;
}

void AccountSettingsView::refreshDevices()
{
    // The own device ID is compared too, since a new one moves the "this computer" mark even if
    // the devices are the same. While the box has no rows the rebuild runs each time, which for an
    // empty device list costs next to nothing.
    if (shownDevices_ == account_.devices() && shownDeviceID_ == account_.deviceID() && !devices_->content()->isEmpty())
        return;
    shownDevices_ = account_.devices();
    shownDeviceID_ = account_.deviceID();
    const RowsRebuild rebuild(devices_);
    QVBoxLayout* rows = devices_->content();
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AccountDeviceKey& key : shownDevices_) {
        const bool own = key.deviceId == shownDeviceID_;
        QString title = key.name.isEmpty() ? QStringLiteral("—") : key.name;
        if (own)
            title += L10n::tr(" · this computer", " · этот компьютер");
        QWidget* content = nullptr;
        if (!own) {
            auto* remove = button(L10n::tr("Remove", "Удалить"), devices_);
            // Two identifiers are in play: deviceId tells whether the key belongs to this
            // computer, while id names the entry to revoke.
            const qint64 id = key.id;
            connect(remove, &QAbstractButton::clicked, this, [this, id] { account_.revokeDevice(id); });
            content = remove;
        }
        // Made by the same function and in the same key order as the fingerprint of this computer,
        // so the text here can be compared with the one shown on the other device.
        devices_->addRow(listRow(title, ShareCrypto::fingerprint(key.encKey, key.signKey), content, devices_), true);
    }
}

void AccountSettingsView::turnOn()
{
    // A second press while a request runs would start a second set-up, and
    // the replies could leave a stale secret on screen.
    if (settingUp_)
        return;
    // Set before the task starts: should the task finish at once, setupArrived() has already
    // cleared the flag, and setting it afterwards would block Turn on for good.
    settingUp_ = true;
    account_.detach(setupTask(account_, this));
}

// Static, with its arguments in the coroutine frame, so nothing touches the view after the wait
// except through the QPointer. The account is held by reference and must live until the task ends.
Task<void> AccountSettingsView::setupTask(Account& account, QPointer<AccountSettingsView> view)
{
    std::optional<Account::TwoFactorSetup> setup;
    QString failure;
    try {
        setup = co_await account.setupTwoFactor();
    } catch (...) {
        // Catching everything keeps an exception from leaving the detached task, where no caller
        // waits for it. The text is made inside the handler because current_exception() is empty
        // outside it.
        failure = Account::describe(std::current_exception());
    }
    // With the view gone, a successful reply is dropped because nobody can see its code, but a
    // failure still reaches the account.
    if (view)
        view->setupArrived(std::move(setup), failure);
    else if (!setup)
        account.setError(failure);
}

// Takes either a set-up, with an empty failure, or no set-up and the reason. The flag is cleared
// for both, so Turn on works again after an error.
void AccountSettingsView::setupArrived(std::optional<Account::TwoFactorSetup> setup, const QString& failure)
{
    settingUp_ = false;
    if (setup)
        setup_ = std::move(setup);
    else
        account_.setError(failure);
    refresh();
}

void AccountSettingsView::confirm()
{
    if (CodeField::characters(setupCode_->text()) != CodeField::length)
        return;
    // The account keeps the callback for later, when the view may be gone. Until it runs, the code
    // and the key stay on screen; then cancelSetup() clears them.
    QPointer<AccountSettingsView> self(this);
    account_.enableTwoFactor(setupCode_->text(), [self] {
        if (self)
            self->cancelSetup();
    });
}

void AccountSettingsView::cancelSetup()
{
    // Reset before the field is cleared, because clearing emits textChanged and so runs refresh(),
    // which should already find no set-up. The call at the end is still needed: an empty field
    // emits nothing. No request is sent from here.
    setup_.reset();
    setupCode_->clear();
    refresh();
}

void AccountSettingsView::toggleDisable()
{
    showDisable_ = !showDisable_;
    refresh();
}

// Tests nothing itself; the conditions are in refresh(), which enables the button. A caller that
// goes past the button has to meet them.
void AccountSettingsView::turnOff()
{
    // The values are handed over before the fields are emptied. The row then closes without
    // waiting for the answer, so after a failure both have to be typed again.
    account_.disableTwoFactor(disablePassword_->text(), disableCode_->text());
    disablePassword_->clear();
    disableCode_->clear();
    showDisable_ = false;
    refresh();
}

void AccountSettingsView::togglePassword()
{
    showPassword_ = !showPassword_;
    refresh();
}

// Follows the same order as turnOff(): hand over the values, empty all three fields, close the
// form. It relies on refresh() having allowed the button, so the passwords are not tested here.
void AccountSettingsView::changePassword()
{
    account_.changePassword(current_->text(), newPassword_->password());
    current_->clear();
    newPassword_->setPassword(QString());
    newPassword_->setConfirm(QString());
    showPassword_ = false;
    refresh();
}

void AccountSettingsView::toggleDelete()
{
    // Copies the button's state instead of flipping the flag, so the two cannot drift apart.
    // Calling this without changing the button leaves the section as it is.
    showDelete_ = deleteToggle_->isChecked();
    refresh();
}

} // namespace mirelto
