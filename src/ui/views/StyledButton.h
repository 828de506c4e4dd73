#pragma once

#include "ui/views/ButtonStyles.h"

#include <QAbstractButton>

namespace mirelto {

// A button drawn in one of the application's looks, with a title, an icon
// (a symbol name) or both as its label. Focusable from the keyboard; Space
// and Return press it.
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    StyledButton(const QString& title, const QString& icon, ButtonStyle style, QWidget* parent = nullptr);

    const ButtonStyle& style() const { return style_; }
    void setStyle(ButtonStyle style);
    QString icon() const { return icon_; }
    void setIcon(const QString& icon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ButtonStyle style_;
    QString icon_;
    bool keyboardFocus_ = false;
};

} // namespace mirelto
