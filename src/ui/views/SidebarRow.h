#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <functional>

namespace mirelto {

// One clickable line of a page's own sidebar: a symbol, a text on one or
// more lines, an optional grey pill at the end, and the accent plate while
// selected. A double click is reported apart from the click.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString icon;
        std::function<QColor()> iconColor;
        std::function<QFont()> font;
        std::function<QColor()> textColor;
        int lines = 1;
        int indent = 0;
    };

    SidebarRow(const QString& text, Look look, QWidget* parent = nullptr);

    void setPill(const QString& pill) { pill_ = pill; update(); }
    QString pill() const { return pill_; }
    void setSelected(bool selected) { selected_ = selected; update(); }
    bool selected() const { return selected_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Look look_;
    QString pill_;
    bool selected_ = false;
};

} // namespace mirelto
