/*
 * Builds the styled boxes, inputs and lists that the tools have in common, each returned as a
 * plain pointer and owned by the Qt parent it is given.
 */
#include "utilities/views/UtilityParts.h"

#include "ui/Theme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/InsetBox.h"

#include <QListView>
#include <QVBoxLayout>

namespace mirelto::UtilityParts {

// The content moves under the box whatever parent it was created with, so it is shown, hidden and
// deleted together with the box.
InsetBox* well(QWidget* content, QWidget* parent)
{
    auto* box = new InsetBox(10, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

CodeBox* input(const QString& placeholder, int minimumHeight, QWidget* parent)
{
    auto* box = new CodeBox(nullptr, placeholder, parent);
    box->setMinimumHeight(minimumHeight);
    box->textView()->setHoldsLargeTexts(true);
    return box;
}

// The view does not take ownership of the model, so the caller has to keep it alive for as long as
// the list uses it.
QListView* list(QAbstractItemModel* model, int rowPadding, QWidget* parent)
{
    auto* list = new QListView(parent);
    list->setModel(model);
    // Lets the view measure one row and use that size for the others, so rows of differing height
    // would be laid out wrongly.
    list->setUniformItemSizes(true);
    list->setFont(Theme::monoFont(12));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->viewport()->setAutoFillBackground(false);
    // The view's own padding insets the rows: an item's side padding moves
    // no text. The item adds 3 of its own.
    ThemeFollow::styleSheet(list, [rowPadding] {
        // A rowPadding of 4 gives "padding: 4px 0". The left inset of 10 is the 7 here plus the
        // item's own 3.
        return QStringLiteral("QListView { background: transparent; padding-left: 7px; } QListView::item { padding: %1px 0; }")
                   .arg(rowPadding)
            + GlassPaint::thinScrollBarStyle();
    });
    return list;
}

} // namespace mirelto::UtilityParts
