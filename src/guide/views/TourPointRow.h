#pragma once

#include "guide/Tour.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace mirelto {

class CodeBlockView;
class IconTile;
class Keycap;
class RichTextView;
class ThemedLabel;

// A borderless link of a tour point: a book symbol and its title in the
// guide's accent, the address as its tooltip.
class TourLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    TourLinkButton(const QString& title, const QString& address, QWidget* parent = nullptr);

    QString address() const { return address_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString address_;
};

// One boxed point of a tour page: its icon tile beside the title with its
// links and key caps, the text, and its code lines.
class TourPointRow : public QWidget {
    Q_OBJECT
public:
    explicit TourPointRow(const TourPoint& point, QWidget* parent = nullptr);

    // The colour of the guide's accent glyphs: a light cyan for the default
    // accent, else the accent.
    static QColor glyphColor();

    IconTile* icon() const { return icon_; }
    ThemedLabel* title() const { return title_; }
    RichTextView* text() const { return text_; }
    const std::vector<TourLinkButton*>& links() const { return links_; }
    const std::vector<Keycap*>& keys() const { return keys_; }
    CodeBlockView* code() const { return code_; }

private:
    IconTile* icon_;
    ThemedLabel* title_;
    RichTextView* text_;
    std::vector<TourLinkButton*> links_;
    std::vector<Keycap*> keys_;
    CodeBlockView* code_ = nullptr;
};

} // namespace mirelto
