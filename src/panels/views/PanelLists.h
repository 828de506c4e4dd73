#pragma once

class QListView;

namespace mirelto::PanelLists {

// The look and behaviour every captured-data list of the panels shares:
// frameless over the page's card, rows of their own heights scrolled by
// pixel, one selection, hover for the row plates.
void configure(QListView* list);

} // namespace mirelto::PanelLists
