#pragma once

#include "db/DBModels.h"

#include <QWidget>

#include <functional>

namespace mirelto {

class ElidedLabel;
class StatusDot;

// One saved connection in the Explorer list: the kind's icon, the name and
// the subtitle, and the green dot while the open session serves it. The
// whole row takes a click; the page gives it its menu.
class DBConnectionRow : public QWidget {
    Q_OBJECT
public:
    DBConnectionRow(DBConnection connection, bool active, std::function<void()> action, QWidget* parent = nullptr);

    const DBConnection& connection() const { return connection_; }
    bool active() const { return active_; }
    bool hover() const { return hover_; }
    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    StatusDot* dot() const { return dot_; }
    // The icon's colour: the selected tint when active, else secondary.
    QColor iconColor() const;

    static QString kindName(DBKind kind);

Q_SIGNALS:
    void menuRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DBConnection connection_;
    bool active_;
    std::function<void()> action_;
    bool hover_ = false;
    bool pressed_ = false;
    QWidget* icon_;
    ElidedLabel* name_;
    ElidedLabel* subtitle_;
    StatusDot* dot_ = nullptr;
};

} // namespace mirelto
