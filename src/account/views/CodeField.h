#pragma once

#include "ui/views/GlassField.h"

namespace mirelto {

// The field of a 6-digit one-time code: it keeps only numeric characters
// (of any script), at most six, and submits on Return only when it holds
// exactly six.
class CodeField : public GlassField {
    Q_OBJECT
public:
    static constexpr int length = 6;

    explicit CodeField(const QString& placeholder, QWidget* parent = nullptr);

    // Whether the field holds a whole code.
    bool complete() const;
    // The numeric characters of a text, at most six.
    static QString filtered(const QString& text);
    // How many characters a code has.
    static qsizetype characters(const QString& code);

Q_SIGNALS:
    void submitted();

private:
    void refreshFont();
};

} // namespace mirelto
