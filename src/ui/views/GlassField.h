#pragma once

#include <QLineEdit>

namespace mirelto {

// A single-line text field on a recessed plate, in the code font when `mono`
// and with hidden entry when `secure`.
class GlassField : public QLineEdit {
    Q_OBJECT
public:
    GlassField(const QString& hint, bool mono = false, bool secure = false, QWidget* parent = nullptr);

    bool mono() const { return mono_; }
    bool secure() const { return echoMode() == QLineEdit::Password; }
    QSize sizeHint() const override;
    // The colours of a field drawn on a plate: clear base, the theme's text,
    // a faded placeholder and an accent selection.
    static void applyPalette(QLineEdit& field);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshLook();
    bool mono_;
};

} // namespace mirelto
