/*
 * Turns the text of one field into rows that describe a moment. Each change of the text runs
 * refresh(), which parses it and either fills and shows the rows or hides them behind an error
 * label. The Now button takes the same path, since it only sets the field's text. The constructor
 * does that too, so the tool opens with the current second already parsed.
 */
#include "utilities/views/TimestampToolView.h"

#include "localisation/FeatureStrings.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/GlassField.h"
#include "ui/views/InsetBox.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "utilities/TimestampTool.h"
#include "utilities/views/KeyValueRows.h"
#include "utilities/views/UtilityParts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The integer division drops the milliseconds: 1700000000999 becomes "1700000000".
QString nowText()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch() / 1000);
}

} // namespace

TimestampToolView::TimestampToolView(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    input_ = new GlassField(BL::t("1700000000, 1700000000000 or 2025-01-31T10:00:00Z",
                                  "1700000000, 1700000000000 или 2025-01-31T10:00:00Z"),
                            true, false, this);
    row->addWidget(input_, 1);
    now_ = new StyledButton(BL::t("Now", "Сейчас"), QString(), GlassButtonStyle{30}, this);
    row->addWidget(now_);
    column->addLayout(row);
    column->addWidget(new ThemedLabel(BL::t("Seconds, milliseconds, microseconds, ISO 8601 and yyyy-MM-dd HH:mm:ss are "
                                            "recognized.",
                                            "Распознаются секунды, миллисекунды, микросекунды, ISO 8601 и yyyy-MM-dd "
                                            "HH:mm:ss."),
                                      ThemedLabel::secondary(), [] { return Theme::systemFont(11.5); }, this));
    rows_ = new KeyValueRows(this);
    rowsBox_ = UtilityParts::well(rows_, this);
    column->addWidget(rowsBox_);
    error_ = new ThemedLabel(BL::t("Not a timestamp or a date", "Это не метка времени и не дата"),
                             [] { return Theme::red(); }, [] { return Theme::systemFont(12); }, this);
    column->addWidget(error_);
    column->addStretch(1);
    connect(input_, &QLineEdit::textChanged, this, &TimestampToolView::refresh);
    connect(now_, &QAbstractButton::clicked, this, [this] { input_->setText(nowText()); });
    // Set after the connection above, so textChanged already runs refresh() here; by then the
    // rows, their box and the error label it touches exist.
    input_->setText(nowText());
    refresh();
}

void TimestampToolView::refresh()
{
    const QString text = input_->text();
    const std::optional<double> moment = TimestampTool::parse(text);
    // Without a moment the rows keep their last content, which stays unseen because their box is
    // hidden below.
    if (moment)
        rows_->setRows(TimestampTool::rows(*moment));
    rowsBox_->setVisible(moment.has_value());
    // An empty field is not a mistake: it hides both the rows and the error.
    error_->setVisible(!moment && !text.isEmpty());
}

} // namespace mirelto
