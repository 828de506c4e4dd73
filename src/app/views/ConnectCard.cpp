#include "app/views/ConnectCard.h"

#include "ui/CodeBlock.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CopyButton.h"
#include "ui/views/GlassCard.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

constexpr double kCodeSize = 11;

// The icon on its tinted rounded plate.
class TintedIcon : public QWidget {
public:
    TintedIcon(QString icon, std::function<QColor()> tint, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), tint_(std::move(tint))
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = tint_();
        QColor fill = tint;
        fill.setAlphaF(0.12);
        QColor rim = tint;
        rim.setAlphaF(0.25);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(plate, fill);
        p.setPen(QPen(rim, 1));
        p.drawPath(plate);
        const QPixmap glyph = Symbols::pixmap(icon_, 15, tint, devicePixelRatioF());
        const QSizeF logical = glyph.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), glyph);
    }

private:
    QString icon_;
    std::function<QColor()> tint_;
};

// The setup lines in the read-only code block look.
class CodeLines : public QWidget {
public:
    CodeLines(QStringList lines, QWidget* parent) : QWidget(parent), lines_(std::move(lines))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        return int(std::ceil(CodeBlock::height(lines_, kCodeSize, textWidth(w))));
    }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    QSize minimumSizeHint() const override { return {120, heightForWidth(120)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        CodeBlock::paint(p, QRectF(rect()), lines_, kCodeSize, textWidth(width()));
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        updateGeometry();
    }

private:
    static double textWidth(int w) { return std::max(1.0, w - 2 * CodeBlock::kPaddingX); }

    QStringList lines_;
};

} // namespace

ConnectCard::ConnectCard(const QString& icon, std::function<QColor()> tint, const QString& title,
                         const QStringList& lines, QWidget* parent)
    : QWidget(parent), title_(title), lines_(lines)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new GlassCard(14, false, this);
    outer->addWidget(card);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new TintedIcon(icon, std::move(tint), card));
    titleLabel_ = new ThemedLabel(title, ThemedLabel::primary(),
                                  [] { return Theme::systemFont(13, QFont::DemiBold); }, card);
    head->addWidget(titleLabel_);
    head->addStretch(1);
    copy_ = new CopyButton(CodeBlock::copyText(lines), card);
    head->addWidget(copy_);
    column->addLayout(head);
    column->addWidget(new CodeLines(lines, card));
    column->addStretch(1);
}

} // namespace mirelto
