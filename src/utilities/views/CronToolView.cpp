/*
 * Explains a cron expression while it is typed. Each change of the field is stored and then parsed
 * by refresh, which shows either the error or the results block with the description and the
 * coming runs. The example buttons only set the field's text, so they go through the same path as
 * typing. Text is stored before it is parsed, so an unfinished expression is also what the next
 * view starts with.
 */
#include "utilities/views/CronToolView.h"

#include "localisation/FeatureStrings.h"
#include "platform/Defaults.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/CodeLabelButton.h"
#include "ui/views/GlassField.h"
#include "ui/views/InsetBox.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "utilities/CronExpression.h"
#include "utilities/views/KeyValueRows.h"
#include "utilities/views/UtilityParts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace mirelto {

CronToolView::CronToolView(QWidget* parent) : CronToolView(Defaults::standard(), parent) { }

CronToolView::CronToolView(Defaults& defaults, QWidget* parent) : QWidget(parent), defaults_(defaults)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    expression_ = new GlassField(QStringLiteral("*/5 * * * *"), true, false, this);
    // The default stands in only when the store returns no value. The field is filled before
    // textChanged is connected, so opening the view writes nothing back to the store.
    expression_->setText(defaults_.string(storedKey).value_or(defaultExpression));
    column->addWidget(expression_);
    column->addWidget(new ThemedLabel(BL::t("minute · hour · day of month · month · day of week",
                                            "минута · час · день месяца · месяц · день недели"),
                                      ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, this));
    error_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(12.5); }, this);
    column->addWidget(error_);
    // Holds everything that a valid expression shows, so refresh can hide or show it in one call.
    results_ = new QWidget(this);
    auto* results = new QVBoxLayout(results_);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(12);
    description_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(15, QFont::DemiBold); },
                                   results_);
    description_->setWordWrap(true);
    description_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    results->addWidget(description_);
    results->addWidget(new SectionLabel(BL::t("Next runs", "Следующие запуски"), results_));
    runs_ = new KeyValueRows(results_);
    runsBox_ = UtilityParts::well(runs_, results_);
    results->addWidget(runsBox_);
    never_ = new ThemedLabel(BL::t("Never runs", "Никогда не запускается"), [] { return Theme::orange(); },
                             [] { return Theme::systemFont(12); }, results_);
    results->addWidget(never_);
    column->addWidget(results_);
    auto* examples = new QHBoxLayout;
    examples->setSpacing(6);
    for (const char* text : {"*/5 * * * *", "0 * * * *", "0 9 * * 1-5", "30 2 1 * *", "@daily"}) {
        auto* button = new StyledButton(QString::fromLatin1(text), QString(), GlassButtonStyle{26}, this);
        setCodeLabel(button, 11);
        // The captured pointer refers to a string literal, which outlives the loop and the button.
        connect(button, &QAbstractButton::clicked, this, [this, text] { expression_->setText(QString::fromLatin1(text)); });
        examples->addWidget(button);
        examples_ << button;
    }
    examples->addStretch(1);
    column->addLayout(examples);
    column->addStretch(1);
    // textChanged also fires for setText, which textEdited would not, so this one connection
    // serves both typing and the example buttons.
    connect(expression_, &QLineEdit::textChanged, this, [this](const QString& t) {
        defaults_.setString(storedKey, t);
        refresh();
    });
    refresh();
}

void CronToolView::refresh()
{
    const auto parsed = CronExpression::parse(expression_->text());
    // The parse result holds either a failure or an expression; returning here makes the std::get
    // below valid.
    if (const auto* failure = std::get_if<CronExpression::Failure>(&parsed)) {
        error_->setText(CronExpression::message(*failure));
        error_->show();
        results_->hide();
        return;
    }
    error_->hide();
    results_->show();
    const CronExpression& cron = std::get<CronExpression>(parsed);
    description_->setText(cron.description());
    // Runs are counted from the moment of this refresh. No timer moves them on, so the list stays
    // as it is until the text changes again.
    const QList<QDateTime> runs = cron.next(QDateTime::currentDateTime(), 5);
    KeyValueList rows;
    const QLocale locale = QLocale::system();
    for (qsizetype i = 0; i < runs.size(); ++i)
        rows.append({QStringLiteral("#%1").arg(i + 1),
                     locale.toString(runs[i].date(), QLocale::LongFormat) + QStringLiteral(", ")
                         + locale.toString(runs[i].time(), QLocale::ShortFormat)});
    runs_->setRows(rows);
    // Exactly one of the two is shown: the rows, or the notice that a valid expression has no
    // coming run.
    runsBox_->setVisible(!runs.isEmpty());
    never_->setVisible(runs.isEmpty());
}

} // namespace mirelto
