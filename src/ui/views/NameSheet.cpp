/*
 * Puts a title, a name field and two buttons in one column and turns the user's choices into
 * signals. Cancel goes to `reject`, which ends the dialog, while Save and Return in the field only
 * emit `saveRequested`. The typed name stays reachable through `field()`.
 */
#include "ui/views/NameSheet.h"

#include "localisation/FeatureStrings.h"
#include "ui/Theme.h"
#include "ui/views/GlassField.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto {

NameSheet::NameSheet(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(
        new ThemedLabel(title, ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); }, this));
    field_ = new GlassField(BL::t("Name", "Имя"), false, false, this);
    field_->setFixedWidth(320);
    column->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new StyledButton(BL::t("Cancel", "Отмена"), QString(), GlassButtonStyle {30}, this);
    cancel->setObjectName(QStringLiteral("sheetCancel"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* save = new StyledButton(BL::t("Save", "Сохранить"), QString(), AccentGlassButtonStyle {30}, this);
    save->setObjectName(QStringLiteral("sheetSave"));
    // Nothing here accepts the dialog or looks at the name: an empty one emits the signal too, and
    // the sheet stays open until the receiver or Cancel closes it.
    connect(save, &QAbstractButton::clicked, this, &NameSheet::saveRequested);
    connect(field_, &QLineEdit::returnPressed, this, &NameSheet::saveRequested);
    buttons->addWidget(save);
    column->addLayout(buttons);
}

} // namespace mirelto
