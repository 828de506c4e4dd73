#pragma once

#include "store/Snapshots.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace mirelto {

// The app's screen to scale with the frames of its native views, the
// selected node in accent and the hovered one in orange. The pointer finds
// native views only and reports through the callbacks.
class Wireframe : public QWidget {
    Q_OBJECT
public:
    explicit Wireframe(QWidget* parent = nullptr);

    // The snapshot stays owned by the caller until the next call.
    void setState(const LayoutSnapshot* snapshot, const std::optional<QString>& selected,
                  const std::optional<QString>& hover);

    std::function<void(const std::optional<QString>&)> onHover;
    std::function<void(const QString&)> onSelect;

    // A colour at an opacity.
    static QColor tint(QColor colour, double alpha);

    // The native view under a point of this widget.
    std::optional<QString> idAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void report(const std::optional<QString>& id);

    const LayoutSnapshot* snapshot_ = nullptr;
    std::optional<QString> selected_;
    std::optional<QString> hover_;
    // What onHover last received, so moving within a view says nothing.
    std::optional<std::optional<QString>> reported_;
    bool pressed_ = false;
};

} // namespace mirelto
