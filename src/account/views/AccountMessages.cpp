/*
 * Mirrors the account's error and notice into two rows. Changes of either text, of the theme or of
 * the widget's parent all lead to refresh(), which repaints and refills both rows and then decides
 * what is visible. The rows must be created before its first call.
 */
#include "account/views/AccountMessages.h"

#include "account/Account.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Hands the two labels back through the pointers, which is how the members get their values. The
// returned row owns both labels.
QWidget* line(QWidget* parent, QLabel** icon, QLabel** text)
{
    auto* widget = new QWidget(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    *icon = new QLabel(widget);
    *text = new QLabel(widget);
    (*text)->setTextFormat(Qt::PlainText);
    (*text)->setWordWrap(true);
    (*text)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps the symbol beside the first line when the text wraps.
    row->addWidget(*icon, 0, Qt::AlignTop);
    row->addWidget(*text, 1);
    return widget;
}

void paintLine(QLabel* icon, QLabel* text, const char* symbol, const QColor& colour)
{
    const QFont font = Theme::systemFont(10);
    // Sizes the symbol to the text's line height.
    const int side = QFontMetrics(font).height();
    icon->setPixmap(Symbols::pixmap(Symbols::name(symbol), side, colour, icon->devicePixelRatioF()));
    text->setFont(font);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, colour);
    text->setPalette(pal);
}

} // namespace

AccountMessages::AccountMessages(Account& account, QWidget* parent) : QWidget(parent), account_(account)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    errorLine_ = line(this, &errorIcon_, &errorText_);
    noticeLine_ = line(this, &noticeIcon_, &noticeText_);
    stack->addWidget(errorLine_);
    stack->addWidget(noticeLine_);
    connect(&account_, &Account::errorChanged, this, &AccountMessages::refresh);
    connect(&account_, &Account::noticeChanged, this, &AccountMessages::refresh);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &AccountMessages::refresh);
    refresh();
}

void AccountMessages::refresh()
{
    // Colours are fixed in the pixmap and palette, so a theme change needs both rows painted
    // again.
    paintLine(errorIcon_, errorText_, "exclamationmark.triangle", Theme::red());
    paintLine(noticeIcon_, noticeText_, "checkmark.seal", Theme::green());
    errorText_->setText(account_.error());
    noticeText_->setText(account_.notice());
    errorLine_->setVisible(!account_.error().isEmpty());
    noticeLine_->setVisible(!account_.notice().isEmpty());
    // A widget without a parent would become a window when shown.
    if (parentWidget())
        setVisible(!account_.error().isEmpty() || !account_.notice().isEmpty());
}

// Whether the widget may show itself depends on having a parent, so the decision is made again
// once the parent has changed.
bool AccountMessages::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        refresh();
    return QWidget::event(event);
}

} // namespace mirelto
