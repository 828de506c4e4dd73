/*
 * Builds a settings page of two cards whose controls keep no settings of their own: the guide
 * center holds the values. A user's change goes from a control's signal to a setter on guide_. The
 * center's change signals then lead to refresh(), which copies the center's values back into the
 * controls with their signals blocked, so the copy never turns into another write. The two buttons
 * send the center a request instead of a value.
 */
#include "guide/views/GuideSettingsView.h"

#include "guide/GuideCenter.h"
#include "localisation/L10n.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Box.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Row.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mirelto {

namespace {

ThemedLabel* sectionTitle(const QString& text, QWidget* parent)
{
    return new ThemedLabel(text, ThemedLabel::primary(), [] { return Theme::systemFont(12, QFont::Medium); }, parent);
}

} // namespace

const std::vector<double>& GuideSettingsView::delays()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<double> list = {10, 25, 45, 90};
    return list;
}

GuideSettingsView::GuideSettingsView(GuideCenter& guide, QWidget* parent) : QWidget(parent), guide_(guide)
{
    setObjectName(QStringLiteral("guideSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);

    column->addWidget(sectionTitle(L10n::tr("Tips", "Подсказки"), this));
    auto* tipsCard = new Box(this);
    tips_ = Row::switchControl(tipsCard);
    tips_->setObjectName(QStringLiteral("tipsSwitch"));
    // toggled also fires when code changes the switch, which is why refresh() has to block signals
    // before it calls setChecked.
    connect(tips_, &QCheckBox::toggled, this, [this](bool on) { guide_.setTipsEnabled(on); });
    tipsCard->addRow(new Row(L10n::tr("Show tips when I stop for a while", "Показывать подсказки, когда я задумался"),
                             QString(), tips_, tipsCard, 12));
    delay_ = new QComboBox(tipsCard);
    delay_->setObjectName(QStringLiteral("delayPicker"));
    for (double seconds : delays()) {
        // The whole number is for the label; the item's data keeps the double. For 25 the entry
        // reads "25 seconds" and carries 25.0, which refresh() later looks up with findData.
        const int whole = int(seconds);
        delay_->addItem(L10n::tr(L10nText::of("{1} seconds", whole), L10nText::of("{1} сек", whole)), seconds);
    }
    // activated reports a choice made by the user, not an index set by code, and the delay is read
    // from the item's data rather than from its text.
    connect(delay_, &QComboBox::activated, this, [this](int i) { guide_.setIdleDelay(delay_->itemData(i).toDouble()); });
    tipsCard->addRow(new Row(L10n::tr("Show a tip after", "Показывать подсказку через"), QString(), delay_, tipsCard, 12),
                     true);
    column->addWidget(tipsCard);
    auto* note = new ThemedLabel(
        L10n::tr("Tips appear only where you create something: rules, tests, API requests, commands, state and storage "
                 "edits. Typing hides them.",
                 "Подсказки появляются только там, где вы что-то создаете: правила, тесты, API-запросы, команды, правка "
                 "состояния и хранилища. Набор текста их скрывает."),
        ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addSpacing(12);

    column->addWidget(sectionTitle(L10n::tr("Tutorial", "Обучение"), this));
    auto* tutorialCard = new Box(this);
    intros_ = Row::switchControl(tutorialCard);
    intros_->setObjectName(QStringLiteral("introsSwitch"));
    connect(intros_, &QCheckBox::toggled, this, [this](bool on) { guide_.setIntrosEnabled(on); });
    tutorialCard->addRow(new Row(L10n::tr("Explain each tab the first time I open it",
                                          "Объяснять вкладку при первом открытии"),
                                 QString(), intros_, tutorialCard, 12));
    auto* actions = new QWidget(tutorialCard);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(12, 10, 12, 10);
    buttons->setSpacing(8);
    tour_ = new StyledButton(L10n::tr("Start the tutorial", "Пройти обучение"), QString(), GlassButtonStyle{}, actions);
    tour_->setObjectName(QStringLiteral("startTour"));
    // The page just raises a flag in the center; it does not build or show the tour itself.
    connect(tour_, &QAbstractButton::clicked, this, [this] { guide_.setShowTour(true); });
    reset_ = new StyledButton(L10n::tr("Show all tips again", "Показать все подсказки заново"), QString(),
                              GlassButtonStyle{}, actions);
    reset_->setObjectName(QStringLiteral("resetTips"));
    mark_ = new QLabel(actions);
    mark_->setObjectName(QStringLiteral("resetDone"));
    mark_->setPixmap(Symbols::pixmap(Symbols::name("checkmark"), 14, Theme::green(), devicePixelRatioF()));
    // The mark takes no room until a reset has been made. Nothing in this class hides it again
    // afterwards.
    mark_->hide();
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        guide_.resetAll();
        mark_->show();
    });
    buttons->addWidget(tour_);
    buttons->addWidget(reset_);
    buttons->addWidget(mark_);
    buttons->addStretch(1);
    tutorialCard->addRow(actions, true);
    column->addWidget(tutorialCard);
    column->addStretch(1);

    // The three signals can share one loop because they have the same signature; a signal with
    // other parameters would need its own connect.
    for (auto signal : {&GuideCenter::tipsEnabledChanged, &GuideCenter::introsEnabledChanged,
                        &GuideCenter::idleDelayChanged})
        connect(&guide_, signal, this, &GuideSettingsView::refresh);
    // The connections report later changes only, so the first values have to be fetched here,
    // after the controls exist.
    refresh();
}

// Safe to call repeatedly, since it reads everything afresh from the center and writes nothing
// back to it.
void GuideSettingsView::refresh()
{
    for (auto [box, on] : {std::pair{tips_, guide_.tipsEnabled()}, std::pair{intros_, guide_.introsEnabled()}}) {
        // One blocker per switch, released at the end of each pass. Without it setChecked would
        // emit toggled and call the center's setter from within the center's own change signal.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    // This blocker lasts to the end of the method. With a stored delay of 30, which is not among
    // 10, 25, 45 and 90, findData gives -1 and the picker shows no selection, while the center
    // keeps its 30.
    const QSignalBlocker quiet(delay_);
    // A delay that is not one of the choices selects none of them.
    delay_->setCurrentIndex(delay_->findData(guide_.idleDelay()));
    // With tips off the picker is greyed out but still shows the delay that will apply once they
    // are on again.
    delay_->setEnabled(guide_.tipsEnabled());
}

void GuideSettingsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A faint wash over whatever lies behind the page: a trace of the text colour on dark themes,
    // a stronger white on light ones.
    p.fillRect(rect(), GlassPaint::dark() ? GlassPaint::alpha(Theme::fg(), 0.025) : GlassPaint::white(0.35));
}

} // namespace mirelto
