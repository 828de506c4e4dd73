// cURL command lines: the shell words, the options that describe a request,
// the body rules and the command written back.

#include "api/ApiCurl.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace mirelto;

namespace {

// Checks ApiCurl in both directions, mostly with tables that pair an input with its exact result.
// Tokenizer output is compared with literal word lists and with the words a real bash produces.
// Commands go through parsed, and the resulting request is compared field by field. Exported text
// is matched exactly, then fed back to the parser. Header cuts an ApiPair down to its two strings,
// for headers and form fields alike, so that expected lists stay short and vectors compare with
// ==.
struct Header {
    QString name;
    QString value;
    bool operator==(const Header&) const = default;
};

// Header has no enabled flag, so the flag is checked here: a disabled header fails the test
// instead of passing unnoticed in the comparison.
std::vector<Header> headersOf(const ApiRequest& r)
{
    std::vector<Header> out;
    for (const ApiPair& h : r.headers) {
        EXPECT_TRUE(h.enabled);
        out.push_back({h.key, h.value});
    }
    return out;
}

// Used for form fields. It ignores the enabled and file flags, so a test that cares about file
// fields must check them itself.
std::vector<Header> pairsOf(const std::vector<ApiPair>& pairs)
{
    std::vector<Header> out;
    for (const ApiPair& p : pairs)
        out.push_back({p.key, p.value});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Header. Without it a failed comparison would not print readable names and values.
void PrintTo(const Header& h, std::ostream* os) { *os << h.name.toStdString() << ": " << h.value.toStdString(); }

// A refused command records a failure and yields an empty request rather than ending the test, so
// a table loop goes on to its remaining rows.
ApiRequest parsed(const QString& command)
{
    const std::optional<ApiRequest> r = ApiCurl::parse(command);
    EXPECT_TRUE(r.has_value()) << command.toStdString();
    return r.value_or(ApiRequest());
}

TEST(ApiCurl, TokenizesQuotesEscapesAndContinuations)
{
    struct Case {
        QString text;
        QStringList tokens;
    };
    const std::vector<Case> cases = {
        {"curl  -X\tPOST\n", {"curl", "-X", "POST"}},
        {"a \\\n b \\\r\n c", {"a", "b", "c"}},
        {"'a b'\"c d\"e", {"a bc de"}},
        {"'' \"\" x", {"", "", "x"}},
        {"''\"\"", {""}},
        {"'it'\\''s'", {"it's"}},
        {"'no \\n escapes'", {"no \\n escapes"}},
        {"\"a\\\"b\\\\c\\$d\\`e\\zf\"", {"a\"b\\c$d`e\\zf"}},
        {"\"line\\\nbreak\"", {"line break"}},
        {"\\a\\ b", {"a b"}},
        {"\\'x", {"'x"}},
        {"end\\", {"end\\"}},
        {"$HOME $", {"$HOME", "$"}},
        {"$'a\\nb\\tc\\rd'", {"a\nb\tc\rd"}},
        {"$'\\u00e9\\x41\\'\\\\'", {QString::fromUtf8("éA'\\")}},
        {"$'\\u12'", {"u12"}},
        {"$'\\uzzzz'", {"uzzzz"}},
        {"$'\\ud800x'", {"ud800x"}},
        {"$'\\xZZ'", {"xZZ"}},
        {"$'\\x4'", {"x4"}},
        {"$'\\q'", {"q"}},
        {"$'tail\\", {"tail\\"}},
        {"x$'a'y", {"xay"}},
        {"'unclosed run", {"unclosed run"}},
        {"\"unclosed \\\" run", {"unclosed \" run"}},
        {"$'unclosed", {"unclosed"}},
        {"a\rb", {"a", "b"}},
        {QString::fromUtf8("a\u00a0b\u2003c"), {"a", "b", "c"}},
        // Quotes, backslashes and blanks stand alone, as in a shell: a mark
        // after one is text, and a character before one never takes it in.
        {QString::fromUtf8("'\u0301x' y"), {QString::fromUtf8("\u0301x"), "y"}},
        {QString::fromUtf8("'a\u0600' b"), {QString::fromUtf8("a\u0600"), "b"}},
        {QString::fromUtf8("\\\u0301 x"), {QString::fromUtf8("\u0301"), "x"}},
        {QString::fromUtf8("\\e\u0301x"), {QString::fromUtf8("e\u0301x")}},
        {QString::fromUtf8("\"🇩🇪\" é"), {QString::fromUtf8("🇩🇪"), QString::fromUtf8("é")}},
        {QString("a") + QChar(0) + "b", {QString("a") + QChar(0) + "b"}},
        {QString("a") + QChar(0xD800) + " b", {QString("a") + QChar(0xD800), "b"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApiCurl::tokenize(c.text), c.tokens) << c.text.toStdString();
}

TEST(ApiCurl, BashSplitsTheQuotingTableTheSameWay)
{
    const QString bash = test::findProgram("bash", {"/bin/bash"});
    // The test fails rather than skips when bash is not found, so a machine that runs it needs
    // bash.
    ASSERT_FALSE(bash.isEmpty());
    // Words on which bash and the tokenizer agree: bash also expands
    // variables, reads "\u" with one to four digits and joins "\<newline>"
    // inside double quotes, so those stay out of the table.
    const QStringList lines = {
        "curl -X POST 'https://x.test/a b'",
        "'a b'\"c d\"e f",
        "'' \"\" x",
        "'it'\\''s' \"it's\"",
        "\"a\\\"b\\\\c\\$d\\`e\\zf\"",
        "\\a\\ b \\'x \\\"y",
        "a \\\n b",
        "$'a\\nb\\tc\\rd' $'\\u00e9\\x41' $'\\'q\\\\'",
        "x$'a'y\"z\"'w'",
        "--data-raw '{\"name\":\"caf\u00e9\",\"n\":1}'",
        "-H \"Authorization: Bearer abc\" -H 'X: '\"'\"'q'\"'\"''",
        "'multi\nline' \"two\nlines\"",
        "a\tb",
        "'\u0301x' \"\u0301\" 'a\u0600' \\\u0301",
    };
    for (const QString& line : lines) {
        // The line is pasted into the script unquoted, so bash does the splitting. printf repeats
        // its format for each argument and ends each word with a NUL, which a bash word cannot
        // contain. Empty words and words with newlines therefore come through intact.
        const test::ProcessResult r = test::run(bash, {"-c", "printf '%s\\0' " + line}, 10000);
        ASSERT_TRUE(r.finished);
        ASSERT_EQ(r.exitCode, 0) << line.toStdString() << r.err.constData();
        QStringList words;
        for (const QByteArray& w : r.out.split('\0'))
            words.append(QString::fromUtf8(w));
        // The output ends with a NUL, so split leaves one empty piece after the last word: a, NUL,
        // b, NUL gives a, b and an empty string. Just that piece is removed; real empty words
        // stay.
        words.removeLast();
        EXPECT_EQ(ApiCurl::tokenize(line), words) << line.toStdString();
    }
}

TEST(ApiCurl, ReadsMethodsURLsAndOptionValues)
{
    struct Case {
        QString command;
        QString method;
        QString url;
    };
    // An option that takes a value uses up the next word whatever it looks like: -o swallows a
    // URL, and -H swallows a following -X. The first bare URL wins over a second one, but a later
    // --url replaces it. A final -X without a value also cancels an earlier -X PUT, and the method
    // falls back to the default, which is GET, or POST when there is data.
    const std::vector<Case> cases = {
        {"curl https://x.test", "GET", "https://x.test"},
        {"curl -XPOST https://x.test", "POST", "https://x.test"},
        {"curl -X post https://x.test", "POST", "https://x.test"},
        {"curl --request=post https://x.test", "POST", "https://x.test"},
        {"curl --request patch https://x.test", "PATCH", "https://x.test"},
        {"curl https://x.test -X", "GET", "https://x.test"},
        {"curl -X PUT https://x.test -X", "GET", "https://x.test"},
        {"curl -d a=1 https://x.test -X", "POST", "https://x.test"},
        {"curl -I https://x.test", "HEAD", "https://x.test"},
        {"curl --head https://x.test", "HEAD", "https://x.test"},
        {"/usr/bin/curl https://x.test", "GET", "https://x.test"},
        {"  curl https://first.test https://second.test", "GET", "https://first.test"},
        {"curl https://first.test --url https://second.test", "GET", "https://second.test"},
        {"curl --url=https://a.test/b?c=d", "GET", "https://a.test/b?c=d"},
        {"curl -o out.json --max-time 5 https://x.test", "GET", "https://x.test"},
        {"curl --max-time=5 https://x.test", "GET", "https://x.test"},
        {"curl -o https://not-the-url.test https://x.test", "GET", "https://x.test"},
        {"curl -s -L -k --compressed -v https://x.test", "GET", "https://x.test"},
        {"curl -H -X https://x.test", "GET", "https://x.test"},
        {"curl -sSL https://x.test", "GET", "https://x.test"},
        {"curl -G -d q=1 https://x.test/s", "GET", "https://x.test/s?q=1"},
        {"curl -G -d q=1 -d r=2 https://x.test/s?a=b", "GET", "https://x.test/s?a=b&q=1&r=2"},
        {"curl --get --data-urlencode 'q=a b&c' --data-urlencode name https://x.test", "GET",
         "https://x.test?q=a%20b%26c&name="},
        {"curl -G --data-urlencode 'q=é' https://x.test", "GET", QString::fromUtf8("https://x.test?q=é")},
        {"curl -G -X DELETE -d id=3 https://x.test", "DELETE", "https://x.test?id=3"},
        {"curl -F a=1 https://x.test", "POST", "https://x.test"},
        {"curl --json '{}' https://x.test", "POST", "https://x.test"},
    };
    for (const Case& c : cases) {
        // With -G the data moves into the query and the method stays GET unless -X names another.
        // For ?a=b with -d q=1 -d r=2 the result is ?a=b&q=1&r=2. For --data-urlencode, the value
        // of q=a b&c becomes a%20b%26c, and a bare name gains an equals sign.
        const ApiRequest r = parsed(c.command);
        EXPECT_EQ(r.method, c.method) << c.command.toStdString();
        EXPECT_EQ(r.url, c.url) << c.command.toStdString();
        EXPECT_TRUE(r.name.isEmpty());
    }
    // The query stays in the URL and is also split into params. A name without an equals sign,
    // such as c, still counts as a parameter.
    const ApiRequest q = parsed("curl 'https://x.test/a?b=1&c'");
    // Must be an ASSERT, because the lines below index into the vector.
    ASSERT_EQ(q.params.size(), 2u);
    EXPECT_EQ(q.params[0].key, "b");
    EXPECT_EQ(q.params[1].key, "c");
}

TEST(ApiCurl, RefusesWhatIsNotACommandWithAURL)
{
    // A command needs curl as its program name and a URL that is not blank. In the -o case the
    // option takes the URL as its value, so none is left. The last entry has a URL word made up of
    // just a space and a tab.
    for (const QString& text : {QString(), QString("   "), QString("wget https://x.test"), QString("curly https://x"),
                                QString("curl"), QString("curl -X POST -H 'A: b'"), QString("curl ''"),
                                QString("curl --url"), QString("curl -o https://x.test"), QString("'curl' "),
                                QString("curl ' \t'")})
        EXPECT_EQ(ApiCurl::parse(text), std::nullopt) << text.toStdString();
    // Quotes are removed before the program name is compared, so a quoted curl is accepted.
    EXPECT_TRUE(ApiCurl::parse("\"curl\" x.test").has_value());
}

TEST(ApiCurl, ReadsHeadersAuthAndShortcuts)
{
    // Names end at the first colon, so X-Time keeps 12:30:00 whole, and blanks around a value are
    // trimmed. A trailing semicolon or a bare colon gives an empty value. NoColon has neither and
    // is dropped, while :odd is kept with an empty name.
    const ApiRequest r =
        parsed("curl https://x.test -H 'Accept:  application/json ' -H \"X-Empty;\" -H 'X-Colon:' -H 'NoColon' "
               "-H:odd -A 'Agent/1' -b 'a=1; b=2' -e https://ref.test -H 'X-Time: 12:30:00' -HX-Inline:1");
    // The order is that of the command line: -A, -b and -e turn into ordinary headers at the place
    // where they stand.
    EXPECT_EQ(headersOf(r), (std::vector<Header> {{"Accept", "application/json"},
                                                  {"X-Empty", ""},
                                                  {"X-Colon", ""},
                                                  {"", "odd"},
                                                  {"User-Agent", "Agent/1"},
                                                  {"Cookie", "a=1; b=2"},
                                                  {"Referer", "https://ref.test"},
                                                  {"X-Time", "12:30:00"},
                                                  {"X-Inline", "1"}}));
    struct Auth {
        QString command;
        QString user;
        QString password;
    };
    // The split is at the first colon, so s3cr:et stays one password. A second -u without a colon
    // replaces the user and leaves the earlier password: jane:one followed by joe gives joe with
    // one.
    const std::vector<Auth> auths = {
        {"curl -u jane:s3cr:et x.test", "jane", "s3cr:et"},
        {"curl -ujane x.test", "jane", ""},
        {"curl -u jane:one -u joe x.test", "joe", "one"},
        {"curl --user=:only x.test", "", "only"},
    };
    for (const Auth& a : auths) {
        const ApiRequest b = parsed(a.command);
        EXPECT_EQ(b.auth.kind, ApiAuthKind::basic) << a.command.toStdString();
        EXPECT_EQ(b.auth.username, a.user) << a.command.toStdString();
        EXPECT_EQ(b.auth.password, a.password) << a.command.toStdString();
    }
    // Without a value, -u must not switch basic authentication on.
    EXPECT_EQ(parsed("curl x.test -u").auth.kind, ApiAuthKind::none);
}

TEST(ApiCurl, ChoosesTheBodyKind)
{
    struct Case {
        QString command;
        ApiBodyKind kind;
        // Stays empty for form and multipart kinds, whose content goes into the fields instead.
        QString body;
        std::vector<Header> headers;
        // Expected fields for both the form and the multipart kind.
        std::vector<Header> form;
    };
    // A Content-Type header decides the kind before the look of the data does, so {"a":1} under
    // text/plain stays text. Several -d values are joined with &, which turns { and } into {&}. In
    // form fields + and %41 decode to a blank and A, but a value with a bad escape or invalid
    // UTF-8 is kept raw, so %zz+ keeps its plus sign.
    const std::vector<Case> cases = {
        {"curl x.test -d 'a=1&b=2'", ApiBodyKind::form, "", {}, {{"a", "1"}, {"b", "2"}}},
        {"curl x.test -d 'a=x+y%41' -d 'b=%zz+'", ApiBodyKind::form, "", {}, {{"a", "x yA"}, {"b", "%zz+"}}},
        {"curl x.test -d 'a=%FF'", ApiBodyKind::form, "", {}, {{"a", "%FF"}}},
        {"curl x.test -d 'a=1#frag&b=2'", ApiBodyKind::form, "", {}, {{"a", "1"}}},
        {"curl x.test -d 'a=1&&b=2'", ApiBodyKind::text, "a=1&&b=2", {}, {}},
        {"curl x.test -d 'a=1 b'", ApiBodyKind::text, "a=1 b", {}, {}},
        {"curl x.test -d 'hello'", ApiBodyKind::text, "hello", {}, {}},
        {"curl x.test -d @file.json", ApiBodyKind::text, "@file.json", {}, {}},
        {"curl x.test -H 'content-type: application/x-www-form-urlencoded; charset=utf-8' -H 'X: 1' -d 'q'",
         ApiBodyKind::form, "", {{"X", "1"}}, {{"q", ""}}},
        {"curl x.test --data-urlencode 'msg=a b' -d 'n=1'", ApiBodyKind::form, "", {}, {{"n", "1"}, {"msg", "a b"}}},
        {"curl x.test -d '{\"a\":1}' -H 'Content-Type: application/json; charset=utf-8'", ApiBodyKind::json,
         "{\"a\":1}", {}, {}},
        {"curl x.test -d '{\"a\":1}' -H 'Content-Type: text/plain'", ApiBodyKind::text, "{\"a\":1}",
         {{"Content-Type", "text/plain"}}, {}},
        {"curl x.test --data-raw ' [1]'", ApiBodyKind::json, " [1]", {}, {}},
        {"curl x.test -d '{' -d '}'", ApiBodyKind::json, "{&}", {}, {}},
        {"curl x.test -H 'Content-Type: application/vnd.api+json' -d 'x'", ApiBodyKind::json, "x",
         {{"Content-Type", "application/vnd.api+json"}}, {}},
        {"curl x.test --json '{\"a\":1}'", ApiBodyKind::json, "{\"a\":1}", {{"Accept", "application/json"}}, {}},
        {"curl x.test -H 'Content-Type: text/xml' --json '{}'", ApiBodyKind::xml, "{}",
         {{"Content-Type", "text/xml"}, {"Content-Type", "application/json"}, {"Accept", "application/json"}}, {}},
        {"curl x.test -H 'Content-Type: text/plain' -d '<a/>'", ApiBodyKind::text, "<a/>",
         {{"Content-Type", "text/plain"}}, {}},
        {"curl x.test --json", ApiBodyKind::none, "", {{"Content-Type", "application/json"}, {"Accept", "application/json"}}, {}},
        {"curl x.test -d '<a/>'", ApiBodyKind::xml, "<a/>", {}, {}},
        {"curl x.test -H 'Content-Type: application/soap+xml' -d 'x'", ApiBodyKind::xml, "x",
         {{"Content-Type", "application/soap+xml"}}, {}},
        {"curl x.test -d ''", ApiBodyKind::none, "", {}, {}},
        {"curl x.test -H 'Content-Type: multipart/form-data' -F 'a=1' -F 'b=@~/p.png;type=image/png' -d 'x=1'",
         ApiBodyKind::multipart, "", {}, {{"a", "1"}, {"b", "~/p.png"}}},
        {"curl x.test --form-string 'a=@not-a-file;type=x' -F 'b' -F 'c=<f'", ApiBodyKind::multipart, "", {},
         {{"a", "@not-a-file;type=x"}, {"c", "<f"}}},
        {"curl -G x.test -F a=1 -d b=2", ApiBodyKind::none, "", {}, {}},
    };
    // Some rows rest on precedence. With -F present, -d data is ignored, and -G drops the form
    // altogether. Data from -d comes before --data-urlencode data whatever their order, hence n
    // before msg. --json appends its two headers even without a value, and after an explicit
    // text/xml the first Content-Type sets the kind.
    for (const Case& c : cases) {
        const ApiRequest r = parsed(c.command);
        EXPECT_EQ(r.bodyKind, c.kind) << c.command.toStdString();
        EXPECT_EQ(r.body, c.body) << c.command.toStdString();
        EXPECT_EQ(headersOf(r), c.headers) << c.command.toStdString();
        EXPECT_EQ(pairsOf(r.form), c.form) << c.command.toStdString();
    }
    // With -F a leading @ marks a file, and ;type= is cut from the path. A path in double quotes
    // may hold semicolons and commas, and \" inside it stands for a quote. --form-string takes its
    // value literally, so @x stays text.
    const ApiRequest files = parsed("curl x.test -F 'a=1' -F 'b=@/tmp/p.png;type=image/png' --form-string 'c=@x' "
                                    "-F 'd=@\"/tmp/a;b,\\\"q\\\".png\";type=image/png'");
    EXPECT_EQ(pairsOf(files.form),
              (std::vector<Header> {{"a", "1"}, {"b", "/tmp/p.png"}, {"c", "@x"}, {"d", "/tmp/a;b,\"q\".png"}}));
    // The file flag is checked here because pairsOf leaves it out.
    EXPECT_FALSE(files.form[0].file);
    EXPECT_TRUE(files.form[1].file);
    EXPECT_FALSE(files.form[2].file);
    EXPECT_TRUE(files.form[3].file);
}

// Builds an unnamed request with the given method and URL; tests set headers, authentication and
// body on the result.
ApiRequest request(QString method, QString url)
{
    return ApiRequest::make(QString(), std::move(method), std::move(url));
}

TEST(ApiCurl, ExportsOneQuotedOptionPerLine)
{
    struct Case {
        ApiRequest request;
        QString command;
    };
    std::vector<Case> cases;
    // GET without a body is what curl does by default, so no -X is written.
    cases.push_back({request("GET", "https://x.test/a?b=1"), "curl 'https://x.test/a?b=1'"});
    cases.push_back({request("get", "x.test"), "curl 'http://x.test'"});
    cases.push_back({request("GET", ""), "curl ''"});
    // HEAD is written as --head, because with -X HEAD curl would still wait for a response body.
    cases.push_back({request("HEAD", "x.test"), "curl --head 'http://x.test'"});
    // The body of a HEAD request is left out, but the Content-Type that its kind implies is still
    // written.
    ApiRequest headBody = request("HEAD", "x.test");
    headBody.bodyKind = ApiBodyKind::text;
    headBody.body = "dropped";
    cases.push_back({headBody, "curl --head 'http://x.test' \\\n  -H 'Content-Type: text/plain'"});
    // A single quote cannot be escaped inside single quotes, so the quoting closes, adds \' and
    // opens again.
    cases.push_back({request("DELETE", "https://x.test/it's"), "curl -X DELETE 'https://x.test/it'\\''s'"});
    // curl expands braces and brackets in URLs itself, even when the shell has quoted them;
    // --globoff turns that off.
    cases.push_back({request("GET", "https://x.test/{{id}}?a[]=1"), "curl --globoff 'https://x.test/{{id}}?a[]=1'"});
    // Non-ASCII characters are encoded byte by byte as UTF-8, so one é becomes %C3%A9. The next
    // case shows that a placeholder without a value keeps its braces unencoded.
    cases.push_back({request("GET", "https://x.test/a b/é"), "curl 'https://x.test/a%20b/%C3%A9'"});
    cases.push_back({request("GET", "https://{{host}}/a b"), "curl --globoff 'https://{{host}}/a%20b'"});
    // Unquoted, the semicolon would end the shell command, so this method needs quotes that plain
    // ones such as DELETE do without.
    cases.push_back({request("GET;id", "x.test"), "curl -X 'GET;ID' 'http://x.test'"});
    // A URL with a leading dash would be read as an option, so it is passed as the value of --url.
    cases.push_back({request("GET", "-x://y"), "curl --url '-x://y'"});

    ApiRequest headers = request("GET", "x.test");
    // Names that differ just in case merge at the first one's place, so it's and again become one
    // value joined by a comma. Disabled headers are left out. An empty value is written with a
    // semicolon, because curl takes X-Empty: as an order to remove the header.
    headers.headers = {ApiPair::make("X-Quote", "it's"), ApiPair::make("X-Empty", ""),
                       ApiPair::make("Off", "1", false), ApiPair::make("x-quote", "again")};
    cases.push_back({headers, "curl 'http://x.test' \\\n  -H 'X-Quote: it'\\''s,again' \\\n  -H 'X-Empty;'"});

    ApiRequest bearer = request("POST", "https://x.test");
    bearer.auth.kind = ApiAuthKind::bearer;
    // Replaced on export by the value set in vars further down, hence t0k in the expected command.
    bearer.auth.token = "{{token}}";
    bearer.bodyKind = ApiBodyKind::json;
    bearer.body = "{\"a\":\"it's\"}";
    cases.push_back({bearer, "curl -X POST 'https://x.test' \\\n  -H 'Authorization: Bearer t0k' \\\n"
                             "  -H 'Content-Type: application/json' \\\n  --data-raw '{\"a\":\"it'\\''s\"}'"});

    // --data-raw makes curl send POST, so a GET with a body needs its method spelled out, unlike
    // the plain GET above.
    ApiRequest getBody = request("GET", "x.test");
    getBody.bodyKind = ApiBodyKind::text;
    getBody.body = "q";
    cases.push_back({getBody, "curl -X GET 'http://x.test' \\\n  -H 'Content-Type: text/plain' \\\n  --data-raw 'q'"});

    ApiRequest form = request("POST", "x.test");
    form.bodyKind = ApiBodyKind::form;
    // Names and values are percent-encoded so that the & inside c&d does not start a new field. A
    // field with an empty name is left out.
    form.form = {ApiPair::make("a b", "c&d"), ApiPair::make("", "skipped")};
    cases.push_back({form, "curl -X POST 'http://x.test' \\\n  -H 'Content-Type: application/x-www-form-urlencoded' "
                           "\\\n  --data-raw 'a%20b=c%26d'"});

    ApiRequest multi = request("PUT", "x.test");
    multi.bodyKind = ApiBodyKind::multipart;
    // Text goes out with --form-string so that curl does not take its leading @ for a file. File
    // paths have ~ expanded here, because the shell leaves it alone inside quotes. A path with a
    // semicolon or comma gets inner double quotes, since curl would otherwise end the name there.
    // No Content-Type header is expected, as curl writes that one itself along with the boundary.
    multi.form = {ApiPair::make("text", "@/etc/passwd;type=x"), ApiPair::make("img", "~/p.png", true, true),
                  ApiPair::make("doc", "/tmp/a.json", true, true), ApiPair::make("page", "/tmp/i.HTML", true, true),
                  ApiPair::make("odd", "/tmp/a;b,c.png", true, true), ApiPair::make("", "skipped")};
    cases.push_back({multi, "curl -X PUT 'http://x.test' \\\n  --form-string 'text=@/etc/passwd;type=x' \\\n"
                            "  -F 'img=@" + QDir::homePath() + "/p.png' \\\n"
                            "  -F 'doc=@/tmp/a.json;type=application/json' \\\n"
                            "  -F 'page=@/tmp/i.HTML;type=application/octet-stream' \\\n"
                            "  -F 'odd=@\"/tmp/a;b,c.png\"'"});

    // Shared by all the cases. The names id and host have no value here, which is why those
    // placeholders survive in the expected commands.
    ApiVariables vars;
    vars.values = {{"token", "t0k"}};
    for (const Case& c : cases)
        EXPECT_EQ(ApiCurl::exportCommand(c.request, vars), c.command) << c.request.url.toStdString();
}

TEST(ApiCurl, ExportedCommandsReadBack)
{
    ApiRequest r = request("PATCH", "https://x.test/items?id=7");
    // The value holds characters that a shell would act on outside single quotes, so the trip back
    // shows that the quoting keeps them as plain text.
    r.headers = {ApiPair::make("X-A", "it's \"q\" $HOME `id`"), ApiPair::make("X-Empty", "")};
    r.auth.kind = ApiAuthKind::basic;
    r.auth.username = "jane";
    r.auth.password = "p:w";
    r.bodyKind = ApiBodyKind::json;
    r.body = "{\n  \"a\": \"line\\nbreak \u00e9\"\n}";
    const std::optional<ApiRequest> back = ApiCurl::parse(ApiCurl::exportCommand(r, {}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->method, "PATCH");
    EXPECT_EQ(back->url, r.url);
    EXPECT_EQ(back->bodyKind, ApiBodyKind::json);
    EXPECT_EQ(back->body, r.body);
    // The round trip does not restore everything: basic credentials come back as a plain
    // Authorization header, not as auth fields. The Content-Type written for the JSON body is
    // absent, because the parser absorbs it into the body kind.
    EXPECT_EQ(headersOf(*back), (std::vector<Header> {{"X-A", "it's \"q\" $HOME `id`"},
                                                      {"X-Empty", ""},
                                                      {"Authorization", "Basic amFuZTpwOnc="}}));
}

TEST(ApiCurl, HostileCommandsGiveARequestOrNothing)
{
    // A very long command checks that the parser copes with 100000 options. Repeated headers must
    // all be kept, as merging by name belongs to the export.
    QString many = "curl x.test";
    for (int i = 0; i < 100000; ++i)
        many += " -H 'X: 1'";
    const std::optional<ApiRequest> lots = ApiCurl::parse(many);
    ASSERT_TRUE(lots);
    EXPECT_EQ(lots->headers.size(), 100000u);

    // 10 << 20 is 10485760 characters in a single word, and the body must come back at full
    // length.
    const QString big = "curl x.test --data-raw '" + QString(10 << 20, u'x') + "'";
    const std::optional<ApiRequest> large = ApiCurl::parse(big);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->body.size(), 10 << 20);

    // Unclosed quotes, cut-off escapes, lone surrogates and NUL characters must still give a
    // request. Its export must also parse again, though the two requests are not compared.
    for (const QString& text : {QString("curl x.test '"), QString("curl x.test \""), QString("curl x.test $'"),
                                QString("curl x.test $'\\u"), QString("curl x.test $'\\uD83D\\uDE00'"),
                                QString("curl x.test \\"), QString("curl x.test -H \"a\\"),
                                QString("curl\rx.test\r-X\rPUT"), QString("curl x.test -d ") + QChar(0xDC00),
                                QString("curl x.test ") + QChar(0) + " -d" + QChar(0)}) {
        const std::optional<ApiRequest> r = ApiCurl::parse(text);
        ASSERT_TRUE(r) << text.toStdString();
        EXPECT_TRUE(ApiCurl::parse(ApiCurl::exportCommand(*r, {}))) << text.toStdString();
    }
    // A carriage return separates words like a blank, so this command has four words and -X takes
    // PUT.
    EXPECT_EQ(parsed("curl\rx.test\r-X\rPUT").method, "PUT");
}

} // namespace
