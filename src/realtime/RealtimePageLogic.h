#pragma once

#include "realtime/RealtimeClient.h"

#include <QColor>
#include <QString>

#include <vector>

namespace mirelto {

// The pure rules of the realtime page.
namespace RealtimePageLogic {

// Connect is offered once the address holds more than spaces and tabs.
bool canConnect(const QString& url);

// "Offline", "Connecting" or "Connected"; and the status dot's colour.
QString stateText(RealtimeClient::State state);
QColor stateColor(RealtimeClient::State state);

// The name a snippet is saved under: the typed name trimmed of spaces and
// tabs, or, when that is blank, the first 24 user-perceived characters of
// the draft.
QString snippetName(const QString& typed, const QString& draft);

// The list without every snippet of that id, the others in their order.
std::vector<RealtimeSnippet> withoutSnippet(const std::vector<RealtimeSnippet>& snippets, const QString& id);

// The fixed example addresses of the address field.
QString placeholder(RealtimeProtocol proto);

} // namespace RealtimePageLogic

} // namespace mirelto
