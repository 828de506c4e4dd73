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
    setAccessibleName(StyledTextKit::plain(RichText::attributed(source_, size_, Theme::text())));
}

void RichTextView::setSource(const QString& source)
{
    source_ = source;
    setAccessibleName(StyledTextKit::plain(RichText::attributed(source_, size_, Theme::text())));
    updateGeometry();
    update();
}

int RichTextView::heightForWidth(int width) const
{
    return int(std::ceil(StyledTextKit::height(RichText::attributed(source_, size_, Theme::text()), width)));
}

QSize RichTextView::sizeHint() const
{
    const int w = 300;
    return {w, heightForWidth(w)};
}

void RichTextView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    StyledTextKit::draw(p, RichText::attributed(source_, size_, Theme::text()), QPointF(0, 0), width());
}

} // namespace mirelto
