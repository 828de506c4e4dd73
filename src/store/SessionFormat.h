#pragma once

#include "json/JSONValue.h"

#include <QString>

#include <optional>

namespace mirelto {

// The form of saved session files as their replay reads it, without the
// store: the file's checks and the reading of one saved element.
namespace SessionFormat {

// Why a parsed file is no session, in the interface language: it is not a
// JSON object, or it has no "format" of "mirelto-session" and no "messages"
// array. None for a session.
std::optional<QString> refusal(const JSONParseResult& parsed);

// A saved element as the replay hands it to the intake: the key of the
// connection it came over (a string as it is, any other value in its text
// form, so that "1" and 1 share a connection; "" for none), its message, and
// the receipt time ("at") that dates a message without a "ts" of its own.
struct Saved {
    QString connection;
    const JSONValue* message = nullptr;
    const JSONValue* receipt = nullptr;
};
// None when the element holds no message object; points into the element.
std::optional<Saved> saved(const JSONValue& element);

} // namespace SessionFormat
} // namespace mirelto
