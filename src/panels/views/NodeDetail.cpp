/*
 * Builds a scrolling column of fields for one layout node and fills it in setNode. Frame, text and
 * style are hidden together with their captions when the node has none, while the props are shown
 * for every node. setNode also remembers the node's id, to tell an update of the node on show from
 * a switch to another, and the shows methods read back what it has hidden.
 */
#include "panels/views/NodeDetail.h"

#include "localisation/L10n.h"
#include "panels/views/JSONTreeView.h"
#include "ui/Theme.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/ThemedLabel.h"

#include <QVBoxLayout>

namespace mirelto {

namespace {

// Makes a label for values taken from the node: plain text, so that markup in them is shown as
// written, and selectable with the mouse for copying.
ThemedLabel* code(QWidget* parent)
{
    auto* label = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(12); }, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The spacer belongs to the column, not to the caption, so its 8 pixels remain when the caption is
// hidden.
SectionLabel* caption(const QString& text, QWidget* parent, QVBoxLayout* column)
{
    column->addSpacing(8);
    auto* label = new SectionLabel(text, parent);
    column->addWidget(label);
    return label;
}

} // namespace

NodeDetail::NodeDetail(QWidget* parent) : QScrollArea(parent)
{
    // The body takes the viewport's width, which makes the labels wrap; without it long lines
    // would be cut off, as there is no horizontal scroll bar.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(this);
    body->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    name_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(14, QFont::DemiBold); },
                            body);
    name_->setTextFormat(Qt::PlainText);
    name_->setWordWrap(true);
    kind_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, body);
    column->addWidget(name_);
    column->addWidget(kind_);
    frameCaption_ = caption(L10n::tr("Frame", "Рамка"), body, column);
    frame_ = code(body);
    column->addWidget(frame_);
    textCaption_ = caption(L10n::tr("Text", "Текст"), body, column);
    text_ = code(body);
    column->addWidget(text_);
    styleCaption_ = caption(L10n::tr("Style", "Стиль"), body, column);
    style_ = new JSONTreeView(body);
    style_->setMinimumHeight(120);
    column->addWidget(style_);
    caption(QStringLiteral("Props"), body, column);
    props_ = new JSONTreeView(body);
    props_->setMinimumHeight(160);
    // The one field with a stretch, so spare height goes to the props.
    column->addWidget(props_, 1);
    setWidget(body);
}

QString NodeDetail::frameLine(const LayoutRect& frame)
{
    return QStringLiteral("x ") + JSONValue::format(frame.x) + QStringLiteral(" \u00B7 y ") + JSONValue::format(frame.y)
        + QStringLiteral(" \u00B7 ") + JSONValue::format(frame.width) + QStringLiteral(" \u00D7 ")
        + JSONValue::format(frame.height);
}

void NodeDetail::setNode(const LayoutNode& node)
{
    name_->setText(node.name);
    // Both branches are wrapped in ColorRole because two lambdas have different types, which a
    // conditional expression cannot unite by itself.
    name_->setColorRole(node.host ? ThemedLabel::ColorRole([] { return Theme::accent(); })
                                     : ThemedLabel::ColorRole([] { return Theme::purple(); }));
    kind_->setText(node.host ? L10n::tr("Native view", "Нативный view") : L10n::tr("React component", "React-компонент"));
    frameCaption_->setVisible(node.frame.has_value());
    frame_->setVisible(node.frame.has_value());
    if (node.frame)
        frame_->setText(frameLine(*node.frame));
    textCaption_->setVisible(!node.text.isEmpty());
    text_->setVisible(!node.text.isEmpty());
    // Set even when empty, so no earlier node's text stays in the hidden label.
    text_->setText(node.text);
    styleCaption_->setVisible(node.style.has_value());
    style_->setVisible(node.style.has_value());
    // The same node again keeps the trees' open lines.
    const bool same = shownId_ == node.id;
    shownId_ = node.id;
    if (node.style) {
        if (same)
            style_->setValue(*node.style);
        else
            style_->reset(QStringLiteral("style"), *node.style);
    }
    if (same)
        props_->setValue(node.props);
    else
        props_->reset(QStringLiteral("props"), node.props);
}

// isHidden() reports what setNode asked for; isVisible() would also be false while the whole panel
// is off screen.
bool NodeDetail::showsFrame() const
{
    return !frame_->isHidden();
}

bool NodeDetail::showsText() const
{
    return !text_->isHidden();
}

bool NodeDetail::showsStyle() const
{
    return !style_->isHidden();
}

} // namespace mirelto
