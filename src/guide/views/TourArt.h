#pragma once

#include <QImage>
#include <QWidget>

class QVariantAnimation;

namespace mirelto {

// The picture of a tour page in a 150 × 110 frame, in the variant that suits
// the palette; it bobs 3 points up and down unless the desktop asks for
// less motion. A missing picture leaves the frame empty.
class TourArt : public QWidget {
    Q_OBJECT
public:
    explicit TourArt(const QString& name, QWidget* parent = nullptr);

    QString name() const { return name_; }
    QString folder() const { return folder_; }
    bool hasPicture() const { return !image_.isNull(); }
    // The picture's vertical offset now: +3 at rest, −3 fully floating.
    double offset() const;
    bool floating() const;

    static constexpr QSize kFrame{150, 110};

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reload();

    QString name_;
    QImage image_;
    QString folder_;
    bool reduceMotion_;
    double floating_ = 0;
    QVariantAnimation* bob_;
};

} // namespace mirelto
