// Shared items: descriptions, the payload they are sealed as, and the reader
// of received payloads with its limits. The payload's form is also checked
// by the independent Python peer.

#include "account/AccountRecords.h"
#include "share/ShareItem.h"

#include "support/SharePeer.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace mirelto;
using mirelto::test::SharePeer;

namespace {

// With file set, the value is a path on the sender's machine, which decoding has to blank.
ApiPair pair(QString key, QString value, bool file = false)
{
    ApiPair p = ApiPair::make(std::move(key), std::move(value));
    p.file = file;
    return p;
}

// The name is left empty so that the title has to come from the URL. One header, one check and one
// capture give the identity test a row of each sort to compare.
ApiRequest request(QString method, QString url)
{
    ApiRequest r = ApiRequest::make({}, std::move(method), std::move(url));
    r.headers = {pair("Accept", "application/json")};
    r.checks = {ApiCheck::make()};
    r.captures = {ApiCapture::make()};
    return r;
}

// The order matters to the tests: the summary lists requests and then variables as they stand
// here, and the upload is looked up as requests[3]. Two requests share a host, which hosts() must
// list once.
ApiCollection collection()
{
    ApiCollection c = ApiCollection::make("Shop / v2");
    c.requests = {request("GET", "https://api.shop.test/items?page=1"), request("POST", "https://api.shop.test/cart"),
                  request("GET", "{{base}}/health")};
    ApiRequest upload = request("POST", "https://files.shop.test/up");
    upload.bodyKind = ApiBodyKind::multipart;
    upload.form = {pair("note", "hi"), pair("file", "/home/ann/.ssh/id_ed25519", true)};
    c.requests.push_back(upload);
    c.variables = {pair("base", "https://{{tenant}}/v2"), pair("token", "abc")};
    // Set so that the decode test can see the flag survive the trip.
    c.open = false;
    return c;
}

ApiEnvironment environment()
{
    ApiEnvironment e = ApiEnvironment::make("Staging");
    e.variables = {pair("host", "https://staging.shop.test"), pair("user", "ann")};
    return e;
}

// Distinct URLs and actions that cycle through the first four: rule 0 and rule 4 both get
// allActions[0], rule 5 gets allActions[1].
std::vector<NetRule> rules(int count)
{
    std::vector<NetRule> list;
    for (int i = 0; i < count; ++i) {
        NetRule r = NetRule::make();
        r.url = QStringLiteral("https://api.shop.test/r/%1").arg(i);
        r.action = NetRule::allActions[size_t(i % 4)];
        list.push_back(r);
    }
    return list;
}

// Reduces a call to the code of its AccountError, or "ok" when it returns. Other exceptions are
// not caught and fail the test.
QString code(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AccountError& e) {
        return e.code;
    }
    return QStringLiteral("ok");
}

} // namespace

TEST(ShareItem, KindsTitlesSummariesAndHosts)
{
    for (ShareKind k : {ShareKind::collection, ShareKind::environment, ShareKind::request, ShareKind::rules})
        EXPECT_EQ(shareKindFromRaw(shareKindRaw(k)), k);
    // The raw names are matched by case, so a capital R is already an unknown kind.
    EXPECT_FALSE(shareKindFromRaw(u"api.Request"));
    EXPECT_EQ(shareKindRaw(ShareKind::collection), u"api.collection");

    const ShareItem c(collection());
    EXPECT_EQ(c.title(), u"Shop / v2");
    // Requests appear as method and URL with placeholders left unfilled, and variables by name
    // only, so their values stay out of the summary.
    EXPECT_EQ(c.summary(), (QStringList{"GET https://api.shop.test/items?page=1", "POST https://api.shop.test/cart",
                                        "GET {{base}}/health", "POST https://files.shop.test/up", "{{base}}",
                                        "{{token}}"}));
    // The variable's URL names its host by a variable; "{{base}}/health" has no scheme.
    EXPECT_EQ(c.hosts(), (QStringList{"api.shop.test", "files.shop.test", "tenant"}));

    EXPECT_EQ(ShareItem(environment()).summary(), (QStringList{"{{host}}", "{{user}}"}));
    EXPECT_EQ(ShareItem(ApiEnvironment::make("E")).summary(), QStringList());
    // Without a name, the title is host and path, with the scheme and the query dropped.
    EXPECT_EQ(ShareItem(request("GET", "https://x.test/a?b=1")).title(), u"x.test/a");

    // A single named rule lends its name to the whole share. Other counts give a number, zero
    // included.
    std::vector<NetRule> one = rules(1);
    one[0].name = "Login mock";
    EXPECT_EQ(ShareItem::ofRules(one).title(), u"Login mock");
    EXPECT_EQ(ShareItem::ofRules(rules(2)).title(), u"2 rules");
    EXPECT_EQ(ShareItem::ofRules({}).title(), u"0 rules");
    EXPECT_EQ(ShareItem::ofRules(rules(2)).summary(),
              (QStringList{"Mock response: * https://api.shop.test/r/0", "Breakpoint: * https://api.shop.test/r/1"}));
}

TEST(ShareItem, PayloadOfEveryKindIsCompactSortedAndEscapedForTheIndependentReader)
{
    // The kind names are written out instead of taken from shareKindRaw(), so a wrong name in the
    // program cannot confirm itself.
    const std::vector<std::pair<ShareItem, QString>> items = {
        {ShareItem(collection()), "api.collection"},
        {ShareItem(environment()), "api.environment"},
        {ShareItem(request("GET", "https://x.test/a/b")), "api.request"},
        {ShareItem::ofRules(rules(3)), "rules"},
    };
    std::vector<JSONValue> ops;
    for (const auto& [item, kind] : items)
        ops.push_back(JSONValue::object(
            {{"op", "checkPayload"}, {"payload", SharePeer::b64(item.payload(1766102400123))}, {"kind", kind}}));
    const std::vector<JSONValue> results = SharePeer::run(ops);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].second.toStdString());
        // The peer answers with a list of everything it objects to, and an empty list means the
        // form is right.
        EXPECT_EQ(results[i].value(u"problems"), JSONValue::array()) << results[i].compact().toStdString();
        EXPECT_EQ(results[i].value(u"title").toString(), items[i].first.title());
        // The item is the stored form of the model.
        EXPECT_EQ(results[i].value(u"item"), items[i].first.itemJSON());
    }
    // Keys are sorted: createdAt, format, item, kind, title, version. That is why the payload can
    // be pinned by its start and its end, with the item between them. Slashes are written as \/
    // inside strings.
    const QByteArray p = items[2].first.payload(1766102400123);
    EXPECT_TRUE(p.startsWith(R"({"createdAt":1766102400123,"format":"mirelto-share","item":{)")) << p.constData();
    EXPECT_TRUE(p.contains(R"("url":"https:\/\/x.test\/a\/b")"));
    EXPECT_TRUE(p.endsWith(R"("kind":"api.request","title":"x.test\/a\/b","version":1})"));
}

TEST(ShareItem, DecodeGivesFreshIdentitiesKeepsVariablesAndSwitchesRulesOff)
{
    const ApiCollection sent = collection();
    const QByteArray payload = ShareItem(sent).payload();
    // The same payload is decoded twice, because identities must differ between two imports as
    // well as from the sender's.
    const ShareItem a = ShareItem::decode(payload, "api.collection");
    const ShareItem b = ShareItem::decode(payload, "api.collection");
    ASSERT_TRUE(a.collection() && b.collection());

    QSet<QString> seen;
    // Gathers the ids of the collection, its requests and their rows, checks and captures.
    // Variables are left out, since they are compared whole with the sent ones below.
    auto ids = [](const ApiCollection& c) {
        QStringList list{c.id};
        for (const ApiRequest& r : c.requests) {
            list << r.id;
            for (const auto* rows : {&r.params, &r.headers, &r.form})
                for (const ApiPair& p : *rows)
                    list << p.id;
            for (const ApiCheck& x : r.checks)
                list << x.id;
            for (const ApiCapture& x : r.captures)
                list << x.id;
        }
        return list;
    };
    const QStringList all = ids(sent) + ids(*a.collection()) + ids(*b.collection());
    for (const QString& id : all)
        seen.insert(id);
    // The set drops duplicates, so the sizes agree only if no id occurs twice, be it within one
    // copy or across the three.
    EXPECT_EQ(seen.size(), all.size()) << "an id was reused";
    EXPECT_EQ(a.collection()->id.toUpper(), a.collection()->id);
    EXPECT_EQ(a.collection()->variables, sent.variables);
    EXPECT_EQ(a.collection()->name, sent.name);
    EXPECT_FALSE(a.collection()->open);

    // A sender's local file path never arrives as a value to upload.
    const ApiRequest& upload = a.collection()->requests[3];
    EXPECT_EQ(upload.form[0].value, u"hi");
    // The row stays marked as a file and only its path is emptied, while the plain row beside it
    // keeps its value.
    EXPECT_TRUE(upload.form[1].file);
    EXPECT_EQ(upload.form[1].value, u"");
    // The same has to hold for a request shared by itself, which is not reached through a
    // collection.
    ApiRequest single = request("POST", "https://x.test");
    single.form = {pair("f", "/etc/shadow", true)};
    EXPECT_EQ(ShareItem::decode(ShareItem(single).payload(), "api.request").request()->form[0].value, u"");

    const std::vector<NetRule> list = rules(3);
    const ShareItem received = ShareItem::decode(ShareItem::ofRules(list).payload(), "rules");
    ASSERT_EQ(received.rules()->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const NetRule& r = (*received.rules())[i];
        EXPECT_FALSE(r.enabled);
        EXPECT_NE(r.id, list[i].id);
        // Putting back the two fields that are meant to change lets one comparison cover all the
        // others, so a field lost on the way fails without being named here.
        NetRule same = r;
        same.id = list[i].id;
        same.enabled = true;
        EXPECT_EQ(same, list[i]);
    }
    const ShareItem env = ShareItem::decode(ShareItem(environment()).payload(), "api.environment");
    EXPECT_NE(env.environment()->id, environment().id);
    EXPECT_EQ(env.environment()->variables.size(), 2u);
}

TEST(ShareItem, DecodeRefusesAtItsEdges)
{
    // A request payload padded through its body to an exact size.
    auto sized = [](qsizetype size) {
        ApiRequest r = request("GET", "https://x.test");
        // Measures the payload with an empty body, then adds one "a" for each missing byte, as
        // that letter needs no escaping. Both calls pass the same creation time, since a different
        // number of digits would shift the size.
        const qsizetype base = ShareItem(r).payload(1).size();
        r.body = QString(size - base, u'a');
        QByteArray p = ShareItem(r).payload(1);
        EXPECT_EQ(p.size(), size);
        return p;
    };
    // Puts the envelope together by hand so that fields can have wrong types. The arguments are
    // raw JSON, so a string has to bring its own quotes.
    auto header = [](const QByteArray& version, const QByteArray& kind, const QByteArray& item) {
        return R"({"format":"mirelto-share","version":)" + version + R"(,"kind":)" + kind + R"(,"item":)" + item + "}";
    };
    auto collectionOf = [](int n) {
        ApiCollection c = ApiCollection::make("Many");
        for (int i = 0; i < n; ++i)
            c.requests.push_back(ApiRequest::make());
        return ShareItem(c).payload();
    };
    // Balanced brackets, so the text is well formed and only its depth can be the reason for
    // refusal.
    const QByteArray deep = QByteArray(10000, '[') + QByteArray(10000, ']');
    // The codes tell three stages apart. bad_json is text that cannot be read, by syntax, encoding
    // or depth. bad_payload is a wrong envelope or a broken limit: 4 MiB is 4 * 1024 * 1024 =
    // 4194304 bytes, and 2000 requests and 500 rules still pass. bad_item is an item whose shape
    // does not fit its kind. An item that is a string counts as a wrong envelope, while an array
    // given for a collection counts as a bad item.
    const struct {
        const char* name;
        QByteArray payload;
        QString kind;
        QString expected;
    } cases[] = {
        {"exactly 4 MiB", sized(4194304), "api.request", "ok"},
        {"one byte more", sized(4194305), "api.request", "bad_payload"},
        {"version 2", header("2", R"("api.request")", "{}"), "api.request", "bad_payload"},
        {"version \"1\"", header(R"("1")", R"("api.request")", "{}"), "api.request", "bad_payload"},
        {"version 1", header("1", R"("api.request")", "{}"), "api.request", "ok"},
        {"kind mismatch", header("1", R"("api.request")", "{}"), "api.collection", "bad_payload"},
        {"unknown kind", header("1", R"("api.folder")", "{}"), "api.folder", "bad_payload"},
        {"kind not a string", header("1", "3", "{}"), "api.request", "bad_payload"},
        {"item a string", header("1", R"("api.request")", R"("{}")"), "api.request", "bad_payload"},
        {"item missing", R"({"format":"mirelto-share","version":1,"kind":"rules"})", "rules", "bad_payload"},
        {"other format", R"({"format":"x","version":1,"kind":"rules","item":[]})", "rules", "bad_payload"},
        {"top-level array", "[]", "rules", "bad_payload"},
        {"rules item an object", header("1", R"("rules")", "{}"), "rules", "bad_item"},
        {"a rule missing fields", header("1", R"("rules")", R"([{"id":"x"}])"), "rules", "bad_item"},
        {"collection item an array", header("1", R"("api.collection")", "[]"), "api.collection", "bad_item"},
        {"2000 requests", collectionOf(2000), "api.collection", "ok"},
        {"2001 requests", collectionOf(2001), "api.collection", "bad_payload"},
        {"500 rules", ShareItem::ofRules(rules(500)).payload(), "rules", "ok"},
        {"501 rules", ShareItem::ofRules(rules(501)).payload(), "rules", "bad_payload"},
        {"nesting 10,000 deep", header("1", R"("api.request")", R"({"x":)" + deep + "}"), "api.request", "bad_json"},
        {"invalid UTF-8", header("1", R"("api.request")", "{\"name\":\"\xff\xfe\"}"), "api.request", "bad_json"},
        {"not JSON", "{\"format\":", "api.request", "bad_json"},
        {"empty", "", "api.request", "bad_json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code([&] { ShareItem::decode(c.payload, c.kind); }), c.expected);
    }
    // code() drops the message, so it is caught here directly: unreadable JSON must carry a text
    // of its own and not the general one.
    try {
        ShareItem::decode("{", "rules");
    } catch (const AccountError& e) {
        EXPECT_FALSE(e.message.isEmpty());
        EXPECT_NE(e.message, u"The shared item is damaged or made by a newer MirelTo.");
    }
}
