/*
 * Builds the settings page for updates and keeps it in step with the updater and the telemetry
 * switch. The constructor lays out the widgets, connects user actions to setters on the two
 * models, and connects the models' change signals to refresh(). That method copies the current
 * state into the status line, the action button and the switches, so no widget holds state of its
 * own that matters. Both models are held by reference and have to outlive the page.
 */
#include "updater/views/UpdatesSettingsView.h"

#include "localisation/L10n.h"
#include "ui/Theme.h"
#include "ui/views/AppIconView.h"
#include "ui/views/Box.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Row.h"
#include "ui/views/StyledButton.h"
#include "ui/views/WrappedText.h"
#include "updater/Telemetry.h"
#include "updater/Updater.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mirelto {

// Converts the time to the local zone, then formats date and time separately, because only the
// date uses an adapted pattern. For a locale whose long format is "dddd, MMMM d, yyyy" the steps
// give "MMMM d, yyyy" and then "MMM d, yyyy".
QString UpdatesSettingsView::checkedAt(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    // The locale's long date without the weekday and with short month names.
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // The two alternatives take the separator along with the weekday, whether the weekday leads
    // ("dddd, d MMMM") or trails ("yyyy, dddd"), so no stray comma stays behind.
    pattern.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}")));
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime local = when.toLocalTime();
    return locale.toString(local.date(), pattern.trimmed()) + u' ' + locale.toString(local.time(), QLocale::ShortFormat);
}

// The order of the tests is the priority: a running check hides everything else, and an available
// update hides an earlier error. The time of the last check appears only when nothing more
// specific applies, and it is tested for presence before it is dereferenced.
QString UpdatesSettingsView::status(const Updater& u)
{
    if (u.checking())
        return L10n::tr("Checking…", "Проверяю…");
    if (u.available())
        return L10n::tr(L10nText::of("Version {1} is available", u.available()->version),
                        L10nText::of("Доступна версия {1}", u.available()->version));
    if (u.upToDate())
        return L10n::tr("You have the latest version", "У вас последняя версия");
    if (!u.error().isEmpty())
        return u.error();
    if (!u.lastCheck())
        return L10n::tr("Not checked yet", "Ещё не проверялось");
    return L10n::tr("Last checked ", "Последняя проверка ") + checkedAt(*u.lastCheck());
}

UpdatesSettingsView::UpdatesSettingsView(Updater& updater, Telemetry& telemetry, QWidget* parent)
    : QWidget(parent), updater_(updater), telemetry_(telemetry)
{
    setObjectName(QStringLiteral("updatesSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* iconFrame = new QWidget(this);
    iconFrame->setFixedSize(56, 56);
    auto* iconLayout = new QVBoxLayout(iconFrame);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new AppIconView(45, false, iconFrame), 0, Qt::AlignCenter);
    header->addWidget(iconFrame, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(QStringLiteral("MirelTo ") + updater_.current(), ThemedLabel::primary(),
                                  [] { return Theme::systemFont(20, QFont::DemiBold); }, this);
    // With the Ignored policy the layout disregards the label's preferred width, so a long version
    // is elided instead of widening the page.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    // A failure's message can be long (what to do instead): it wraps whole.
    status_ = new WrappedText([this] { return updater_.error().isEmpty() ? Theme::secondaryText() : Theme::red(); },
                              [] { return Theme::systemFont(11); }, this);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->setObjectName(QStringLiteral("updateStatus"));
    texts->addWidget(status_);
    // The stretch gives the texts all the width that the icon and the action button leave over.
    header->addLayout(texts, 1);
    action_ = new StyledButton(QString(), QString(), GlassButtonStyle{}, this);
    action_->setObjectName(QStringLiteral("updateAction"));
    // The choice is made from the updater's state at the moment of the click, by the same test
    // refresh() uses for the button's label, so no handler has to be swapped when the label
    // changes.
    connect(action_, &QAbstractButton::clicked, this, [this] {
        if (updater_.available())
            updater_.setShowUpdate(true);
        else
            updater_.check(true);
    });
    header->addWidget(action_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* card = new Box(this);
    autoCheck_ = Row::switchControl(card);
    // The switch only reports the user's choice. If the setting changes elsewhere, the updater's
    // signal brings the new value back through refresh().
    connect(autoCheck_, &QCheckBox::toggled, this, [this](bool on) { updater_.setAutoCheck(on); });
    card->addRow(new Row(L10n::tr("Check for updates automatically", "Проверять обновления автоматически"),
                         L10n::tr("On launch and every 6 hours", "При запуске и каждые 6 часов"), autoCheck_, card, 12));
    autoInstall_ = Row::switchControl(card);
    connect(autoInstall_, &QCheckBox::toggled, this, [this](bool on) { updater_.setAutoInstall(on); });
    card->addRow(new Row(L10n::tr("Install updates automatically", "Устанавливать обновления автоматически"),
                         L10n::tr("Downloads in the background and relaunches MirelTo",
                                  "Скачивает в фоне и перезапускает MirelTo"),
                         autoInstall_, card, 12),
                 true);
    show_ = new StyledButton(L10n::tr("Show", "Показать"), QString(), GlassButtonStyle{}, card);
    connect(show_, &QAbstractButton::clicked, this, [this] { updater_.showCurrentNotes(); });
    card->addRow(new Row(L10n::tr("What's new", "Что нового"),
                         L10n::tr(L10nText::of("Release notes for {1}", updater_.current()),
                                  L10nText::of("Изменения в версии {1}", updater_.current())),
                         show_, card, 12),
                 true);
    column->addWidget(card);

    auto* note = new ThemedLabel(
        L10n::tr("Updates are checked against a SHA-256 checksum and must carry MirelTo's release signature.",
                 "Обновления проверяются по SHA-256 и должны нести подпись выпуска MirelTo."),
        ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this);
    note->setWordWrap(true);
    column->addWidget(note);

    auto* privacy = new QVBoxLayout;
    privacy->setSpacing(8);
    privacy->addWidget(new ThemedLabel(L10n::tr("Privacy", "Приватность"), ThemedLabel::primary(),
                                       [] { return Theme::systemFont(12, QFont::Medium); }, this));
    auto* privacyCard = new Box(this);
    statistics_ = Row::switchControl(privacyCard);
    connect(statistics_, &QCheckBox::toggled, this, [this](bool on) { telemetry_.setEnabled(on); });
    privacyCard->addRow(new Row(
        L10n::tr("Send anonymous usage statistics", "Отправлять анонимную статистику"),
        L10n::tr("App version, system version, language and which tools are opened. Never logs, requests, URLs or "
                 "data from your apps.",
                 "Версия приложения и системы, язык и какие инструменты открываются. Никогда не отправляются логи, "
                 "запросы, адреса и данные ваших приложений."),
        statistics_, privacyCard, 12));
    privacy->addWidget(privacyCard);
    column->addLayout(privacy);
    // Spare height collects below the last card, which keeps the sections together at the top.
    column->addStretch(1);

    // These signals share one slot because refresh() reads the complete state each time; the order
    // in which they arrive does not matter.
    for (auto signal : {&Updater::checkingChanged, &Updater::availableChanged, &Updater::upToDateChanged,
                        &Updater::errorChanged, &Updater::lastCheckChanged, &Updater::autoCheckChanged,
                        &Updater::autoInstallChanged})
        connect(&updater_, signal, this, &UpdatesSettingsView::refresh);
    connect(&telemetry_, &Telemetry::enabledChanged, this, &UpdatesSettingsView::refresh);
    // Has to come after the widgets are created, since refresh() uses the status line, the action
    // button and all three switches without null checks.
    refresh();
}

void UpdatesSettingsView::refresh()
{
    status_->setText(status(updater_));
    status_->refresh();
    const bool offer = bool(updater_.available());
    action_->setText(offer ? L10n::tr("Update…", "Обновить…") : L10n::tr("Check now", "Проверить"));
    // The two styles are different types, so both branches are converted to ButtonStyle to give
    // the conditional expression one type.
    action_->setStyle(offer ? ButtonStyle(AccentGlassButtonStyle{}) : ButtonStyle(GlassButtonStyle{}));
    // An offered update stays pressable even during a check, while "Check now" is disabled until
    // the running check ends.
    action_->setEnabled(offer || !updater_.checking());
    // The two labels differ in length, so the header layout needs the new size hint.
    action_->updateGeometry();
    for (auto [box, on] : {std::pair{autoCheck_, updater_.autoCheck()}, std::pair{autoInstall_, updater_.autoInstall()},
                           std::pair{statistics_, telemetry_.enabled()}}) {
        // Without the blocker, setChecked() would emit toggled and the handlers would write the
        // value just read back into the model. The blocker lives for one pass of the loop, so user
        // clicks are reported again right afterwards.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
}

// Handles Return and Enter for the page when the focused child leaves the key unhandled and it
// travels up to this widget.
void UpdatesSettingsView::keyPressEvent(QKeyEvent* event)
{
    // Return is the default action only while it means "Update…".
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier, so that flag is masked out before the
    // test. Shift+Return or Ctrl+Return still fails it and goes to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && updater_.available()) {
        updater_.setShowUpdate(true);
        // Returning without the base call leaves the event accepted, so the key does not travel on
        // to the parent.
        return;
    }
    // The base implementation ignores the event, which lets a parent widget handle the key.
    QWidget::keyPressEvent(event);
}

void UpdatesSettingsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A faint translucent tint over whatever lies behind the page: the foreground colour in dark
    // mode, white in light mode.
    p.fillRect(rect(), GlassPaint::dark() ? GlassPaint::alpha(Theme::fg(), 0.025) : GlassPaint::white(0.35));
}

} // namespace mirelto
