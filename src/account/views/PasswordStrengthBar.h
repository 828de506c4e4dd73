#pragma once

#include "service/PasswordStrength.h"

#include <QWidget>

class QLabel;

namespace mirelto {

// Four segments lit by the score and the hint of a strength estimate.
class PasswordStrengthBar : public QWidget {
    Q_OBJECT
public:
    explicit PasswordStrengthBar(QWidget* parent = nullptr);

    const PasswordStrength& strength() const { return strength_; }
    void setStrength(const PasswordStrength& strength);

    // How many segments a score lights, and in which colour.
    static int litSegments(int score);
    static QColor litColor(int score);
    // The hint's colour: secondary for an acceptable password, else the lit colour.
    static QColor hintColor(const PasswordStrength& strength);

    QLabel* hintLabel() const { return hint_; }

private:
    class Segments;
    void refresh();

    PasswordStrength strength_;
    Segments* segments_;
    QLabel* hint_;
};

} // namespace mirelto
