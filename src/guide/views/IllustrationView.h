#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace mirelto {

class ArtView;

// A named built-in picture ("Empty/light" on bright light palettes, else
// "Empty/dark"), `width` points wide and as high as its aspect ratio gives,
// with room above and below for its bob. It fades and grows in when first
// shown and then bobs, unless the desktop asks for less motion. Without a
// picture it shows the `fallbackArt` drawing, or nothing.
class IllustrationView : public QWidget {
    Q_OBJECT
public:
    IllustrationView(const QString& name, double width, std::optional<QString> fallbackArt = std::nullopt,
                     QWidget* parent = nullptr);

    QString name() const { return name_; }
    // The folder the shown picture came from, or empty when none exists.
    QString folder() const { return folder_; }
    bool hasPicture() const { return !image_.isNull(); }
    // The drawing shown in place of a missing picture; null otherwise.
    ArtView* fallback() const { return fallback_; }

    // The frame the picture is fitted in; empty without a picture.
    QSizeF pictureFrame() const;
    // The picture's vertical offset now, in points (positive is down).
    double offset() const;
    // The entrance's progress: opacity, and scale from 0.94 to 1.
    double shownProgress() const { return shown_; }
    bool bobbing() const;

    // The folder to try first for the active palette.
    static QString preferredFolder();
    // The picture for a name, from the preferred folder when it has one,
    // else from "Empty/dark"; sets `folder` to where it was found.
    static std::optional<QImage> picture(const QString& name, QString* folder = nullptr);

    // The picture of an empty state, or null when none of the name ships.
    static IllustrationView* forEmptyState(const QString& name, double width, QWidget* parent);

    // The vertical room the bob needs on each side.
    static constexpr double kBob = 5;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    void enter();

    QString name_;
    double width_;
    std::optional<QString> fallbackArt_;
    QImage image_;
    QString folder_;
    ArtView* fallback_ = nullptr;
    bool reduceMotion_;
    bool entered_ = false;
    double shown_ = 0;
    // 0 at rest (5 points down), 1 fully floating (5 points up).
    double floating_ = 0;
    QVariantAnimation* entrance_;
    QVariantAnimation* bob_;
};

} // namespace mirelto
