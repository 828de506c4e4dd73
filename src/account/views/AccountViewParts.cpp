/*
 * Builds captions and tinted symbol labels, and a column that shows one page at a time; a symbol
 * label carries its symbol and last tint as dynamic properties, so swapping the symbol redraws it
 * without the tint function.
 */
#include "account/views/AccountViewParts.h"

#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ThemedLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirelto::AccountViewParts {

namespace {

void paintSymbol(QLabel* label)
{
    const auto tint = label->property("tint").value<QColor>();
    label->setPixmap(Symbols::pixmap(label->property("symbol").toString(), label->width(), tint,
                                     label->devicePixelRatioF()));
}

} // namespace

ThemedLabel* caption(const QString& text, QWidget* parent, bool wrap)
{
    auto* label = new ThemedLabel(text, ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QLabel* symbolLabel(const QString& symbol, int size, std::function<QColor()> tint, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFixedSize(size, size);
    label->setProperty("symbol", symbol);
    auto paint = [label, tint] {
        label->setProperty("tint", tint());
        paintSymbol(label);
    };
    paint();
    // The label is the connection's context, so the connection ends with the label and the
    // captured pointer is not used after that.
    QObject::connect(&Theme::settings(), &AppearanceSettings::changed, label, paint);
    return label;
}

void setSymbol(QLabel* label, const QString& symbol)
{
    label->setProperty("symbol", symbol);
    paintSymbol(label);
}

PageColumn::PageColumn(std::initializer_list<QWidget*> pages, QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QWidget* page : pages) {
        // Pages start hidden, so the column stays empty until the first setCurrent().
        page->setParent(this);
        page->hide();
        stack->addWidget(page);
    }
}

void PageColumn::setCurrent(QWidget* page)
{
    if (current_ == page)
        return;
    if (current_)
        current_->hide();
    // The old page is already hidden here, so the layout does not have to make room for two pages
    // at once.
    current_ = page;
    current_->show();
}

} // namespace mirelto::AccountViewParts
