/*
 * Reads the text at each user edit and keeps the last number that could be read; when editing
 * finishes, that number replaces whatever text is there.
 */
#include "ui/views/WholeNumberField.h"

#include "ui/WholeNumber.h"

namespace mirelto {

WholeNumberField::WholeNumberField(qint64 value, QWidget* parent)
    : GlassField(QString(), false, false, parent), value_(value)
{
    setText(WholeNumber::format(value_));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const std::optional<qint64> v = WholeNumber::read(text)) {
            value_ = *v;
            Q_EMIT valueEdited(value_);
        }
    });
    connect(this, &QLineEdit::editingFinished, this, [this] { setText(WholeNumber::format(value_)); });
}

void WholeNumberField::setValue(qint64 value)
{
    value_ = value;
    // textEdited is not emitted for setText, so valueEdited stays silent.
    setText(WholeNumber::format(value_));
}

} // namespace mirelto
