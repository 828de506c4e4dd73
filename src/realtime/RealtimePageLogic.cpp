/*
 * Holds the decisions of the realtime page as free functions without state: each answer follows
 * from the arguments, the theme and the current language, so they can be called in any order and
 * without a widget.
 */
#include "realtime/RealtimePageLogic.h"

#include "platform/SpaceTrim.h"
#include "localisation/FeatureStrings.h"
#include "ui/Theme.h"

#include <QTextBoundaryFinder>

namespace mirelto::RealtimePageLogic {

bool canConnect(const QString& url) { return !trimSpacesAndTabs(url).isEmpty(); }

QString stateText(RealtimeClient::State state)
{
    // There is no default branch, so compilers that check enum switches can point out a new state;
    // until it gets its own case it reads as offline.
    switch (state) {
    case RealtimeClient::State::connecting:
        return BL::t("Connecting", "Подключение");
    case RealtimeClient::State::connected:
        return BL::t("Connected", "Подключено");
    case RealtimeClient::State::disconnected:
        break;
    }
    return BL::t("Offline", "Не подключено");
}

QColor stateColor(RealtimeClient::State state)
{
    switch (state) {
    case RealtimeClient::State::connecting:
        return Theme::orange();
    case RealtimeClient::State::connected:
        return Theme::green();
    case RealtimeClient::State::disconnected:
        break;
    }
    // A local copy is faded to 60% opacity, so the theme's own gray stays as it is.
    QColor gray = Theme::gray();
    gray.setAlphaF(0.6f);
    return gray;
}

QString snippetName(const QString& typed, const QString& draft)
{
    // A typed name wins even if it is a single character; one made only of spaces and tabs falls
    // through to the draft.
    const QString name = trimSpacesAndTabs(typed);
    if (!name.isEmpty())
        return name;
    // Only the first few boundaries are looked for, however long the draft.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, draft);
    // Counts UTF-16 units, not characters: 24 letters each followed by a combining accent end at
    // 48, and no accent is cut from its letter. A draft with fewer characters stops at -1 with the
    // end at its full length, and an empty draft gives an empty name.
    qsizetype end = 0;
    for (int n = 0; n < 24; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return draft.left(end);
}

std::vector<RealtimeSnippet> withoutSnippet(const std::vector<RealtimeSnippet>& snippets, const QString& id)
{
    // The input is left untouched; an unknown id yields an equal list.
    std::vector<RealtimeSnippet> out;
    out.reserve(snippets.size());
    for (const RealtimeSnippet& s : snippets)
        if (s.id != id)
            out.push_back(s);
    return out;
}

QString placeholder(RealtimeProtocol proto)
{
    return proto == RealtimeProtocol::sse ? QStringLiteral("https://stream.example.com/events")
                                          : QStringLiteral("wss://echo.websocket.org");
}

} // namespace mirelto::RealtimePageLogic
