/*
 * Shows one test run as a single row: icon, verdict and counts on the left, device, start time and
 * duration on the right, over a faint tint of the status colour. The constructor creates the
 * labels and then calls setRun, which fills them and can be called again whenever the run has
 * moved on. The wording and colours come from small helpers that depend just on the run or its
 * status. setRun also keeps a copy of the run, from which paintEvent takes the background colour.
 */
#include "e2e/views/RunSummary.h"

#include "e2e/E2ETest.h"
#include "api/views/RunStatusIcon.h"
#include "localisation/L10n.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>

namespace mirelto {

namespace {

QLabel* label(const QFont& font, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFont(font);
    // Device names come from outside, so markup in them is shown as typed and not rendered.
    l->setTextFormat(Qt::PlainText);
    return l;
}

void tint(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

} // namespace

RunSummary::RunSummary(const TestRun& run, QWidget* parent) : QWidget(parent)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 7, 12, 7);
    h->setSpacing(10);
    icon_ = new RunStatusIcon(StepStatus::running, 13, this);
    word_ = label(Theme::systemFont(12.5, QFont::DemiBold), this);
    counts_ = label(Theme::systemFont(12), this);
    failed_ = label(Theme::systemFont(12), this);
    device_ = label(Theme::systemFont(11), this);
    start_ = label(Theme::monoFont(10.5), this);
    duration_ = label(Theme::monoFont(10.5, QFont::DemiBold), this);
    // The casts give the braced list one element type, as the icon and the labels are different
    // classes. The second loop has labels only and needs none.
    for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(word_), static_cast<QWidget*>(counts_),
                       static_cast<QWidget*>(failed_)})
        h->addWidget(w);
    h->addStretch(1);
    for (QWidget* w : {device_, start_, duration_})
        h->addWidget(w);
    setRun(run);
}

QString RunSummary::word(StepStatus status)
{
    switch (status) {
    case StepStatus::failed:
        return L10n::tr("Failed", "Не пройден");
    case StepStatus::running:
        return L10n::tr("Running", "Выполняется");
    // Takes in every remaining status, so pending would read "Passed" as well; colour follows the
    // same rule.
    default:
        return L10n::tr("Passed", "Пройден");
    }
}

QColor RunSummary::colour(StepStatus status)
{
    switch (status) {
    case StepStatus::failed:
        return Theme::red();
    case StepStatus::running:
        return Theme::accent();
    default:
        return Theme::green();
    }
}

// The total is the number of results, whatever their status: three passes among five give "3 of 5
// passed", even while the run goes on.
QString RunSummary::counts(const TestRun& run)
{
    return L10n::tr(L10nText::of("{1} of {2} passed", run.passed(), qsizetype(run.results.size())),
                    L10nText::of("{1} из {2} пройдено", run.passed(), qsizetype(run.results.size())));
}

QString RunSummary::failures(const TestRun& run)
{
    const int failed = run.failed();
    if (failed < 1)
        return {};
    return L10n::tr(L10nText::of("{1} failed", failed), L10nText::of("{1} не пройдено", failed));
}

QString RunSummary::startTime(const QDateTime& started)
{
    // The long time format less its time zone is the medium one.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Removes each "t", then trims the space left over: "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return QLocale().toString(started.time(), format.trimmed());
}

void RunSummary::setRun(const TestRun& run)
{
    run_ = run;
    const StepStatus status = run.status();
    icon_->setStatus(status);
    word_->setText(word(status));
    // While running the word stays in the normal text colour, though the icon and background
    // already show the status.
    tint(word_, status == StepStatus::running ? Theme::text() : colour(status));
    counts_->setText(counts(run));
    tint(counts_, Theme::secondaryText());
    failed_->setText(failures(run));
    // Hidden and not just empty, so the layout leaves no gap for it.
    failed_->setVisible(run.failed() > 0);
    tint(failed_, Theme::red());
    device_->setText(run.device);
    tint(device_, Theme::secondaryText());
    start_->setText(startTime(run.started));
    tint(start_, Theme::secondaryText());
    // An unfinished run is measured up to this moment. The text does not advance by itself; it
    // grows only when setRun is called again.
    const QDateTime end = run.finished.value_or(QDateTime::currentDateTime());
    duration_->setText(TestFormat::duration(double(run.started.msecsTo(end))));
    update();
}

void RunSummary::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fill = colour(run_.status());
    // At 7% opacity the fill only tints what lies beneath, so the labels stay readable.
    fill.setAlphaF(0.07f);
    p.fillRect(rect(), fill);
}

} // namespace mirelto
