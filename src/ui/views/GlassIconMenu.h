#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

class QMenu;

namespace mirelto {

// A square glass button that opens a menu, showing only an icon. Click,
// Space, Return or Down opens the menu.
class GlassIconMenu : public QAbstractButton {
    Q_OBJECT
public:
    GlassIconMenu(const QString& icon, double size, double radius, std::optional<QColor> tint, QMenu* menu,
                  QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    QString icon() const { return icon_; }
    void setIcon(const QString& icon);
    std::optional<QColor> tint() const { return tint_; }
    void setTint(std::optional<QColor> tint);
    // The point size of the symbol: smaller on small buttons.
    double symbolPoints() const { return size_ < 30 ? 12 : 13; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Opens the menu under the button.
    void openMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QString icon_;
    double size_;
    double radius_;
    std::optional<QColor> tint_;
    QMenu* menu_;
    bool keyboardFocus_ = false;
};

} // namespace mirelto
