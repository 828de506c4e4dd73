#include "account/views/AccountViewParts.h"

#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ThemedLabel.h"

#include <QLabel>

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
    QObject::connect(&Theme::settings(), &AppearanceSettings::changed, label, paint);
    return label;
}

void setSymbol(QLabel* label, const QString& symbol)
{
    label->setProperty("symbol", symbol);
    paintSymbol(label);
}

} // namespace mirelto::AccountViewParts
