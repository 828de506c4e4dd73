// Fuzz target over Postman files: load, export and load again.

#include "fuzz/FuzzTarget.h"

#include "api/ApiPostman.h"

using mirelto::fuzz::require;

namespace {

// Loads arbitrary bytes as a Postman file and, when that succeeds, exports the result and loads it
// once more to prove that nothing checked is lost. Input that does not load is simply passed over.
// A loaded file is either a collection or an environment, and each kind must come back as the same
// kind. The comparison is between the two loaded forms, not with the input text, so whatever the
// first load normalises must stay unchanged through the second.
int postman(const uint8_t* data, size_t size)
{
    using namespace mirelto;
    const std::optional<ApiPostman::Imported> loaded =
        ApiPostman::load(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!loaded)
        return 0;
    // This pointer refers into loaded, which therefore has to live until the comparisons are done.
    if (const ApiCollection* c = std::get_if<ApiCollection>(&*loaded)) {
        const std::optional<QByteArray> bytes = ApiPostman::exportCollection(*c);
        require(bytes.has_value(), "a loaded collection exports");
        const std::optional<ApiPostman::Imported> again = ApiPostman::load(*bytes);
        // Tests for a value first, then for its kind; std::get below would throw on the wrong
        // kind.
        require(again && std::holds_alternative<ApiCollection>(*again), "an exported collection loads again");
        const ApiCollection& back = std::get<ApiCollection>(*again);
        // Has to come before the loop, which indexes both lists with the same i.
        require(back.requests.size() == c->requests.size(), "every exported request comes back");
        require(back.name == c->name, "the name survives export");
        // Requests are compared by position, so a change of order counts as a failure too.
        for (size_t i = 0; i < c->requests.size(); ++i) {
            require(back.requests[i].method == c->requests[i].method, "the method survives export");
            require(back.requests[i].url == c->requests[i].url, "the URL survives export");
            require(back.requests[i].auth == c->requests[i].auth, "the auth survives export");
        }
    } else {
        const ApiEnvironment& e = std::get<ApiEnvironment>(*loaded);
        const std::optional<QByteArray> bytes = ApiPostman::exportEnvironment(e);
        require(bytes.has_value(), "a loaded environment exports");
        const std::optional<ApiPostman::Imported> again = ApiPostman::load(*bytes);
        require(again && std::holds_alternative<ApiEnvironment>(*again), "an exported environment loads again");
        // For environments the name is the only content compared; changed variables would not be
        // noticed here.
        require(std::get<ApiEnvironment>(*again).name == e.name, "the name survives export");
    }
    return 0;
}

QList<QByteArray> seeds()
{
    return {
        R"({"info":{"name":"C"},"auth":{"type":"bearer","bearer":[{"key":"token","value":"t"}]},"variable":[{"key":"base","value":"http://h"}],
            "item":[{"name":"A","auth":{"type":"noauth"},"item":[{"name":"R","request":{"method":"post","url":{"raw":"{{base}}/a?x=1#f",
            "query":[{"key":"x","value":"1"},{"key":"y","value":2,"disabled":true}]},"header":[{"key":"H","value":true}],
            "body":{"mode":"raw","raw":" [1]","options":{"raw":{"language":"xml"}}}}}]},{"name":"T","request":"h/t"}]})",
        R"({"item":[{"request":{"url":{"protocol":"https","host":["a","b"],"path":["x",""],"query":[{"key":"q","value":null}]},
            "body":{"mode":"formdata","formdata":[{"key":"f","type":"file","src":["/a"]},{"value":"v"}]},
            "auth":{"type":"apikey","apikey":{"key":"k","value":"v","in":"query"}}}},
            {"request":{"body":{"mode":"urlencoded","urlencoded":[{"key":"a","value":"1"}]},"auth":{"type":"basic","basic":[{"key":"username","value":"u"}]}}},
            {"request":{"body":{"mode":"graphql","graphql":{"query":"{ a }","variables":"{\"v\":[1]}"}},"auth":{"type":"digest"}}}]})",
        R"({"name":"env","values":[{"key":"a","value":"1","enabled":false},{"key":"b","value":1.5e300,"disabled":true},{"key":"c","value":{"x":[]}}]})",
        R"({"info":{"name":"\ud800 caf\u00e9 \u0000"},"item":[{"name":"\udfff","request":"\u00df://\u0130/\ud83d\ude00"}]})",
        R"({"item":[{"item":[{"item":[{"name":"deep","request":{"method":"\u00dfet"}}]}]}]})",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    // The function and its seeds are local to this file, so this entry is how the fuzz driver
    // reaches them.
    return {{"api.postman", postman, seeds}};
}
