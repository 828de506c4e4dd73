#pragma once

#include "store/AppStore.h"

#include <variant>

// The part of taking in a message that needs no store state, so that it can
// run on the link thread before the message reaches the main thread. Private
// to the store's intake.
namespace mirelto {

// A "net.update": each field given replaces the request's.
struct AppStore::NetUpdate {
    QString id;
    std::optional<QString> method;
    std::optional<QString> url;
    // Any value replaces the headers, so a value that is not an object clears them.
    std::optional<HeaderMap> headers;
    std::optional<QString> body;
};

// A "net.end": what completes the request.
struct AppStore::NetEnd {
    QString id;
    std::optional<qint64> status;
    HeaderMap headers;
    QString body;
    std::optional<double> ms;
    std::optional<qint64> size;
    std::optional<QString> error;
};

// A "ws.frame" with the app's socket id.
struct AppStore::FrameDraft {
    QString id;
    WsFrame frame;
};

struct AppStore::Digest final : LinkDigest {
    // Whether "t" is a string at all; without it the message is ignored.
    bool hasKind = false;
    QString kind;
    // None for a kind the table does not know.
    const Kind* entry = nullptr;
    // The record of a kind that only adds records, ready but for its device
    // (and the device part of its id); empty when the message lacks what the
    // kind needs, which then changes nothing.
    std::variant<std::monostate, LogEntry, std::vector<LogEntry>, NetEntry, NetUpdate, NetEnd, ErrorEntry,
                 AnalyticsEvent, FrameDraft>
        draft;
    bool drafted() const { return entry && entry->draft != Draft::none; }
};

} // namespace mirelto
