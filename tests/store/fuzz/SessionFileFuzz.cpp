// Fuzz target over reading saved session files: the bytes read where they lie,
// as the session file reader leaves room behind them, the file's checks and
// each saved element as the replay takes it.

#include "fuzz/FuzzTarget.h"

#include "store/SessionFormat.h"

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

int session(const uint8_t* data, size_t size)
{
    // As the session file reader holds a file: with room behind the text.
    QByteArray bytes;
    bytes.reserve(qsizetype(size) + 64);
    bytes.append(reinterpret_cast<const char*>(data), qsizetype(size));
    const JSONParseResult parsed = JSONValue::parseBuffer(bytes);
    const JSONParseResult copied = JSONValue::parseUtf8(bytes);
    // (The words of a refusal may differ: the parser looks at the byte after
    // a number that ends the text, which is the file's, or the copy's padding.)
    require(parsed.value.has_value() == copied.value.has_value(), "reading in place accepts what reading a copy accepts");
    if (parsed)
        require(*parsed.value == *copied.value, "reading in place reads what reading a copy reads");
    else
        require(!parsed.error.isEmpty(), "a refused text says why");

    if (const std::optional<QString> refused = SessionFormat::refusal(parsed)) {
        require(!refused->isEmpty(), "a refusal says why");
        return 0;
    }
    require(parsed && parsed.value->value(u"format").toString() == u"mirelto-session",
            "only a session file is taken");
    for (const JSONValue& element : parsed.value->value(u"messages").toArray()) {
        const std::optional<SessionFormat::Saved> saved = SessionFormat::saved(element);
        if (!saved) {
            require(!element.isObject() || !element.value(u"m").isObject(), "only an element without a message is skipped");
            continue;
        }
        require(saved->message == element.find(u"m") && saved->message->isObject(), "the message is the element's");
        const JSONValue* c = element.find(u"c");
        require(c || saved->connection.isEmpty(), "no connection is the empty key");
        if (c && c->isString())
            require(saved->connection == c->toString(), "a connection named by a string keeps its name");
        require(saved->receipt == (saved->message->find(u"ts") ? nullptr : element.find(u"at")),
                "the receipt time dates only a message without its own");
    }
    return 0;
}

QList<QByteArray> seeds()
{
    return {
        R"({"format":"mirelto-session","version":2,"saved":1700000000000,"messages":[)"
        R"({"c":"1","at":1700000000001,"m":{"t":"hello","app":"A","device":"D"}},)"
        R"({"c":1,"at":1700000000002,"m":{"t":"log","ts":5,"msg":"x"}},)"
        R"({"c":null,"m":{"t":"net.start","id":"7"}},{"at":"late","m":{}},{"m":[1]},3,[]]})",
        R"({"format":"mirelto-session","messages":{}})",
        R"({"format":"other","messages":[]})",
        R"({"format":"mirelto-session","messages":[{"c":1e400,"m":{}}]})",
        R"(["mirelto-session"])",
        "{\"format\":\"mirelto-session\",\"messages\":[{\"c\":{\"k\":[1,2]},\"m\":{\"t\":\"\xff\"}}]}",
        "  {\"format\":\"mirelto-session\",\"messages\":[]}  \n",
        "{\"format\":\"mirelto-session\",\"messages\":[" + QByteArray(300, '[') + QByteArray(300, ']') + "]}",
        "{\"format\":\"mirelto-session\",\"messages\":[{\"m\":{\"n\":123456789012345678901234,\"f\":0.40070071669260704138}}]}",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"store.session", session, seeds}};
}
