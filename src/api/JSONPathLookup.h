#pragma once

#include "json/JSONValue.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace mirelto {

// The values that paths lead to in a JSON body, found without building the
// whole document: the bytes are parsed once by simdjson's tape parser and
// only the values found become JSONValues. A 10 MB body is read in a few
// tens of milliseconds, where the whole tree takes ten times that.
//
// It answers exactly as JSONPath::resolve over JSONValue::parse of the body's
// text would. Where it cannot vouch for that (bytes that are not strict
// UTF-8 JSON with a "{" or "[" first, integers past 64 bits, nesting past
// the parser's depth limit), find() gives none and the caller parses the
// whole text instead.
class JSONPathLookup {
public:
    explicit JSONPathLookup(QByteArray utf8);
    ~JSONPathLookup();
    JSONPathLookup(const JSONPathLookup&) = delete;
    JSONPathLookup& operator=(const JSONPathLookup&) = delete;

    // The value, nullptr when the path leads nowhere; none when this body
    // needs the whole parse. The value lives as long as the lookup.
    std::optional<const JSONValue*> find(const QString& path);

private:
    struct Tape;
    bool load();

    QByteArray utf8_;
    bool loaded_ = false;
    std::unique_ptr<Tape> tape_;
    std::deque<JSONValue> found_;
};

} // namespace mirelto
