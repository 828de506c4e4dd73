/*
 * Shows fixed code lines whose height depends on the width. Measuring and painting both go through
 * `textWidth`, so the height asked for fits the lines as they are painted, with room kept for the
 * copy button when there is one.
 */
#include "ui/views/CodeBlockView.h"

#include "ui/CodeBlock.h"
#include "ui/views/CopyButton.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {
constexpr int kCopyInset = 4;
} // namespace

CodeBlockView::CodeBlockView(QStringList lines, double size, bool showCopy, QWidget* parent)
    : QWidget(parent), lines_(std::move(lines)), size_(size)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (showCopy)
        copy_ = new CopyButton(CodeBlock::copyText(lines_), this);
}

double CodeBlockView::textWidth(int w) const
{
    const double copy = copy_ ? copy_->sizeHint().width() + kCopyInset : 0;
    // The floor of 1 keeps the width positive when padding and button take up more than the widget
    // has.
    return std::max(1.0, w - 2 * CodeBlock::kPaddingX - copy);
}

int CodeBlockView::heightForWidth(int w) const
{
    const int h = int(std::ceil(CodeBlock::height(lines_, size_, textWidth(w))));
    // A single short line must still leave room for the button and its inset above and below: a
    // button 20 high needs at least 28.
    return copy_ ? std::max(h, copy_->sizeHint().height() + 2 * kCopyInset) : h;
}

QSize CodeBlockView::sizeHint() const
{
    return {240, heightForWidth(240)};
}

QSize CodeBlockView::minimumSizeHint() const
{
    return {120, heightForWidth(120)};
}

void CodeBlockView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CodeBlock::paint(p, QRectF(rect()), lines_, size_, textWidth(width()));
}

void CodeBlockView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (copy_) {
        const QSize s = copy_->sizeHint();
        copy_->setGeometry(width() - s.width() - kCopyInset, kCopyInset, s.width(), s.height());
    }
    // The height was worked out for the old width, so the layout has to ask again.
    updateGeometry();
}

} // namespace mirelto
