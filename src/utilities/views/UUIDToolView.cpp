/*
 * Holds two independent tools: one writes a batch of random identifiers, the other shows digests
 * and a keyed hash of a text. generate() and refresh() read their controls afresh on each call, so
 * the widgets are the only copy of the settings. In the hash tool short inputs are computed in
 * place and long ones go through job_, and both ways end in the same function that fills the rows.
 */
#include "utilities/views/UUIDToolView.h"

#include "localisation/FeatureStrings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/CodeBox.h"
#include "ui/views/GlassField.h"
#include "ui/views/InsetBox.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/StyledButton.h"
#include "utilities/HashTool.h"
#include "utilities/views/KeyValueRows.h"
#include "utilities/views/UtilityOutput.h"
#include "utilities/views/UtilityParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mirelto {

UUIDToolView::UUIDToolView(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    count_ = new QSpinBox(this);
    count_->setRange(UUIDTool::minimumCount, UUIDTool::maximumCount);
    count_->setValue(5);
    count_->setFont(Theme::systemFont(12));
    // The spin box draws the number itself, so the prefix is the whole phrase less its digits: for
    // 12, "Count: 12" loses two characters and leaves "Count: ". This works only while the number
    // ends the phrase in both languages.
    const auto countText = [this](int n) {
        count_->setPrefix(BL::t(L10nText::of("Count: {1}", n), L10nText::of("Количество: {1}", n))
                              .chopped(QString::number(n).size()));
    };
    // The value was set before valueChanged was connected, so the first prefix has to be made by
    // hand.
    countText(5);
    connect(count_, &QSpinBox::valueChanged, this, countText);
    row->addWidget(count_);
    uppercase_ = new QCheckBox(BL::t("Uppercase", "Заглавные"), this);
    dashes_ = new QCheckBox(BL::t("Dashes", "Дефисы"), this);
    // Checked before the loop below connects toggled; otherwise this would call generate() while
    // output_ is not yet set.
    dashes_->setChecked(true);
    for (QCheckBox* box : {uppercase_, dashes_}) {
        box->setFont(Theme::systemFont(12));
        connect(box, &QCheckBox::toggled, this, &UUIDToolView::generate);
        row->addWidget(box);
    }
    generate_ = new StyledButton(BL::t("Generate", "Сгенерировать"), Symbols::name("arrow.clockwise"),
                                 AccentGlassButtonStyle{30}, this);
    connect(generate_, &QAbstractButton::clicked, this, &UUIDToolView::generate);
    row->addWidget(generate_);
    row->addStretch(1);
    column->addLayout(row);
    output_ = new UtilityOutput(QStringLiteral("UUID v4"), this);
    column->addWidget(output_, 1);
    generate();
}

void UUIDToolView::generate()
{
    // One UUID to a line; false marks the text as no error, which lets the output offer its copy
    // button.
    output_->setResult(
        {UUIDTool::batch(count_->value(), uppercase_->isChecked(), dashes_->isChecked()).join(u'\n'), false});
}

HashToolView::HashToolView(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new SectionLabel(BL::t("Input", "Ввод"), this));
    input_ = UtilityParts::input(QString(), 100, this);
    input_->setMaximumHeight(160);
    column->addWidget(input_);
    digests_ = new KeyValueRows(this);
    column->addWidget(UtilityParts::well(digests_, this));
    column->addWidget(new SectionLabel(QStringLiteral("HMAC-SHA256"), this));
    key_ = new GlassField(BL::t("Secret key", "Секретный ключ"), true, false, this);
    column->addWidget(key_);
    hmac_ = new KeyValueRows(this);
    column->addWidget(UtilityParts::well(hmac_, this));
    column->addStretch(1);
    connect(input_, &CodeBox::textEdited, this, &HashToolView::refresh);
    connect(key_, &QLineEdit::textChanged, this, &HashToolView::refresh);
    refresh();
}

void HashToolView::refresh()
{
    const QString text = input_->text();
    const QString key = key_->text();
    // Text and key are captured by value, so the computation touches no widget and can run away
    // from the UI thread. The HMAC row goes last, and show relies on that.
    const auto compute = [text, key] {
        KeyValueList rows = HashTool::all(text);
        rows.append({QStringLiteral("HMAC-SHA256"), HashTool::hmacSHA256(text, key)});
        return rows;
    };
    // The HMAC row must be taken off before the rest is moved into the digest list.
    const auto show = [this](KeyValueList rows) {
        hmac_->setRows({rows.takeLast()});
        digests_->setRows(std::move(rows));
    };
    // Digests of a large paste would hold the UI thread.
    if (text.size() + key.size() > workerLimit) {
        job_.run(compute, show);
        return;
    }
    // A job started for an earlier, longer text is cancelled first, as its rows would otherwise
    // replace the newer ones shown here.
    job_.cancel();
    show(compute());
}

} // namespace mirelto
