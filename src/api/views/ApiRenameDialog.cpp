/*
 * Asks for a name in a modal dialog and stores nothing itself: the buttons only accept or reject,
 * and the caller reads text() afterwards and applies it. The `collection` flag changes the
 * wording, not the behaviour.
 */
#include "api/views/ApiRenameDialog.h"

#include "localisation/L10n.h"
#include "ui/views/TitledButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirelto {

ApiRenameDialog::ApiRenameDialog(bool collection, const QString& name, QWidget* parent) : QDialog(parent)
{
    const QString title =
        collection ? L10n::tr("Rename collection", "Переименовать коллекцию") : L10n::tr("Rename request", "Переименовать запрос");
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    field_ = new QLineEdit(this);
    field_->setPlaceholderText(L10n::tr("Name", "Название"));
    field_->setText(name);
    // With the old name selected, the first key typed replaces it, while an arrow key keeps it for
    // a small correction.
    field_->selectAll();
    field_->setMinimumWidth(260);
    layout->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = TitledButtons::button(L10n::tr("Cancel", "Отмена"), QString(), ButtonRole::cancel, [this] { reject(); },
                                    this);
    rename_ = TitledButtons::button(L10n::tr("Rename", "Переименовать"), QString(), ButtonRole::none,
                                    [this] { accept(); }, this);
    // As the default button it also answers Enter pressed in the name field.
    rename_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(rename_);
    layout->addLayout(buttons);
}

// Returns the field as it stands, so an empty or blank name reaches the caller, who has to decide
// what to do with it.
QString ApiRenameDialog::text() const
{
    return field_->text();
}

} // namespace mirelto
