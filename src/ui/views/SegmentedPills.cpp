/*
 * Lays out one checkable pill per item and keeps exactly the pills whose value equals the
 * selection checked. A click or arrow key in a pill calls back into pick, which looks up the
 * item's value, passes it through setSelection and then announces the activation. Items and
 * buttons are parallel vectors filled once in the constructor, so one index serves both. Each pill
 * measures and paints its own title, and the control draws only the well behind them.
 */
#include "ui/views/SegmentedPills.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentButton.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

// The room kept between a pill's title and its edges; a pill squeezed
// below it elides its title instead.
constexpr double padding = 10;
constexpr double minimumPadding = 5;

class PillButton : public SegmentButton {
public:
    PillButton(int index, const QString& title, double points, Pick pick, QWidget* parent)
        : SegmentButton(index, title, std::move(pick), parent), points_(points)
    {
        // Pills share any width the control is given beyond its own.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setPoints(double points)
    {
        points_ = points;
        updateGeometry();
        update();
    }

    // Measured in the heavier weight of a selected pill, so selecting one never changes its width.
    // A title 41.3 wide gives 41.3 + 20, rounded up to 62.
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(Theme::systemFont(points_, QFont::DemiBold));
        return {int(std::ceil(fm.horizontalAdvance(text()) + 2 * padding)), 24};
    }
    // The narrowest a pill may get still holds an ellipsis and the smaller padding.
    QSize minimumSizeHint() const override
    {
        const QFontMetricsF fm(Theme::systemFont(points_, QFont::DemiBold));
        return {int(std::ceil(fm.horizontalAdvance(QStringLiteral("…")) + 2 * minimumPadding)), 24};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using namespace GlassPaint;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const bool selected = isChecked();
        if (selected) {
            const bool d = dark();
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, alpha(Theme::fg(), d ? 0.18 : 0.10));
            g.setColorAt(1, alpha(Theme::fg(), d ? 0.08 : 0.05));
            fill(p, r, 9, g);
            hairline(p, r, 9, white(d ? 0.14 : 0.60));
        }
        const QFont f = Theme::systemFont(points_, selected ? QFont::DemiBold : QFont::Normal);
        // Only the smaller padding is held back here, so squeezing eats the spare room before the
        // title. With a title 40 wide the hint is 60 and the text area 50; eliding starts once the
        // pill is narrower than 50.
        const QRectF textRect = r.adjusted(minimumPadding, 0, -minimumPadding, 0);
        p.setFont(f);
        p.setPen(selected ? Theme::text() : Theme::secondaryText());
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                   BidiText::shown(QFontMetricsF(f).elidedText(text(), Qt::ElideRight, textRect.width()),
                                   p.layoutDirection()));
        if (hasFocus())
            focusRing(p, r, 9);
    }

private:
    double points_;
};

} // namespace

SegmentedPills::SegmentedPills(std::vector<Item> items, const QVariant& selection, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selection_(selection)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (int i = 0; i < int(items_.size()); ++i) {
        auto* b = new PillButton(i, items_[i].second, 12, [this](int index) { pick(index); }, this);
        b->setChecked(items_[i].first == selection_);
        buttons_.push_back(b);
        row->addWidget(b);
    }
}

QAbstractButton* SegmentedPills::button(int index) const
{
    return index >= 0 && index < int(buttons_.size()) ? buttons_[index] : nullptr;
}

int SegmentedPills::selectedIndex() const
{
    for (int i = 0; i < int(items_.size()); ++i) {
        if (items_[i].first == selection_)
            return i;
    }
    return -1;
}

void SegmentedPills::setSelection(const QVariant& value)
{
    // Compared before the assignment below, which would otherwise hide the difference. The pills
    // are brought up to date before the signal goes out, so its receivers see the new state.
    const bool changed = value != selection_;
    selection_ = value;
    for (int i = 0; i < int(items_.size()); ++i)
        buttons_[i]->setChecked(items_[i].first == selection_);
    if (changed)
        Q_EMIT selectionChanged(selection_);
}

void SegmentedPills::pick(int index)
{
    if (index < 0 || index >= int(items_.size()))
        return;
    const QVariant value = items_[index].first;
    setSelection(value);
    // Sent after any selectionChanged, and also when the picked pill was selected already.
    Q_EMIT activated(value);
}

void SegmentedPills::setTextSize(double points)
{
    // The cast holds because the constructor puts nothing but PillButton objects into the vector.
    for (QAbstractButton* b : buttons_)
        static_cast<PillButton*>(b)->setPoints(points);
    // New title widths can change the least width the row needs, so the fixed width is worked out
    // again.
    if (designWidth_ > 0)
        setDesignWidth(designWidth_);
}

void SegmentedPills::setDesignWidth(int width)
{
    designWidth_ = width;
    // The layout's hint counts margins of 3 at each end and gaps of 2. Pills of 60, 62 and 50 need
    // 172 + 4 + 6 = 182, so a design width of 170 becomes 182, while 200 stays and the pills share
    // the rest.
    setFixedWidth(std::max(width, layout() ? layout()->sizeHint().width() : 0));
}

void SegmentedPills::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    GlassPaint::well(p, QRectF(rect()), 12);
}

} // namespace mirelto
