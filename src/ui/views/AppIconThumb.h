#pragma once

#include "ui/AppearanceSettings.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace mirelto {

// The thumbnail of one app icon on the Appearance page: the picture on a
// rounded plate over its name; grows a little and casts a deeper shadow
// under the pointer.
class AppIconThumb : public QAbstractButton {
    Q_OBJECT
public:
    AppIconThumb(const AppIconChoice& choice, bool selected, QWidget* parent = nullptr);

    const AppIconChoice& choice() const { return choice_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool hover() const { return hover_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override {}

private:
    void setHover(bool hover);

    AppIconChoice choice_;
    bool selected_;
    bool hover_ = false;
    // 0 resting, 1 hovered; animated between.
    double lift_ = 0;
    QVariantAnimation* animation_;
};

} // namespace mirelto
