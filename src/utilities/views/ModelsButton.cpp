/*
 * Opens a sheet for the stored JSON over the button's window, one at a time. The sheet deletes
 * itself on closing, which clears the guarded pointer, so the next click can open a new one.
 */
#include "utilities/views/ModelsButton.h"

#include "localisation/FeatureStrings.h"
#include "ui/Symbols.h"
#include "ui/views/ButtonStyles.h"
#include "utilities/views/ModelsSheet.h"

namespace mirelto {

ModelsButton::ModelsButton(QWidget* parent)
    : StyledButton(ML::t("Models", "Модели"), Symbols::name("curlybraces.square"), GlassButtonStyle{26}, parent)
{
    setToolTip(ML::t("Generate models", "Сгенерировать модели"));
    connect(this, &QAbstractButton::clicked, this, &ModelsButton::open);
}

ModelsSheet* ModelsButton::sheet() const
{
    return sheet_;
}

void ModelsButton::open()
{
    if (sheet_)
        return;
    sheet_ = new ModelsSheet(json_, window());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
}

} // namespace mirelto
