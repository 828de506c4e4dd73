#include "ui/views/SegmentedPills.h"

#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace mirelto {

class PillButton : public QAbstractButton {
public:
    PillButton(SegmentedPills* owner, int index, const QString& title)
        : QAbstractButton(owner), owner_(owner), index_(index)
    {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Pills share any width the control is given beyond its own.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(Theme::systemFont(12, QFont::DemiBold));
        return {int(std::ceil(fm.horizontalAdvance(text()) + 20)), 24};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The owner decides what is selected.
    void nextCheckState() override { owner_->pick(index_); }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
            owner_->move(index_, -1);
            return;
        case Qt::Key_Right:
            owner_->move(index_, +1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            click();
            return;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }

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
        p.setFont(Theme::systemFont(12, selected ? QFont::DemiBold : QFont::Normal));
        p.setPen(selected ? Theme::text() : Theme::secondaryText());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus())
            focusRing(p, r, 9);
    }

private:
    SegmentedPills* owner_;
    int index_;
};

SegmentedPills::SegmentedPills(std::vector<Item> items, const QVariant& selection, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selection_(selection)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (int i = 0; i < int(items_.size()); ++i) {
        auto* b = new PillButton(this, i, items_[i].second);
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
    Q_EMIT activated(value);
}

void SegmentedPills::move(int from, int delta)
{
    const int to = from + delta;
    if (to < 0 || to >= int(buttons_.size()))
        return;
    buttons_[to]->setFocus(Qt::TabFocusReason);
    pick(to);
}

void SegmentedPills::paintEvent(QPaintEvent*)
{
    using namespace GlassPaint;
    QPainter p(this);
    const QRectF r(rect());
    const bool d = dark();
    fill(p, r, 12, d ? black(0.25) : white(0.55));
    hairline(p, r, 12, d ? white(0.12) : black(0.10));
}

} // namespace mirelto
