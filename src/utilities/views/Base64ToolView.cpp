/*
 * Builds two live coding tools, one for Base64 and one for percent-encoding, on a shared column of
 * pills, input box and output box. Edits, mode changes and the option box lead to the view's
 * refresh, which reads the widgets afresh and computes at once or, above workerLimit, through
 * job_. Widget state is first copied into plain values, so the function given to the worker
 * touches no widget. The short path cancels job_ before it shows its own result, so that a pending
 * result for older text does not replace it.
 */
#include "utilities/views/Base64ToolView.h"

#include "localisation/FeatureStrings.h"
#include "ui/Theme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/InsetBox.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/SegmentedPills.h"
#include "utilities/Base64Tool.h"
#include "utilities/URLCoding.h"
#include "utilities/views/KeyValueRows.h"
#include "utilities/views/UtilityOutput.h"
#include "utilities/views/UtilityParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The column both coding tools build on: the Encode/Decode pills with
// `extra` beside them, the input box and the output box.
QVBoxLayout* codingColumn(QWidget* view, QWidget* extra, int outputStretch, SegmentedPills*& mode, CodeBox*& input,
                          UtilityOutput*& output)
{
    // The layout is installed on `view` here, and the three reference parameters are set on the
    // way, so a constructor must call this before it connects or reads those members. An
    // outputStretch of 1 gives the output the spare height; 0 leaves it to what the caller adds
    // below.
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // The pills carry bools, false for Encode and true for Decode, which refresh reads back with
    // toBool.
    mode = new SegmentedPills({{false, BL::t("Encode", "Кодировать")}, {true, BL::t("Decode", "Декодировать")}}, false,
                              view);
    mode->setFixedWidth(mode->sizeHint().width());
    row->addWidget(mode);
    if (extra)
        row->addWidget(extra);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(new SectionLabel(BL::t("Input", "Ввод"), view));
    input = UtilityParts::input(QString(), 120, view);
    column->addWidget(input);
    output = new UtilityOutput(BL::t("Output", "Результат"), view);
    column->addWidget(output, outputStretch);
    return column;
}

} // namespace

Base64ToolView::Base64ToolView(QWidget* parent) : QWidget(parent)
{
    urlSafe_ = new QCheckBox(BL::t("URL-safe", "URL-безопасный"), this);
    urlSafe_->setFont(Theme::systemFont(12));
    codingColumn(this, urlSafe_, 1, mode_, input_, output_);
    // Qt tabs in creation order by default, and the check box had to exist before codingColumn
    // made the pills, so the order is set to follow the row.
    setTabOrder(mode_, urlSafe_);
    connect(mode_, &SegmentedPills::selectionChanged, this, &Base64ToolView::refresh);
    connect(urlSafe_, &QCheckBox::toggled, this, &Base64ToolView::refresh);
    connect(input_, &CodeBox::textEdited, this, &Base64ToolView::refresh);
    refresh();
}

void Base64ToolView::refresh()
{
    const QString input = input_->text();
    const bool decode = mode_->selection().toBool();
    const bool urlSafe = urlSafe_->isChecked();
    // The limit is exclusive: 262144 units are still coded here, 262145 go to the worker.
    if (input.size() > workerLimit) {
        job_.run([input, decode, urlSafe] { return Base64Tool::output(input, decode, urlSafe); },
                 [this](const UtilityResult& result) { output_->setResult(result); });
        return;
    }
    job_.cancel();
    output_->setResult(Base64Tool::output(input, decode, urlSafe));
}

URLToolView::URLToolView(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* column = codingColumn(this, nullptr, 0, mode_, input_, output_);
    parametersLabel_ = new SectionLabel(BL::t("Query parameters", "Параметры запроса"), this);
    column->addWidget(parametersLabel_);
    parameters_ = new KeyValueRows(this);
    parametersBox_ = UtilityParts::well(parameters_, this);
    column->addWidget(parametersBox_, 1);
    connect(mode_, &SegmentedPills::selectionChanged, this, &URLToolView::refresh);
    connect(input_, &CodeBox::textEdited, this, &URLToolView::refresh);
    refresh();
}

void URLToolView::refresh()
{
    const QString input = input_->text();
    const bool decode = mode_->selection().toBool();
    // Output and parameters are computed in one step, so they come from the same text and mode.
    // Encoding yields an empty list, which hides the parameter section.
    const auto compute = [input, decode] {
        return std::pair(URLCoding::output(input, decode),
                         decode ? URLCoding::queryItems(input.trimmed()) : KeyValueList());
    };
    const auto show = [this](std::pair<UtilityResult, KeyValueList> result) {
        output_->setResult(result.first);
        // Must be read before the list is moved into the rows on the next line.
        const bool any = !result.second.isEmpty();
        parameters_->setRows(std::move(result.second));
        parametersLabel_->setVisible(any);
        parametersBox_->setVisible(any);
    };
    if (input.size() > Base64ToolView::workerLimit) {
        job_.run(compute, show);
        return;
    }
    job_.cancel();
    show(compute());
}

} // namespace mirelto
