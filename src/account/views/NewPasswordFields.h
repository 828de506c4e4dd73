#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

namespace mirelto {

class GlassField;
class PasswordStrengthBar;
class StyledButton;

// The new password, its repetition, reveal, "Generate" and the strength
// row. The texts belong to the placing form, which sets them and follows
// their changes.
class NewPasswordFields : public QWidget {
    Q_OBJECT
public:
    explicit NewPasswordFields(QWidget* parent = nullptr);

    QString password() const;
    QString confirm() const;
    void setPassword(const QString& text);
    void setConfirm(const QString& text);
    // Personal words the strength estimate looks for.
    void setContext(const QStringList& words);

    bool revealed() const { return reveal_; }
    void setRevealed(bool on);
    bool copied() const { return copied_; }
    // An acceptable password, equal to its repetition (as of the last change).
    bool valid() const;

    // Fills both fields with a new random password, shows it and copies it.
    void generate();

    GlassField* passwordField() const { return password_; }
    GlassField* confirmField() const { return confirm_; }
    StyledButton* revealButton() const { return revealButton_; }
    StyledButton* generateButton() const { return generateButton_; }
    PasswordStrengthBar* strengthBar() const { return bar_; }
    QLabel* differLabel() const { return differ_; }
    QLabel* copiedLabel() const { return copiedLabel_; }

Q_SIGNALS:
    void passwordChanged(const QString& text);
    void confirmChanged(const QString& text);
    void validChanged();
    // Return in either field.
    void submitted();

private:
    void passwordEdited();
    void refresh();

    GlassField* password_;
    GlassField* confirm_;
    StyledButton* revealButton_;
    StyledButton* generateButton_;
    QWidget* strengthRow_;
    PasswordStrengthBar* bar_;
    QLabel* differ_;
    QLabel* copiedLabel_;
    QStringList context_;
    bool reveal_ = false;
    bool copied_ = false;
    bool valid_ = false;
};

} // namespace mirelto
