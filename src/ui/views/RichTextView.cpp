/*
 * Shows marked-up text whose styled form is rebuilt from the source for every measurement and
 * every paint. Nothing styled is stored, so a changed source, colour or line limit takes effect at
 * the next use. Measuring and drawing pass the same text and line limit, which keeps the height in
 * step with what is painted.
 */
#include "ui/views/RichTextView.h"

#include "ui/RichText.h"
#include "ui/Theme.h"

#include <QPainter>

#include <cmath>

namespace mirelto {

RichTextView::RichTextView(const QString& source, double size, QWidget* parent)
    : QWidget(parent), source_(source), size_(size)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(StyledTextKit::plain(text()));
}

StyledText RichTextView::text() const
{
    return RichText::attributed(source_, size_, color());
}

void RichTextView::setSource(const QString& source)
{
    source_ = source;
    setAccessibleName(StyledTextKit::plain(text()));
    updateGeometry();
    update();
}

void RichTextView::setMaximumLines(int lines)
{
    maxLines_ = lines;
    updateGeometry();
    update();
}

void RichTextView::setColor(std::function<QColor()> color)
{
    // The function is kept and called again at each use, so whatever it captures must live as long
    // as the view.
    color_ = std::move(color);
    update();
}

void RichTextView::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

QColor RichTextView::color() const
{
    return color_ ? color_() : Theme::text();
}

int RichTextView::heightForWidth(int width) const
{
    // Rounded up so the last line is not cut: 40.2 becomes 41.
    return int(std::ceil(StyledTextKit::height(text(), width, maxLines_)));
}

QSize RichTextView::sizeHint() const
{
    // Only a starting width; a layout that settles on another one asks heightForWidth.
    const int w = 300;
    return {w, heightForWidth(w)};
}

void RichTextView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    StyledTextKit::draw(p, text(), QPointF(0, 0), width(), alignment_, maxLines_);
}

} // namespace mirelto
