/*
 * Builds, once per run of the program, the JSON array that tells an agent which tools it can call
 * and what arguments each one takes. Two small helpers shape the pieces: one makes the schema of a
 * single argument, the other wraps named schemas into a complete tool definition. The array is
 * made on first use and then handed out by reference, so callers share one copy. These schemas
 * only describe the arguments: the functions in McpTools.cpp read and check what arrives for
 * themselves, so defaults, maxima and required names have to be kept equal in both places.
 */
#include "mcp/McpService.h"

namespace mirelto {

namespace {

using Property = std::pair<QString, JSONValue>;

// A null description leaves the key out altogether, so typed("string") gives just
// {"type":"string"}.
JSONValue typed(const char* type, const char* description = nullptr)
{
    JSONObject o;
    o.insert(QStringLiteral("type"), JSONValue(type));
    if (description)
        o.insert(QStringLiteral("description"), JSONValue(QString::fromUtf8(description)));
    return JSONValue(std::move(o));
}

// Takes the properties by value, so the loop below may move each schema out of the vector while
// the caller's own values, such as the shared device schema, stay whole.
JSONValue tool(const char* name, const char* description, std::vector<Property> properties,
               const QStringList& required = {})
{
    JSONObject props;
    for (auto& [key, schema] : properties)
        props.insert(key, std::move(schema));
    JSONObject schema;
    schema.insert(QStringLiteral("type"), JSONValue("object"));
    schema.insert(QStringLiteral("properties"), JSONValue(std::move(props)));
    // The "required" key is written only when some argument is required: get_request gets ["id"],
    // while list_devices has no such key.
    if (!required.isEmpty()) {
        JSONArray names;
        for (const QString& r : required)
            names.push_back(JSONValue(r));
        schema.insert(QStringLiteral("required"), JSONValue(std::move(names)));
    }
    return JSONValue::object({{QStringLiteral("name"), JSONValue(name)},
                              {QStringLiteral("description"), JSONValue(QString::fromUtf8(description))},
                              {QStringLiteral("inputSchema"), JSONValue(std::move(schema))}});
}

} // namespace

const JSONValue& McpService::deviceArg()
{
    // A function-local static is initialised on the first call, even when threads race for it, and
    // lives until the program ends, so the returned reference stays valid.
    static const JSONValue arg = typed("string", "Device id or part of the app or model name. Omit for all devices.");
    return arg;
}

const JSONValue& McpService::toolDefinitions()
{
    // The lambda runs once, on the first call. Later calls return the same array, so nothing that
    // changes while the program runs can appear in it.
    static const JSONValue definitions = [] {
        const JSONValue device = deviceArg();
        // Written out by hand because typed() has no way to list permitted values. These three are
        // the actions createRule accepts; it refuses breakpoint, although list_rules can show
        // rules of that kind.
        JSONValue actionEnum = JSONValue::object(
            {{QStringLiteral("type"), JSONValue("string")},
             {QStringLiteral("enum"), JSONValue::array({JSONValue("mock"), JSONValue("delay"), JSONValue("fail")})}});
        // The order of the entries matters: McpService::run turns a tool's position in toolNames()
        // into an index into the function table of McpTools.cpp. A tool added, removed or moved
        // here needs the same change there, or names would reach the wrong function. The numbers
        // in the descriptions repeat those in the code, for example 100 and 1000 for the limit of
        // get_logs, and 2000 for delayMs.
        return JSONValue::array({
            tool("list_devices",
                 "List apps connected to MirelTo (React Native, iOS, Android, KMP) with platform, OS and connection state.",
                 {}),
            tool("get_logs",
                 "Recent console and native logs, newest last. Filter by level (log, info, warn, error, debug) and text.",
                 {{"device", device}, {"level", typed("string")}, {"search", typed("string")},
                  {"limit", typed("number", "Default 100, max 1000")}}),
            tool("list_requests",
                 "HTTP requests captured from the app, newest last. Use get_request with an id for headers and bodies.",
                 {{"device", device},
                  {"search", typed("string", "Substring of the URL or GraphQL operation")},
                  {"method", typed("string")},
                  {"failed", typed("boolean", "Only requests with status 400+ or a network error")},
                  {"limit", typed("number", "Default 50, max 500")}}),
            tool("get_request",
                 "Full details of one request: headers, request body and response body (bodies are clipped to 20000 "
                 "characters).",
                 {{"id", typed("string")}}, {QStringLiteral("id")}),
            tool("get_errors", "Uncaught JavaScript errors and unhandled promise rejections with stack traces.",
                 {{"device", device}, {"limit", typed("number", "Default 20")}}),
            tool("get_state", "Current Redux or Zustand state of the app and the latest dispatched actions.",
                 {{"device", device},
                  {"store", typed("string", "Store name. Omit for all stores.")},
                  {"actions", typed("number", "How many recent actions to include. Default 10")}}),
            tool("get_storage", "AsyncStorage, MMKV, UserDefaults or SharedPreferences contents.",
                 {{"device", device}, {"search", typed("string", "Substring of the key")}}),
            tool("get_overview",
                 "Traffic summary: request count, errors, average duration, data transferred, status codes, top domains "
                 "and slowest requests.",
                 {{"device", device}}),
            tool("get_navigation", "React Navigation focused path and recent screen changes.", {{"device", device}}),
            tool("list_rules", "Network rules: mocks, delays, failures and breakpoints, in match order.", {}),
            tool("create_rule",
                 "Create a network rule. mock returns the given status and body without hitting the server, delay adds "
                 "latency, fail simulates a network error. url matches as a substring, a glob with *, or /regex/flags.",
                 {{"action", actionEnum},
                  {"url", typed("string")},
                  {"method", typed("string", "HTTP method or * (default)")},
                  {"status", typed("number", "mock only, default 200")},
                  {"headers", typed("string", "mock only, one \"Name: value\" per line")},
                  {"body", typed("string", "mock only")},
                  {"delayMs", typed("number", "delay only, default 2000")},
                  {"error", typed("string", "fail only, error message")},
                  {"name", typed("string")}},
                 {QStringLiteral("action"), QStringLiteral("url")}),
            tool("delete_rule", "Delete a network rule by id.", {{"id", typed("string")}}, {QStringLiteral("id")}),
            tool("run_command",
                 "Run a command in the app: mirelto.reload reloads the JS bundle, mirelto.openURL opens a deep link (arg "
                 "is the URL), or any custom command the app registered.",
                 {{"name", typed("string")}, {"arg", typed("string")}}, {QStringLiteral("name")}),
        });
    }();
    return definitions;
}

} // namespace mirelto
