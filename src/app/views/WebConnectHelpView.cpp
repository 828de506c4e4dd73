/*
 * Supplies the shared connect-help page with web mode's texts and cards, then picks out its note
 * label.
 */
#include "app/views/WebConnectHelpView.h"

#include "app/ConnectHelp.h"
#include "store/AppStore.h"
#include "ui/views/ThemedLabel.h"

namespace mirelto {

WebConnectHelpView::WebConnectHelpView(AppStore& store, QWidget* parent)
    : ConnectHelpView(store,
                      Texts{ConnectHelp::webTitle(), ConnectHelp::webListening(store.port()), 480, 1000,
                            ConnectHelp::webNote()},
                      [] { return ConnectHelp::webCards(); }, parent)
{
    // Found by object name, so the base class must have built it by now; without a match note_
    // stays null.
    note_ = findChild<ThemedLabel*>(QStringLiteral("connectNote"));
}

} // namespace mirelto
