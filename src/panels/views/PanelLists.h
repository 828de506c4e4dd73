#pragma once

class QListView;
class QSplitter;
class QWidget;

namespace mirelto::PanelLists {

// The look and behaviour every captured-data list of the panels shares:
// frameless over the page's card, rows of their own heights scrolled by
// pixel, one selection, hover for the row plates.
void configure(QListView* list);

// The split of a list beside its detail: a hairline handle, panes that
// never collapse.
QSplitter* split(QWidget* parent);

} // namespace mirelto::PanelLists
