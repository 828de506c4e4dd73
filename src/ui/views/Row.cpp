/*
 * Builds a settings row from a column of labels and an optional control beside it. All the work
 * happens in the constructor, and the row becomes the parent of the control it is given.
 */
#include "ui/views/Row.h"

#include "ui/Theme.h"
#include "ui/views/ThemedLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto {

QCheckBox* Row::switchControl(QWidget* parent)
{
    auto* c = new QCheckBox(parent);
    c->setCursor(Qt::PointingHandCursor);
    return c;
}

Row::Row(const QString& title, const QString& hint, QWidget* content, QWidget* parent, int spacing)
    : QWidget(parent), content_(content)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 10, 12, 10);
    // A negative spacing leaves the layout's default in place.
    if (spacing >= 0)
        h->setSpacing(spacing);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    title_ = new ThemedLabel(title, ThemedLabel::primary(), [] { return QApplication::font(); }, this);
    texts->addWidget(title_);
    if (!hint.isEmpty()) {
        hint_ = new ThemedLabel(hint, ThemedLabel::secondary(), [] { return Theme::systemFont(10); }, this);
        hint_->setWordWrap(true);
        texts->addWidget(hint_);
    }
    // The stretch gives spare width to the texts, which pushes the control to the far edge.
    h->addLayout(texts, 1);
    if (content_) {
        content_->setParent(this);
        h->addWidget(content_, 0, Qt::AlignVCenter);
        // A control without an accessible name takes the row's title; one that has its own keeps
        // it.
        if (content_->accessibleName().isEmpty())
            content_->setAccessibleName(title);
    }
    setAccessibleName(title);
}

} // namespace mirelto
