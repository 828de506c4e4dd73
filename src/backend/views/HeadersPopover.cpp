/*
 * Builds a fixed-size popup frame around a pairs editor, places it under an anchor widget and
 * emits hidden() on each hide event, whatever caused it.
 */
#include "backend/views/HeadersPopover.h"

#include "api/views/ApiPairsEditor.h"
#include "localisation/FeatureStrings.h"
#include "ui/views/PaneHeader.h"

#include <QVBoxLayout>

namespace mirelto {

HeadersPopover::HeadersPopover(ApiBinding<std::vector<ApiPair>> headers, std::function<bool(const ApiPair&)> lost,
                               QSize size, QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setFixedSize(size);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(new PaneHeader(BL::t("Headers", "Заголовки"), this));
    editor_ =
        new ApiPairsEditor(std::move(headers), BL::t("Header", "Заголовок"), BL::t("Value", "Значение"), false, this);
    editor_->setLost(std::move(lost));
    column->addWidget(editor_, 1);
}

void HeadersPopover::showBelow(QWidget* anchor)
{
    // A popup is a top-level window, so move() needs screen coordinates even with a parent. For an
    // anchor 30 high, the popup's top lands 34 below the anchor's top.
    move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    show();
}

void HeadersPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Q_EMIT hidden();
}

} // namespace mirelto
