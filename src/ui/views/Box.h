#pragma once

#include "ui/views/SurfaceFrame.h"

class QVBoxLayout;

namespace mirelto {

// The panel that groups settings rows; its corners follow the user's
// corner-radius setting. Rows are added to `content()` (no spacing).
class Box : public SurfaceFrame {
    Q_OBJECT
public:
    explicit Box(QWidget* parent = nullptr);
    QVBoxLayout* content() const { return layout_; }
    // Adds a row, with a divider before every row but the first.
    void addRow(QWidget* row, bool divider = false);

    // The group fill and rim, shared with the settings page.
    static void paintGroupFill(QPainter& painter, const QRectF& rect, double radius);
    static void paintGroupRim(QPainter& painter, const QRectF& rect, double radius);

protected:
    void paintSurface(QPainter& painter, const QRectF& rect) override;
    void paintRim(QPainter& painter, const QRectF& rect) override;

private:
    QVBoxLayout* layout_;
};

} // namespace mirelto
