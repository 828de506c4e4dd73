/*
 * Builds one point of a tour page from a TourPoint, and the link buttons that stand beside its
 * title. The row only arranges child widgets: the icon first, then a column with the head line,
 * the text and, if given, the code. The children belong to the row as their Qt parent, so the
 * stored pointers need no deleting here. Icon and links share glyphColor() as their colour source.
 */
#include "guide/views/TourPointRow.h"

#include "guide/views/AboutView.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CodeBlockView.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/IconTile.h"
#include "ui/views/Keycap.h"
#include "ui/views/RichTextView.h"
#include "ui/views/ThemedLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace mirelto {

namespace {
constexpr double kLinkSize = 11.5;
constexpr int kLinkGlyph = 12;
constexpr int kLinkGap = 4;

QFont linkFont()
{
    return Theme::systemFont(kLinkSize, QFont::Medium);
}
} // namespace

QColor TourPointRow::glyphColor()
{
    return Theme::defaultAccent() ? QColor(0x6F, 0xF0, 0xFF) : Theme::accent();
}

TourLinkButton::TourLinkButton(const QString& title, const QString& address, QWidget* parent)
    : QAbstractButton(parent), address_(address)
{
    setText(title);
    setToolTip(address);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { AboutView::open(address_); });
}

QSize TourLinkButton::sizeHint() const
{
    const QFontMetricsF m(linkFont());
    // Glyph, gap and text side by side, rounded up so the title is not cut: a title 40.3 wide
    // gives 12 + 4 + 40.3 = 56.3, thus 57. The font must be the one paintEvent() uses.
    return {int(std::ceil(kLinkGlyph + kLinkGap + m.horizontalAdvance(text()))), int(std::ceil(m.height()))};
}

void TourLinkButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = TourPointRow::glyphColor();
    if (isDown())
        p.setOpacity(0.6);
    const QPixmap glyph = Symbols::pixmap(QStringLiteral("book"), kLinkGlyph, color, devicePixelRatioF());
    // Centring uses the size in points, as the pixmap can hold more pixels on a dense screen: 24
    // pixels at a ratio of 2 count as 12.
    p.drawPixmap(QPointF(0, (height() - glyph.deviceIndependentSize().height()) / 2), glyph);
    p.setFont(linkFont());
    p.setPen(color);
    p.drawText(QRectF(kLinkGlyph + kLinkGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
               BidiText::shown(text(), p.layoutDirection()));
    if (hasFocus()) {
        // Pressing dims the glyph and title; the focus ring is drawn at full opacity again.
        p.setOpacity(1);
        GlassPaint::focusRing(p, rect(), 4);
    }
}

TourPointRow::TourPointRow(const TourPoint& point, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    icon_ = new IconTile(point.icon, &TourPointRow::glyphColor, 12.5, 0.22, this);
    row->addWidget(icon_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    title_ = new ThemedLabel(point.title, [] { return Theme::text(); },
                             [] { return Theme::systemFont(13, QFont::DemiBold); }, this);
    head->addWidget(title_, 0, Qt::AlignVCenter);
    if (!point.links.empty()) {
        auto* links = new QHBoxLayout;
        links->setSpacing(10);
        for (const auto& [title, address] : point.links) {
            auto* link = new TourLinkButton(title, address, this);
            links_.push_back(link);
            links->addWidget(link);
        }
        head->addLayout(links);
    }
    head->addSpacing(6);
    // The stretch takes the free width and pushes the key caps to the far end of the head line.
    head->addStretch(1);
    for (const QString& key : point.keys) {
        auto* cap = new Keycap(key, this);
        keys_.push_back(cap);
        head->addWidget(cap, 0, Qt::AlignVCenter);
    }
    column->addLayout(head);

    text_ = new RichTextView(point.text, 12.5, this);
    text_->setColor([] { return Theme::secondaryText(); });
    column->addWidget(text_);
    // Without code lines code_ stays null, so callers of code() have to check it.
    if (!point.code.isEmpty()) {
        column->addSpacing(4);
        code_ = new CodeBlockView(point.code, 11.5, true, this);
        column->addWidget(code_);
    }
    row->addLayout(column, 1);
}

} // namespace mirelto
