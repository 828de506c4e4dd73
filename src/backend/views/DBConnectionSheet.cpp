/*
 * Runs the dialog that edits a copy of one database connection: typing goes straight into that
 * copy, and the workspace gets it on save. The constructor builds the SQLite and the server fields
 * together, and showKind shows the group that fits the current kind. The password travels apart
 * from the connection in password_, with passwordKnown_ telling whether that text may be used; a
 * keyring read may fill it in later, after the user has begun to type. A test opens a temporary
 * session whose callback may come after the dialog is gone, and showTest redraws the button and
 * the result from the test state.
 */
#include "backend/views/DBConnectionSheet.h"

#include "backend/DBKeychain.h"
#include "backend/DBSession.h"
#include "backend/DBSheetRules.h"
#include "backend/DBWorkspace.h"
#include "localisation/FeatureStrings.h"
#include "platform/KeychainStore.h"
#include "ui/Theme.h"
#include "ui/views/GlassField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Puts a caption above the content and returns the box that holds both. The content is reparented
// here, so callers can pass widgets made without a parent; from then on the box owns it.
QWidget* labeled(const QString& label, QWidget* content, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new ThemedLabel(label, ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, box));
    content->setParent(box);
    column->addWidget(content);
    return box;
}

// The object name is what field() searches by, so changing one means changing its callers too. The
// field has no parent until a layout or labeled() takes it in.
GlassField* makeField(const char* name, const QString& hint, bool mono, bool secure, const QString& text)
{
    auto* f = new GlassField(hint, mono, secure);
    f->setObjectName(QString::fromLatin1(name));
    f->setText(text);
    // setText leaves the cursor at the end, which would scroll a long path so that only its tail
    // shows.
    f->setCursorPosition(0);
    return f;
}

QHBoxLayout* row(QWidget* host, int spacing)
{
    auto* r = new QHBoxLayout(host);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

} // namespace

// The text fields are wired through textEdited, which fires for typing but not for setText. Code
// that fills a field must therefore store the value itself, and filling one is never mistaken for
// typing.
DBConnectionSheet::DBConnectionSheet(DBWorkspace& workspace, DBConnection connection, QWidget* parent)
    : QDialog(parent)
    , workspace_(workspace)
    , connection_(std::move(connection))
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    title_ = new ThemedLabel(title(), ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); }, this);
    setWindowTitle(title_->text());
    column->addWidget(title_);
    kinds_ = new SegmentedPills({{int(DBKind::postgres), QStringLiteral("PostgreSQL")},
                                 {int(DBKind::sqlite), QStringLiteral("SQLite")},
                                 {int(DBKind::redis), QStringLiteral("Redis")}},
                                int(connection_.kind), this);
    column->addWidget(kinds_, 0, Qt::AlignLeft);

    GlassField* name = makeField("name", BL::t("Optional", "Необязательно"), false, false, connection_.name);
    column->addWidget(labeled(BL::t("Name", "Имя"), name, this));
    connect(name, &QLineEdit::textEdited, this, [this](const QString& t) { connection_.name = t; });

    // SQLite: the file alone.
    file_ = new QWidget(this);
    {
        // The row starts without a parent and gets one from labeled() below; the path field gets
        // its own from the row's layout.
        auto* fileRow = new QWidget;
        QHBoxLayout* r = row(fileRow, 6);
        GlassField* path = makeField("path", QStringLiteral("/path/to/app.sqlite"), true, false, connection_.path);
        r->addWidget(path, 1);
        choose_ = new StyledButton(BL::t("Choose…", "Выбрать…"), QString(), GlassButtonStyle {30}, fileRow);
        r->addWidget(choose_);
        connect(path, &QLineEdit::textEdited, this, [this](const QString& t) { connection_.path = t; });
        connect(choose_, &QAbstractButton::clicked, this, [this, path] {
            // An empty optional leaves the path as it was.
            if (const auto chosen = DBWorkspace::chooseSQLite()) {
                connection_.path = *chosen;
                path->setText(*chosen);
            }
        });
        auto* fileColumn = new QVBoxLayout(file_);
        fileColumn->setContentsMargins(0, 0, 0, 0);
        fileColumn->addWidget(labeled(BL::t("File", "Файл"), fileRow, file_));
    }
    column->addWidget(file_);

    // PostgreSQL and Redis: the server, the login, the database, TLS.
    network_ = new QWidget(this);
    {
        auto* networkColumn = new QVBoxLayout(network_);
        networkColumn->setContentsMargins(0, 0, 0, 0);
        networkColumn->setSpacing(12);
        // Port and database number keep only what reads as a number.
        auto numberField = [this](const char* fieldName, const QString& hint, qint64 DBConnection::*member) {
            // The member pointer lets the port and the Redis database number share this code: the
            // start value is read through it and edits are written back through it.
            GlassField* f = makeField(fieldName, hint, true, false, QString::number(connection_.*member));
            f->setFixedWidth(90);
            connect(f, &QLineEdit::textEdited, this, [this, f, member](const QString& t) {
                connection_.*member = DBSheetRules::number(t);
                const QString shown = QString::number(connection_.*member);
                // The text is replaced only when it differs from the number kept. If 5432 is typed
                // and stored, it reads back the same and the cursor stays put; anything else is
                // swapped for the stored number, and the cursor jumps to the end.
                if (shown != t)
                    f->setText(shown);
            });
            return f;
        };

        auto* server = new QWidget(network_);
        QHBoxLayout* serverRow = row(server, 8);
        GlassField* host = makeField("host", QStringLiteral("localhost"), true, false, connection_.host);
        connect(host, &QLineEdit::textEdited, this, [this](const QString& t) { connection_.host = t; });
        serverRow->addWidget(labeled(BL::t("Host", "Хост"), host, server), 1);
        serverRow->addWidget(labeled(BL::t("Port", "Порт"),
                                     numberField("port", QString::number(DBSheetRules::defaultPort(connection_.kind)),
                                                 &DBConnection::port),
                                     server));
        networkColumn->addWidget(server);

        auto* login = new QWidget(network_);
        QHBoxLayout* loginRow = row(login, 8);
        GlassField* user = makeField("user", DBSheetRules::userHint(connection_.kind), true, false, connection_.user);
        connect(user, &QLineEdit::textEdited, this, [this](const QString& t) { connection_.user = t; });
        GlassField* password = makeField("password", QStringLiteral("••••"), true, true, QString());
        // Typing marks the password as known at once, so a keyring answer that comes later does
        // not overwrite it. Clearing the field counts as typing too.
        connect(password, &QLineEdit::textEdited, this, [this](const QString& t) {
            password_ = t;
            passwordKnown_ = true;
        });
        loginRow->addWidget(labeled(BL::t("User", "Пользователь"), user, login), 1);
        loginRow->addWidget(labeled(BL::t("Password", "Пароль"), password, login), 1);
        networkColumn->addWidget(login);

        redisRow_ = labeled(BL::t("Database number", "Номер базы данных"),
                            numberField("redisDB", QStringLiteral("0"), &DBConnection::redisDB), network_);
        networkColumn->addWidget(redisRow_, 0, Qt::AlignLeft);
        GlassField* database = makeField("database", QStringLiteral("postgres"), true, false, connection_.database);
        connect(database, &QLineEdit::textEdited, this, [this](const QString& t) { connection_.database = t; });
        databaseRow_ = labeled(BL::t("Database", "База данных"), database, network_);
        networkColumn->addWidget(databaseRow_);

        tls_ = new QCheckBox(BL::t("Use TLS", "Использовать TLS"), network_);
        tls_->setFont(Theme::systemFont(12));
        tls_->setChecked(connection_.tls);
        connect(tls_, &QCheckBox::toggled, this, [this](bool on) { connection_.tls = on; });
        networkColumn->addWidget(tls_);
        note_ = new ThemedLabel(BL::t("The password is stored in the system keyring, not in the connections file.",
                                      "Пароль хранится в системной связке ключей, а не в файле подключений."),
                                ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, network_);
        note_->setObjectName(QStringLiteral("keyringNote"));
        note_->setWordWrap(true);
        networkColumn->addWidget(note_);
    }
    column->addWidget(network_);

    // The colour callback reads testOK_, so showTest refreshes the label after a test has changed
    // that flag.
    result_ = new ThemedLabel(QString(), [this] { return testOK_ ? Theme::green() : Theme::red(); },
                              [] { return Theme::systemFont(11.5); }, this);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    result_->setWordWrap(true);
    // At most four lines; the whole text is still what a copy takes.
    result_->setMaximumHeight(4 * QFontMetrics(Theme::systemFont(11.5)).lineSpacing() + 2);
    result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(result_);

    auto* buttons = new QHBoxLayout;
    test_ = new StyledButton(BL::t("Test", "Проверить"), QString(), GlassButtonStyle {30}, this);
    // A child of the button but in no layout, so showTest has to place it by hand.
    spinner_ = new Spinner(14, test_);
    spinner_->hide();
    buttons->addWidget(test_);
    buttons->addStretch(1);
    auto* cancel = new StyledButton(BL::t("Cancel", "Отмена"), QString(), GlassButtonStyle {30}, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* saveButton = new StyledButton(BL::t("Save", "Сохранить"), QString(), GlassButtonStyle {30}, this);
    saveButton->setObjectName(QStringLiteral("save"));
    auto* connectButton = new StyledButton(BL::t("Save and connect", "Сохранить и подключиться"), QString(),
                                           AccentGlassButtonStyle {30}, this);
    connectButton->setObjectName(QStringLiteral("saveAndConnect"));
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    buttons->addWidget(connectButton);
    column->addLayout(buttons);

    connect(kinds_, &SegmentedPills::selectionChanged, this, [this](const QVariant& v) { pickKind(DBKind(v.toInt())); });
    connect(test_, &QAbstractButton::clicked, this, &DBConnectionSheet::test);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QAbstractButton::clicked, this, &DBConnectionSheet::save);
    connect(connectButton, &QAbstractButton::clicked, this, &DBConnectionSheet::saveAndConnect);

    // The keyring read starts after the fields are built because its answer writes to the note and
    // the password field.
    if (connection_.kind == DBKind::sqlite)
        passwordKnown_ = true;
    else
        readKeyring();
    showKind();
    showTest();
    // The fields first; the pills stay a Tab away.
    name->setFocus();
}

// The heading and the window title take this once, in the constructor, so they do not follow later
// edits of the name.
QString DBConnectionSheet::title() const
{
    return DBSheetRules::title(workspace_.connections(), connection_);
}

// Searches the sheet's whole widget tree, so a field is found only once it has been parented into
// the sheet. An unknown name gives null.
GlassField* DBConnectionSheet::field(const char* name) const
{
    return findChild<GlassField*>(QString::fromLatin1(name));
}

// Sets both sides by hand: setText alone would change the field and leave the old text in
// password_.
void DBConnectionSheet::setPassword(const QString& text)
{
    password_ = text;
    field("password")->setText(text);
}

void DBConnectionSheet::readKeyring()
{
    // Set when the read starts, not when it answers, so changing kinds while one is pending does
    // not start a second.
    keyringRead_ = true;
    struct Read {
        KeychainRead read;
        bool held = false;
    };
    // The keyring may block (D-Bus, an unlock prompt): the field fills in
    // when it answers, unless the developer typed into it first.
    KeychainStore::runAsync<Read>(
        this, [id = connection_.id] { return Read {DBKeychain::password(id), DBKeychain::isHeld(id)}; },
        [this](Read r) {
            // A failed read changes the note as well, so this has to come before the early return
            // below.
            if (r.read.failed() || r.held)
                note_->setText(DBKeychain::heldNotice());
            // After a failure the password stays unknown unless it was typed, and passwordToUse
            // gives a save no value instead of the empty field's text.
            if (passwordKnown_ || r.read.failed())
                return;
            // Finding nothing stored is an answer too: the password is then empty but known,
            // unlike after a failed read.
            passwordKnown_ = true;
            setPassword(r.read.found() ? r.read.value : QString());
        });
}

void DBConnectionSheet::pickKind(DBKind kind)
{
    // Picking the current kind again must not put the connection's values through changeKind a
    // second time.
    if (kind == connection_.kind)
        return;
    DBSheetRules::changeKind(connection_, kind);
    kinds_->setSelection(int(kind));
    // changeKind works on the connection alone, so the field has to be given the port it now
    // holds.
    field("port")->setText(QString::number(connection_.port));
    showKind();
    // A SQLite file needed no keyring; a server's password does.
    if (!keyringRead_ && kind != DBKind::sqlite)
        readKeyring();
}

// PostgreSQL and Redis share the server, login and TLS fields and differ in one row each. Only
// visibility and hints change here; hidden fields keep their text.
void DBConnectionSheet::showKind()
{
    const DBKind kind = connection_.kind;
    file_->setVisible(kind == DBKind::sqlite);
    network_->setVisible(kind != DBKind::sqlite);
    redisRow_->setVisible(kind == DBKind::redis);
    databaseRow_->setVisible(kind == DBKind::postgres);
    field("port")->setPlaceholderText(QString::number(DBSheetRules::defaultPort(kind)));
    field("user")->setPlaceholderText(DBSheetRules::userHint(kind));
    // The layout is settled first so that adjustSize sees the new set of visible rows. The width
    // is fixed, so only the height follows.
    layout()->activate();
    adjustSize();
}

// Draws the test state without changing it, so the state has to be set before the call, both when
// a test starts and when it ends.
void DBConnectionSheet::showTest()
{
    result_->setVisible(!testResult_.isEmpty());
    result_->setText(testResult_);
    result_->refresh();
    test_->setEnabled(!testing_);
    if (testing_) {
        // The spinner stands in for the title at the button's width.
        test_->setFixedSize(test_->size().isValid() && test_->width() > 0 ? test_->size() : test_->sizeHint());
        // Cleared only after the size is fixed, or the button could shrink with its title. The
        // spinner is centred from that size: 14 pixels in a 90 pixel wide button start at (90 -
        // 14) / 2 = 38.
        test_->setText(QString());
        spinner_->move((test_->width() - spinner_->width()) / 2, (test_->height() - spinner_->height()) / 2);
        spinner_->show();
    } else {
        spinner_->hide();
        test_->setText(BL::t("Test", "Проверить"));
        // setFixedSize set the minimum and the maximum alike, so both are released before the
        // button can follow its title again.
        test_->setMinimumSize(0, 0);
        test_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    layout()->activate();
    adjustSize();
}

// No value means there is no password to hand over, either because SQLite takes none or because it
// is not known yet. A known password that happens to be empty is still returned as a value.
std::optional<QString> DBConnectionSheet::passwordToUse() const
{
    if (connection_.kind == DBKind::sqlite)
        return std::nullopt;
    if (!passwordKnown_)
        return std::nullopt;
    return password_;
}

// Tries the connection as edited, saved or not. One test runs at a time; a call during another
// returns at once.
void DBConnectionSheet::test()
{
    if (testing_)
        return;
    testing_ = true;
    // Dropped before the redraw, so the last test's message does not stay beside the spinner.
    testResult_.clear();
    showTest();
    // Until the stored password has been read the session reads it itself;
    // after that it uses what the field shows, saved or not.
    const std::optional<QString> password = connection_.kind == DBKind::sqlite ? std::optional<QString>(QString())
                                                                               : passwordToUse();
    // The temporary session outlives the sheet if need be: closing the sheet
    // does not stop the test, and its session is still closed.
    auto* session = new DBSession(connection_, workspace_.factory(), nullptr, password);
    // Turns null when the sheet is destroyed, so the callback can skip the sheet and still finish
    // with the session.
    QPointer<DBConnectionSheet> self = this;
    session->open([session, self] {
        if (self) {
            self->testing_ = false;
            self->testOK_ = session->connected();
            self->testResult_ = self->testOK_ ? BL::t("Connection works", "Подключение работает") : session->error();
            self->showTest();
        }
        // The outcome and the error text are read above, before the session is closed.
        session->close();
        // This runs inside the session's own callback, where deleting it outright would remove an
        // object still in use on the stack.
        session->deleteLater();
        // Sent last, so a listener finds testing() false and the session already closed.
        if (self)
            Q_EMIT self->testFinished();
    });
}

void DBConnectionSheet::save()
{
    workspace_.save(connection_, passwordToUse());
    accept();
}

// Saving comes first so that the workspace has been given the edited connection before it is asked
// to open it. save() also accepts the dialog, so the sheet closes without waiting for the
// connection.
void DBConnectionSheet::saveAndConnect()
{
    save();
    workspace_.connectTo(connection_);
}

void DBConnectionSheet::keyPressEvent(QKeyEvent* event)
{
    // Return is the default action wherever the focus is, as Escape is the
    // cancel one (QDialog's own).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // The key is not passed on afterwards, since QDialog would click its default push button
        // as well.
        saveAndConnect();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace mirelto
