/*
 * Checks the bridge that reads JSON-RPC messages line by line, passes them to the MCP endpoint
 * over HTTP and writes each answer as one line. The first tests call its functions directly with
 * made-up replies. The others start the real program against the endpoint of the McpEndpoint
 * fixture and compare what it prints. Each run is a new process that learns port and token from a
 * settings file, so that file has to be written before bridge() is called.
 */
#include "McpTestSupport.h"

#include "mcp/McpBridge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace mirelto;
using namespace mirelto::test;

namespace {

const QString binary = QStringLiteral(MIRELTO_BINARY_DIR "/src/mirelto");

TEST(McpBridgeLines, AnswersFollowTheSettingsAndTheEndpoint)
{
    McpBridge::Settings on;
    on.enabled = true;
    McpBridge::Settings off;
    McpBridge::Settings negative = on;
    negative.port = -5;
    struct Case {
        const char* name;
        QByteArray line;
        const McpBridge::Settings* settings;
        // No value means that the endpoint gave no reply, and failure may then say why. An empty
        // value is a reply without a body, such as a 202.
        std::optional<QByteArray> body;
        QString failure;
        // No value means that the bridge writes no line at all.
        std::optional<QByteArray> out;
    };
    // The bridge reports its own errors only for a single message with an id that is not null, so
    // notifications and batches stay unanswered. An error from the endpoint with a null id takes
    // over the id of the line, here 9, while a line that is not JSON has none to give and the null
    // stays. Blanks around an answer are cut to keep it on one line, and a byte that is not UTF-8
    // becomes U+FFFD, the bytes EF BF BD.
    const Case cases[] = {
        {"server off", R"({"jsonrpc":"2.0","id":7,"method":"ping"})", &off, std::nullopt, {},
         QByteArray(R"({"error":{"code":-32000,"message":"Turn on the MCP server in MirelTo settings"},"id":7,"jsonrpc":"2.0"})")},
        {"server off, notification", R"({"jsonrpc":"2.0","method":"x"})", &off, std::nullopt, {}, std::nullopt},
        {"server off, id null", R"({"id":null,"method":"x"})", &off, std::nullopt, {}, std::nullopt},
        {"not running", R"({"id":"a"})", &on, std::nullopt, QStringLiteral("Connection refused"),
         QByteArray(R"({"error":{"code":-32000,"message":"MirelTo is not running: Connection refused"},"id":"a","jsonrpc":"2.0"})")},
        {"not running, no words", R"({"id":1})", &on, std::nullopt, {},
         QByteArray(R"({"error":{"code":-32000,"message":"MirelTo is not running"},"id":1,"jsonrpc":"2.0"})")},
        {"not running, batch", R"([{"id":1}])", &on, std::nullopt, QStringLiteral("x"), std::nullopt},
        {"answer trimmed", R"({"id":1})", &on, QByteArray(" \r\n{\"id\":1,\"result\":{}}\n\t"), {}, QByteArray(R"({"id":1,"result":{}})")},
        {"negative port forms no address", R"({"id":1})", &negative, std::nullopt, {}, std::nullopt},
        {"202", R"({"method":"n"})", &on, QByteArray(), {}, std::nullopt},
        {"the endpoint's 401 gets the line's id", R"({"id":9,"method":"ping"})", &on,
         QByteArray(R"({"error":{"code":-32001,"message":"Missing or wrong MirelTo MCP token"},"id":null,"jsonrpc":"2.0"})"), {},
         QByteArray(R"({"error":{"code":-32001,"message":"Missing or wrong MirelTo MCP token"},"id":9,"jsonrpc":"2.0"})")},
        {"400 for a line without id passes as it is", "not json", &on,
         QByteArray(R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"), {},
         QByteArray(R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})")},
        {"batch answer passes", R"([{"id":1},{"id":2}])", &on, QByteArray(R"([{"id":1},{"id":2}])"), {},
         QByteArray(R"([{"id":1},{"id":2}])")},
        {"invalid UTF-8 in an answer", R"({"id":1})", &on, QByteArray("{\"id\":1,\"x\":\"\xff\"}"), {},
         QByteArray("{\"id\":1,\"x\":\"\xef\xbf\xbd\"}")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(McpBridge::answer(c.line, *c.settings, c.body, c.failure), c.out) << c.name;
}

TEST(McpBridgeLines, ReadsItsSettingsWithTheFallbacks)
{
    Defaults d;
    // A port that is text and no number falls back to 9798.
    d.setString(QStringLiteral("mcp.port"), QStringLiteral("abc"));
    McpBridge::Settings s = McpBridge::Settings::read(d);
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.port, 9798);
    EXPECT_EQ(s.token, QString());
    d.setNumber(QStringLiteral("mcp.port"), 70000);
    d.setBool(QStringLiteral("mcp.enabled"), true);
    d.setString(QStringLiteral("mcp.token"), QStringLiteral("t"));
    s = McpBridge::Settings::read(d);
    // A number is taken as it stands, even above 65535, the highest port there is. The failure
    // shows only when the bridge tries to connect.
    EXPECT_EQ(s.port, 70000);
    EXPECT_EQ(s.url(), u"http://127.0.0.1:70000/mcp");
    EXPECT_TRUE(s.enabled);
}

// The real "mirelto --mcp" with its defaults file in a config folder of its own.
struct McpBridgeProcess : McpEndpoint {
    // Removed along with the fixture, which GoogleTest builds anew for each test, so no settings
    // carry over from one test to the next.
    QTemporaryDir config;

    // Replaces the whole file, so a test can change the settings between two runs. A failed ASSERT
    // leaves only this function; the test itself goes on.
    void writeSettings(const QByteArray& json)
    {
        QDir().mkpath(config.filePath(QStringLiteral("MirelTo")));
        QFile file(config.filePath(QStringLiteral("MirelTo/defaults.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // The token goes into the JSON unescaped, so it must not contain quotes or backslashes. Ports
    // above 65535 do not fit the parameter and need writeSettings.
    void pointAt(quint16 target, bool enabled = true)
    {
        writeSettings("{\"mcp.enabled\":" + QByteArray(enabled ? "true" : "false") + ",\"mcp.port\":"
                      + QByteArray::number(target) + ",\"mcp.token\":\"" + token() + "\"}");
    }
    ProcessResult bridge(const QByteArray& input)
    {
        EXPECT_TRUE(QFileInfo(binary).isExecutable()) << "build the mirelto target first";
        // XDG_CONFIG_HOME leads the program to the file written above. The display variables are
        // emptied because the bridge has to work without a screen.
        return runServing(binary, {QStringLiteral("--mcp")}, input, 60000,
                          {QStringLiteral("XDG_CONFIG_HOME=") + config.path(), QStringLiteral("QT_QPA_PLATFORM="),
                           QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=")});
    }
    static QList<QByteArray> lines(const QByteArray& out)
    {
        QList<QByteArray> l = out.split('\n');
        EXPECT_TRUE(out.isEmpty() || out.endsWith('\n')) << out.constData();
        // Output that ends in a line break leaves an empty last piece after the split, and empty
        // output gives a single empty piece; both are removed, so no output means an empty list.
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
};

TEST_F(McpBridgeProcess, ForwardsLineByLineAndWritesOneLinePerAnswer)
{
    pointAt(port);
    // Blank lines are skipped, a line may end in CRLF, and the last one counts even without a line
    // break. Of the five lines with content the notification gets no answer, which leaves four.
    const QByteArray input = "\n   \t\n"
                             R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
                             R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\r\n"
                             R"([{"jsonrpc":"2.0","id":"b","method":"ping"},{"jsonrpc":"2.0","method":"n"}])" "\n"
                             "this is not json\n"
                             R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_rules"}})";
    const ProcessResult r = bridge(input);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QList<QByteArray> out = lines(r.out);
    ASSERT_EQ(out.size(), 4) << r.out.constData();
    EXPECT_EQ(out[0], R"({"id":1,"jsonrpc":"2.0","result":{}})");
    // A batch is answered by an array, with nothing in it for the message that has no id.
    EXPECT_EQ(out[1], R"([{"id":"b","jsonrpc":"2.0","result":{}}])");
    EXPECT_EQ(out[2], R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})");
    EXPECT_TRUE(out[3].startsWith(R"({"id":2,"jsonrpc":"2.0","result":{"content":)")) << out[3].constData();
    // Only the tools/call is recorded in the history, not the pings.
    EXPECT_EQ(service->history().size(), 1u);
}

TEST_F(McpBridgeProcess, AnswersWithMinus32000WhenTheServerIsOffOrAbsent)
{
    // One request, one notification and one batch: when the bridge itself has to report an error,
    // only the request with id 7 gets a line.
    const QByteArray input = R"({"jsonrpc":"2.0","id":7,"method":"ping"})" "\n" R"({"jsonrpc":"2.0","method":"n"})" "\n"
                             R"([{"id":1,"method":"ping"}])" "\n";
    // The endpoint is running on this port, so the error comes from the setting alone.
    pointAt(port, false);
    ProcessResult r = bridge(input);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, R"({"error":{"code":-32000,"message":"Turn on the MCP server in MirelTo settings"},"id":7,"jsonrpc":"2.0"})" "\n");

    pointAt(closedPort());
    r = bridge(input);
    EXPECT_EQ(r.exitCode, 0);
    const QList<QByteArray> out = lines(r.out);
    ASSERT_EQ(out.size(), 1) << r.out.constData();
    // Only the start and the end are compared, as the words between them depend on the network
    // error.
    EXPECT_TRUE(out[0].startsWith(R"({"error":{"code":-32000,"message":"MirelTo is not running: )")) << out[0].constData();
    EXPECT_TRUE(out[0].endsWith(R"(},"id":7,"jsonrpc":"2.0"})")) << out[0].constData();

    // A wrong token: the endpoint's refusal reaches the agent with the line's id.
    writeSettings("{\"mcp.enabled\":true,\"mcp.port\":" + QByteArray::number(port) + ",\"mcp.token\":\"wrong\"}");
    r = bridge(input);
    // value(0) gives an empty array when nothing was printed, so the test fails here without
    // reading past the list.
    EXPECT_EQ(lines(r.out).value(0), R"({"error":{"code":-32001,"message":"Missing or wrong MirelTo MCP token"},"id":7,"jsonrpc":"2.0"})");
}

TEST_F(McpBridgeProcess, KeepsGoingThroughBadLines)
{
    pointAt(port);
    QByteArray input;
    // This line of 5 MiB is the one that is dropped: it gets no answer, only a note on the error
    // output. The three broken lines after it each get a parse error, and the ping at the end
    // shows that the bridge is still working.
    input += "{\"id\":1,\"junk\":\"" + QByteArray(5 * 1024 * 1024, 'a') + "\"}\n";
    input += "\xff\xfe\x80{\"id\":2}\n";
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end: 3 bytes, 7 letters and 1 more byte make 11.
    input += QByteArray("\x00\x01\x02garbage\x7f", 11) + "\n";
    input += QByteArray(100000, '[') + "\n";
    input += R"({"jsonrpc":"2.0","id":"last","method":"ping"})" "\n";
    const ProcessResult r = bridge(input);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QList<QByteArray> out = lines(r.out);
    ASSERT_EQ(out.size(), 4) << r.out.left(2000).constData();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})") << i;
    EXPECT_EQ(out[3], R"({"id":"last","jsonrpc":"2.0","result":{}})");
    EXPECT_TRUE(r.err.contains("dropped")) << r.err.constData();

    // The loop variable hides the port of the fixture. The file is written directly because
    // pointAt would wrap 70000 to 4464, a valid port.
    for (const QByteArray& port : {QByteArray("70000")}) {
        writeSettings("{\"mcp.enabled\":true,\"mcp.port\":" + port + ",\"mcp.token\":\"" + token() + "\"}");
        const ProcessResult odd = bridge(R"({"id":3,"method":"ping"})" "\n");
        EXPECT_EQ(odd.exitCode, 0) << port.constData();
        EXPECT_TRUE(odd.out.startsWith(R"({"error":{"code":-32000,"message":"MirelTo is not running)")) << odd.out.constData();
    }
}

TEST_F(McpBridgeProcess, TheSdkStdioTransportConnectsListsAndCalls)
{
    pointAt(port);
    QString why;
    const QString modules = npmModules(&why);
    // Missing npm modules fail the test and do not skip it.
    ASSERT_FALSE(modules.isEmpty()) << why.toStdString();
    // The results come back in the order of these steps: the list at index 0, the call at index 1.
    const JSONValue steps = JSONValue::array({JSONValue::object({{"op", "list"}}),
                                              JSONValue::object({{"op", "call"}, {"name", "list_devices"}})});
    const ProcessResult r = runServing(nodeProgram(), {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/mcp/sdk_client.js"), modules,
                                                       QStringLiteral("stdio"), binary, QString::fromUtf8(steps.toCompactJson())},
                                       {}, 60000, {QStringLiteral("XDG_CONFIG_HOME=") + config.path()});
    ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
    JSONParseResult parsed = JSONValue::parseUtf8(r.out.trimmed());
    ASSERT_TRUE(parsed) << r.out.constData();
    const JSONValue out = *parsed.value;
    EXPECT_EQ(out.value(u"server").value(u"name"), JSONValue("mirelto"));
    // The number of tools the server offers; it has to change here whenever a tool is added or
    // removed.
    EXPECT_EQ(out.value(u"results").at(0).value(u"value").value(u"tools").size(), 13);
    // A tool returns its result as JSON inside a text field, so an empty list of devices is the
    // string "[]" and not an array.
    EXPECT_EQ(out.value(u"results").at(1).value(u"value").value(u"content").at(0).value(u"text"), JSONValue("[]"));
}

} // namespace
