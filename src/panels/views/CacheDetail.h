#pragma once

#include "store/EventRecords.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace mirelto {

class CacheModel;
class StyledButton;
class ThemedLabel;

// The preview of a cache file, decided in order: the app's error, the image,
// the start of the text, a spinner while the bytes are on their way, else
// the kind's symbol. An image is decoded once per entry, never per paint.
class CachePreviewBox : public QWidget {
    Q_OBJECT
public:
    enum class Shows { error, image, text, spinner, symbol };
    static constexpr qsizetype textBytes = 20'000;
    // Declared sizes beyond this many pixels are not decoded.
    static constexpr qint64 pixelLimit = 40'000'000;

    explicit CachePreviewBox(QWidget* parent = nullptr);

    void show(const CacheFile& file, const CachePreview* entry);
    Shows shows() const { return shows_; }
    QString caption() const;
    QString text() const;
    QSize imageSize() const { return image_.size(); }

    // The first 20,000 bytes as strict UTF-8; a cut inside a character backs
    // off to the last whole one. None when the bytes are not UTF-8 text.
    static std::optional<QString> textOf(const QByteArray& data);
    // The image the bytes hold, within the pixel limit; none otherwise.
    static std::optional<QImage> imageOf(const QByteArray& data);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shows shows_ = Shows::symbol;
    QStackedWidget* stack_;
    ThemedLabel* error_;
    QWidget* picture_;
    ThemedLabel* caption_;
    QPlainTextEdit* text_;
    QLabel* symbol_;
    // The entry the image was decoded from.
    QString decodedId_;
    QByteArray decodedData_;
    QImage image_;
};

// The right-hand pane of the cache page: the selected file's preview, name,
// facts and actions.
class CacheDetail : public QWidget {
    Q_OBJECT
public:
    explicit CacheDetail(CacheModel& model, QWidget* parent = nullptr);

    void refresh();
    bool showsFile() const;
    CachePreviewBox* preview() const { return preview_; }
    QString fact(const QString& label) const;
    StyledButton* copyPathButton() const { return copyPath_; }
    StyledButton* saveButton() const { return save_; }
    StyledButton* deleteButton() const { return delete_; }
    ThemedLabel* saveError() const { return saveError_; }

    // The name Save… proposes: the last path component, "file" when that is
    // empty, "." or "..".
    static QString proposedName(const QString& path);
    void copyPath() const;
    void save();

private:
    CacheModel& model_;
    QStackedWidget* stack_;
    CachePreviewBox* preview_;
    ThemedLabel* name_;
    QList<QPair<QString, ThemedLabel*>> facts_;
    StyledButton* copyPath_;
    StyledButton* save_;
    StyledButton* delete_;
    ThemedLabel* saveError_;
};

} // namespace mirelto
