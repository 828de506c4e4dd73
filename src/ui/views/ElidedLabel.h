#pragma once

#include "ui/views/ThemedLabel.h"

namespace mirelto {

// One line of themed text that never widens its layout: a text too long for
// it is elided, with the whole text in the tooltip.
class ElidedLabel : public ThemedLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, ColorRole color, FontRole font, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // What is drawn at the current width.
    QString shownText() const { return shown(contentsRect().width()); }

    QSize minimumSizeHint() const override { return {0, ThemedLabel::sizeHint().height()}; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString shown(int room) const;
    void updateTip();
};

} // namespace mirelto
