#include "ui/views/GlassTabs.h"

#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace mirelto {

class TabButton : public QAbstractButton {
public:
    TabButton(GlassTabs* owner, int index, const QString& title) : QAbstractButton(owner), owner_(owner), index_(index)
    {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(Theme::systemFont(12.5, QFont::DemiBold));
        return {int(std::ceil(fm.horizontalAdvance(text()) + 2)), int(std::ceil(fm.height() + 8 + 2))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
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
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const bool selected = isChecked();
        const QFont f = Theme::systemFont(12.5, selected ? QFont::DemiBold : QFont::Normal);
        const QFontMetricsF fm(f);
        // The underline sits on the bottom edge, the title 8 points above it.
        const QRectF line(r.left(), r.bottom() - 2, r.width(), 2);
        const double titleTop = std::max(r.top(), line.top() - 8 - fm.height());
        p.setFont(f);
        p.setPen(selected ? Theme::text() : Theme::secondaryText());
        p.drawText(QRectF(r.left(), titleTop, r.width(), fm.height()), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (selected)
            p.fillPath(GlassPaint::capsule(line), GlassTabs::underlineColor());
        if (hasFocus())
            GlassPaint::focusRing(p, r.adjusted(-1, 0, 1, 0), 4);
    }

private:
    GlassTabs* owner_;
    int index_;
};

GlassTabs::GlassTabs(const QStringList& items, int selection, QWidget* parent)
    : QWidget(parent), items_(items), selection_(selection)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new TabButton(this, i, items_[i]);
        b->setChecked(i == selection_);
        buttons_.push_back(b);
        row->addWidget(b);
    }
    row->addStretch(1);
}

QColor GlassTabs::underlineColor()
{
    return Theme::defaultAccent() ? QColor(95, 240, 255) : Theme::accent();
}

QAbstractButton* GlassTabs::button(int index) const
{
    return index >= 0 && index < int(buttons_.size()) ? buttons_[index] : nullptr;
}

void GlassTabs::setSelection(int index)
{
    const bool changed = index != selection_;
    selection_ = index;
    for (int i = 0; i < int(buttons_.size()); ++i)
        buttons_[i]->setChecked(i == selection_);
    if (changed)
        Q_EMIT selectionChanged(selection_);
}

void GlassTabs::pick(int index)
{
    setSelection(index);
    Q_EMIT activated(index);
}

void GlassTabs::move(int from, int delta)
{
    const int to = from + delta;
    if (to < 0 || to >= int(buttons_.size()))
        return;
    buttons_[to]->setFocus(Qt::TabFocusReason);
    pick(to);
}

} // namespace mirelto
