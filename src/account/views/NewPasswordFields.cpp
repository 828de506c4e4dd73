/*
 * Collects a new password and its repetition and keeps a cached verdict on the pair. Edits, new
 * context words, the reveal switch and theme changes end in refresh(), which derives the visible
 * rows, the strength and the verdict from the field texts. While the password is revealed, the
 * repetition is hidden and is filled from it. With the password hidden, passwordChanged() goes out
 * before refresh(), so a handler that calls valid() then still gets the previous verdict.
 */
#include "account/views/NewPasswordFields.h"

#include "service/PasswordStrength.h"
#include "account/views/PasswordStrengthBar.h"
#include "api/TestData.h"
#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassField.h"
#include "ui/views/StyledButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mirelto {

namespace {

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::systemFont(10));
    return label;
}

// Changes one role in a copy of the label's own palette, so its other colours stay as they are.
void paint(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

NewPasswordFields::NewPasswordFields(QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(6);
    password_ = new GlassField(L10n::tr("New password", "Новый пароль"), false, true, this);
    revealButton_ = new StyledButton(QString(), Symbols::name("eye"), GlassIconButtonStyle{26, false}, this);
    revealButton_->setToolTip(L10n::tr("Show password", "Показать пароль"));
    revealButton_->setAccessibleName(revealButton_->toolTip());
    generateButton_ = new StyledButton(QString(), Symbols::name("wand.and.stars"), GlassIconButtonStyle{26, false}, this);
    generateButton_->setToolTip(L10n::tr(
        "Creates a random 20-character password and copies it. Save it in your password manager.",
        "Создаёт случайный пароль из 20 символов и копирует его. Сохраните его в менеджере паролей."));
    generateButton_->setAccessibleName(L10n::tr("Generate", "Создать"));
    fields->addWidget(password_, 1);
    fields->addWidget(revealButton_);
    fields->addWidget(generateButton_);
    stack->addLayout(fields);

    confirm_ = new GlassField(L10n::tr("Repeat password", "Повторите пароль"), false, true, this);
    stack->addWidget(confirm_);

    // The labels share one row, so hiding it for an empty password hides them whatever their own
    // visibility says.
    strengthRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(strengthRow_);
    row->setContentsMargins(0, 0, 0, 0);
    bar_ = new PasswordStrengthBar(strengthRow_);
    differ_ = caption(L10n::tr("Passwords differ", "Пароли не совпадают"), strengthRow_);
    copiedLabel_ = caption(L10n::tr("Copied to clipboard", "Скопировано в буфер обмена"), strengthRow_);
    row->addWidget(bar_);
    row->addStretch(1);
    row->addWidget(differ_);
    row->addWidget(copiedLabel_);
    stack->addWidget(strengthRow_);

    connect(password_, &QLineEdit::textChanged, this, &NewPasswordFields::passwordEdited);
    connect(confirm_, &QLineEdit::textChanged, this, [this](const QString& text) {
        Q_EMIT confirmChanged(text);
        refresh();
    });
    connect(password_, &QLineEdit::returnPressed, this, &NewPasswordFields::submitted);
    connect(confirm_, &QLineEdit::returnPressed, this, &NewPasswordFields::submitted);
    connect(revealButton_, &QAbstractButton::clicked, this, [this] { setRevealed(!reveal_); });
    connect(generateButton_, &QAbstractButton::clicked, this, &NewPasswordFields::generate);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &NewPasswordFields::refresh);
    // No signal has fired yet, so the echo mode, the icon and the hidden rows get their first
    // state here.
    refresh();
}

QString NewPasswordFields::password() const
{
    return password_->text();
}

QString NewPasswordFields::confirm() const
{
    return confirm_->text();
}

void NewPasswordFields::setPassword(const QString& text)
{
    // setText() moves the cursor to the end and drops the undo history even for an equal text, so
    // a form may hand back what passwordChanged() gave it without disturbing the typing.
    if (password_->text() != text)
        password_->setText(text);
}

void NewPasswordFields::setConfirm(const QString& text)
{
    if (confirm_->text() != text)
        confirm_->setText(text);
}

void NewPasswordFields::setContext(const QStringList& words)
{
    if (context_ == words)
        return;
    context_ = words;
    refresh();
}

void NewPasswordFields::setRevealed(bool on)
{
    // Going back to hidden leaves the copied text in the repetition, so the pair still matches
    // until one of them is edited.
    reveal_ = on;
    // While the repetition is hidden it follows the password.
    if (reveal_)
        setConfirm(password());
    refresh();
}

bool NewPasswordFields::valid() const
{
    return valid_;
}

void NewPasswordFields::generate()
{
    const QString generated = TestData::password(20, true);
    // Sets the fields one after the other, each with its own signals and refresh(). If the pair
    // was valid and hidden, validity can turn false here and true again at the next line.
    setPassword(generated);
    setConfirm(generated);
    setRevealed(true);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(generated);
    // Stays set while the password is edited; passwordEdited() resets it once the field is empty.
    copied_ = true;
    refresh();
}

void NewPasswordFields::passwordEdited()
{
    if (reveal_)
        setConfirm(password());
    if (copied_ && password().isEmpty())
        copied_ = false;
    Q_EMIT passwordChanged(password());
    refresh();
}

void NewPasswordFields::refresh()
{
    password_->setEchoMode(reveal_ ? QLineEdit::Normal : QLineEdit::Password);
    revealButton_->setIcon(Symbols::name(reveal_ ? "eye.slash" : "eye"));
    confirm_->setVisible(!reveal_);
    const QString text = password();
    strengthRow_->setVisible(!text.isEmpty());
    // Once per change: a pasted 64 KiB password is scored here.
    const PasswordStrength strength = PasswordStrength::evaluate(text, context_);
    bar_->setStrength(strength);
    // An empty repetition shows no warning: "abc" against "" leaves the label hidden although the
    // pair is not valid, and "abc" against "ab" shows it.
    differ_->setVisible(!reveal_ && !confirm().isEmpty() && confirm() != text);
    copiedLabel_->setVisible(copied_);
    paint(differ_, Theme::red());
    paint(copiedLabel_, Theme::secondaryText());
    differ_->setFont(Theme::systemFont(10));
    copiedLabel_->setFont(Theme::systemFont(10));
    const bool now = strength.acceptable() && text == confirm();
    if (now != valid_) {
        // Stored before the signal, so a handler that calls valid() gets the new verdict; an
        // unchanged verdict sends no signal.
        valid_ = now;
        Q_EMIT validChanged();
    }
}

} // namespace mirelto
