#pragma once

#include "guide/ArtStyle.h"

#include <QImage>
#include <QRegion>

#include <vector>

namespace mirelto {

// An animated illustration kept between frames. The runs of elements that
// never move are drawn once into pictures, each cut to the pixels it covers;
// every moving element remembers where it was last drawn and moves on only
// when its place changes visibly: by half a device pixel or more, or by
// 1/64 or more of opacity. A frame then redraws just the area that changed.
class ArtFrame {
public:
    ArtFrame(const std::vector<ArtElement>& elements, double width);

    double width() const { return width_; }
    // The size in device pixels at `ratio`.
    QSize pixels(qreal ratio) const;

    // Every moving element where it stands at `time`; all is to be redrawn.
    void reset(double time);
    // Moves the elements whose place at `time` differs visibly, at `ratio`
    // device pixels a point, from where they were drawn; returns the area
    // they covered and now cover, in points, rounded out to whole pixels.
    QRegion advance(double time, qreal ratio);

    // Draws the illustration as the elements now stand into `image` (device
    // pixels at `ratio`, resized when it has another size) within `area`
    // (points; all of it for an empty one). Touches only this object and
    // `image`, so it may run on another thread while the caller waits.
    void compose(QImage& image, qreal ratio, const QRegion& area, const ArtStyle::Colours& colours);

private:
    struct Moving {
        const ArtElement* element;
        // Drawing units; where it can put paint at rest.
        QRectF reach;
        ArtMotion shown;
        ArtStyle::Prepared prepared;
    };
    // A run of still elements, or one moving element.
    struct Layer {
        std::vector<const ArtElement*> still;
        int moving = -1;
        QRectF reach;
        QImage picture;
        QPoint at;
    };
    QRect deviceBounds(const Moving& m, const ArtMotion& motion, qreal ratio) const;
    // Draws the still runs and prepares the moving elements.
    void prepare(qreal ratio, const ArtStyle::Colours& colours);

    double width_;
    std::vector<Moving> moving_;
    std::vector<Layer> layers_;
    qreal preparedRatio_ = 0;
    ArtStyle::Colours preparedColours_;
};

} // namespace mirelto
