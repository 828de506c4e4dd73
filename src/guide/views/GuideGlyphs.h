#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class QToolButton;

namespace mirelto {

namespace GuideGlyphs {

// The colour of the guide views' accent glyphs: the bright cyan while the
// accent is the default one, else the accent.
QColor accent();
// A plain, unfocusable icon button in the secondary colour ("xmark").
QToolButton* closeButton(const QString& tooltip, QWidget* parent);

} // namespace GuideGlyphs

// A symbol drawn centred in a box, optionally on a tinted plate: a circle
// with a ring, or a rounded square.
class GlyphBadge : public QWidget {
    Q_OBJECT
public:
    enum class Plate { none, circle, roundedSquare };

    GlyphBadge(const QString& symbol, int glyphSize, int box, Plate plate, std::function<QColor()> tint,
               QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    int glyphSize_;
    Plate plate_;
    std::function<QColor()> tint_;
};

// A borderless text button in a given font and the secondary colour.
class PlainTextButton : public QAbstractButton {
    Q_OBJECT
public:
    PlainTextButton(const QString& title, QFont font, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirelto
