/*
 * Lays out one row of fixed height: icon and title, the middle slot, a stretching spacer, the
 * global actions if given, then the page's actions. The middle and actions layouts start empty, to
 * be filled through their accessors. On a settings change the icon is drawn again here, while the
 * title label refreshes itself.
 */
#include "ui/views/ToolHeader.h"

#include "ui/views/WindowDragArea.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace mirelto {

ToolHeader::ToolHeader(const QString& title, const QString& icon, QWidget* globalActions, QWidget* parent)
    : QWidget(parent), title_(title), icon_(icon), global_(globalActions)
{
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 2, 0);
    row->setSpacing(10);

    auto* block = new QHBoxLayout;
    block->setSpacing(8);
    block->setContentsMargins(0, 0, 6, 0);
    iconLabel_ = new QLabel(this);
    iconLabel_->setObjectName(QStringLiteral("headerIcon"));
    // The label must exist by now, as paintIcon sets its pixmap.
    paintIcon();
    block->addWidget(iconLabel_);
    titleLabel_ = new ThemedLabel(title, ThemedLabel::primary(),
                                  [] { return Theme::systemFont(15, QFont::DemiBold); }, this);
    titleLabel_->setObjectName(QStringLiteral("pageTitle"));
    titleLabel_->setWordWrap(false);
    // Never squeezed: the middle views and the spacer give way first.
    titleLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    block->addWidget(titleLabel_);
    row->addLayout(block);

    middle_ = new QHBoxLayout;
    middle_->setSpacing(8);
    row->addLayout(middle_, 1);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Without global actions the row simply closes up, and globalActions() returns null.
    if (global_) {
        global_->setParent(this);
        row->addWidget(global_);
    }
    actions_ = new QHBoxLayout;
    actions_->setSpacing(8);
    row->addLayout(actions_);

    connect(&AppearanceSettings::shared(), &AppearanceSettings::changed, this, &ToolHeader::paintIcon);
    // A press that a child ignores travels up to the header, so the icon and the title move the
    // window as well.
    WindowDragArea::attach(this);
}

void ToolHeader::paintIcon()
{
    QColor tint = Theme::text();
    tint.setAlphaF(0.9);
    // The symbol at the size of a 14-point font.
    iconLabel_->setPixmap(Symbols::pixmap(icon_, 16, tint, devicePixelRatioF()));
}

} // namespace mirelto
