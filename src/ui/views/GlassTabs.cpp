/*
 * Builds one checkable button per title at construction and keeps that set of buttons for the life
 * of the strip. A click on a button comes back through pick(), which moves the selection with
 * setSelection() and then emits activated. selectionChanged is emitted only when the index
 * differs, while activated follows each pick, even of the tab already selected.
 */
#include "ui/views/GlassTabs.h"

#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentButton.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace mirelto {

namespace {

class TabButton : public SegmentButton {
public:
    TabButton(int index, const QString& title, Pick pick, QWidget* parent)
        : SegmentButton(index, title, std::move(pick), parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        // Measured in the bold font whatever the state, so that selecting a tab does not change
        // its width and push its neighbours along.
        const QFontMetricsF fm(Theme::systemFont(12.5, QFont::DemiBold));
        return {int(std::ceil(fm.horizontalAdvance(text()) + 2)), int(std::ceil(fm.height() + 8 + 2))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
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
        // At the hinted size with a 15 point font the button is 25 high: the line starts at 23 and
        // the title at 23 - 8 - 15 = 0. In a lower button the title is held at the top edge.
        const double titleTop = std::max(r.top(), line.top() - 8 - fm.height());
        p.setFont(f);
        p.setPen(selected ? Theme::text() : Theme::secondaryText());
        p.drawText(QRectF(r.left(), titleTop, r.width(), fm.height()), Qt::AlignCenter | Qt::TextSingleLine,
                   BidiText::shown(text(), p.layoutDirection()));
        if (selected)
            p.fillPath(GlassPaint::capsule(line), GlassTabs::underlineColor());
        if (hasFocus())
            GlassPaint::focusRing(p, r.adjusted(-1, 0, 1, 0), 4);
    }
};

} // namespace

GlassTabs::GlassTabs(const QStringList& items, int selection, QWidget* parent)
    : QWidget(parent), items_(items), selection_(selection)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new TabButton(i, items_[i], [this](int index) { pick(index); }, this);
        b->setChecked(i == selection_);
        buttons_.push_back(b);
        row->addWidget(b);
    }
    // The stretch takes the spare width, which keeps the tabs together at the leading edge.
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

void GlassTabs::setItems(const QStringList& items)
{
    if (items == items_)
        return;
    items_ = items;
    // Renames in place and ends with the shorter of the two lists, so buttons are neither added
    // nor removed. The width hint depends on the title, hence updateGeometry() for the layout to
    // ask again.
    for (int i = 0; i < int(buttons_.size()) && i < items_.size(); ++i) {
        if (buttons_[i]->text() != items_[i]) {
            buttons_[i]->setText(items_[i]);
            buttons_[i]->updateGeometry();
        }
    }
}

void GlassTabs::setSelection(int index)
{
    const bool changed = index != selection_;
    selection_ = index;
    // Runs for an unchanged index too, so that the checked states agree with selection_ after each
    // call.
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

} // namespace mirelto
