#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace mirelto {

// A symbol on a rounded plate of its tint: the plate filled at 12% and
// rimmed by a 1-point line at `rimOpacity`.
class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(QString icon, std::function<QColor()> tint, double glyphSize = 15, double rimOpacity = 0.25,
             QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    QColor tint() const { return tint_(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    std::function<QColor()> tint_;
    double glyphSize_;
    double rimOpacity_;
};

} // namespace mirelto
