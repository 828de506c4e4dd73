#pragma once

#include "ui/views/PiecedPicture.h"

#include <QString>
#include <QWidget>

namespace mirelto {

// The materials a window may ask for behind its content. Without a
// compositor blur they all paint the same opaque base.
enum class GlassMaterial { underWindowBackground, windowBackground, sidebar, hudWindow, popover };

// The window background: an opaque base in the palette's deepest colour
// (standing in for the blurred desktop), the well tint, and the glows.
class GlassBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit GlassBackdrop(GlassMaterial material = GlassMaterial::underWindowBackground, bool grid = true,
                           QWidget* parent = nullptr);

    GlassMaterial material() const { return material_; }
    bool grid() const { return grid_; }

    // The backdrop drawn into a rectangle, for windows that paint their own
    // background.
    static void paint(QPainter& painter, const QRectF& rect, bool grid);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlassMaterial material_;
    bool grid_;
    // The backdrop as a picture, made again only when the size or the
    // appearance changes: what repaints above it (a live list over a
    // translucent card) costs a copy of the part it covers.
    PiecedPicture picture_;
    QString pictureKey_;
};

} // namespace mirelto
