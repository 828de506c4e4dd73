#pragma once

#include "store/EventRecords.h"

#include <QColor>
#include <QString>
#include <QUuid>

namespace mirelto {

class AppStore;

// A captured request to be edited and sent again through the app that
// captured it; every draft has its own id.
struct ComposeDraft {
    QUuid id;
    QUuid device;
    QString method;
    QString url;
    // "Name: value" lines sorted by name.
    QString headers;
    QString body;

    bool operator==(const ComposeDraft&) const = default;
};

// A captured request whose card is to be shared; every target has its own id.
struct ShareTarget {
    QUuid id;
    NetEntry entry;
};

// What the request menu and the inspector do with one captured request,
// and the texts they show of it.
namespace RequestActions {

// Repeats the request through its own device, method as captured.
void repeat(AppStore& store, const NetEntry& entry);
// The draft of "Edit and repeat…": headers as lines, a JSON body re-indented.
ComposeDraft composeDraft(const NetEntry& entry);
// Sends a draft as edited: method upper-cased, header lines parsed.
void send(AppStore& store, const ComposeDraft& draft);
// Makes the request the API client's draft; the window follows its counter.
void openInApiClient(AppStore& store, const NetEntry& entry);
// Adds a breakpoint rule for the request's URL at once.
void addBreakpoint(AppStore& store, const NetEntry& entry);
// The response as "Copy response" puts it: re-indented when it is JSON.
QString responseText(const NetEntry& entry);

// The value of the first header whose name, lower-cased, is `lowerName`.
QString header(const HeaderMap& headers, QStringView lowerName);
// "duration · size" of what exists; empty when neither does.
QString measurement(const NetEntry& entry);
QColor statusColor(const NetEntry& entry);

// The four tiles' values: "—" for what is not known yet.
struct Tiles {
    QString total;
    QString size;
    QString encoding;
    QString type;
};
Tiles tiles(const NetEntry& entry);

} // namespace RequestActions

} // namespace mirelto
