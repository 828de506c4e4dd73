#pragma once

#include "ui/views/GlassField.h"

namespace mirelto {

// A field for a whole number in the locale's writing. The value changes only
// when the typed text reads as a number; leaving the field writes the value
// back in the locale's form.
class WholeNumberField : public GlassField {
    Q_OBJECT
public:
    explicit WholeNumberField(qint64 value, QWidget* parent = nullptr);

    qint64 value() const { return value_; }
    void setValue(qint64 value);

Q_SIGNALS:
    void valueEdited(qint64 value);

private:
    qint64 value_;
};

} // namespace mirelto
