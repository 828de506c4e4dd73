#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace mirelto {

// A named built-in picture ("Empty/light" on bright light palettes, else
// "Empty/dark"), `width` points wide and as high as its aspect ratio gives.
class IllustrationView : public QWidget {
    Q_OBJECT
public:
    IllustrationView(const QString& name, double width, std::optional<QString> fallbackArt = std::nullopt,
                     QWidget* parent = nullptr);

    QString name() const { return name_; }
    // The folder the shown picture came from, or empty when none exists.
    QString folder() const { return folder_; }
    bool hasPicture() const { return !image_.isNull(); }

    // The folder to try first for the active palette.
    static QString preferredFolder();
    // The picture for a name, from the preferred folder when it has one,
    // else from "Empty/dark"; sets `folder` to where it was found.
    static std::optional<QImage> picture(const QString& name, QString* folder = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reload();

    QString name_;
    double width_;
    std::optional<QString> fallbackArt_;
    QImage image_;
    QString folder_;
};

} // namespace mirelto
