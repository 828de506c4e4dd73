#include "share/ShareModel.h"

#include "share/ShareMask.h"
#include "platform/Graphemes.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

NetEntry entry(const QString& url, std::optional<qint64> status = 200)
{
    NetEntry e;
    e.id = QStringLiteral("D:1");
    e.url = url;
    e.status = status;
    e.done = true;
    e.started = QDateTime::fromMSecsSinceEpoch(1738314902347, Qt::UTC);
    return e;
}

QStringList names(const std::vector<ShareHeader>& headers)
{
    QStringList out;
    for (const ShareHeader& h : headers)
        out << h.name;
    return out;
}

TEST(ShareModel, StatusTextLineAndError)
{
    struct Case {
        std::optional<qint64> status;
        bool error;
        bool done;
        const char* text;
        const char* line;
        bool isError;
    };
    const Case cases[] = {
        {204, false, true, "204", "204 No Content", false},
        {418, false, true, "418", "418", true},
        {500, false, true, "500", "500 Internal Server Error", true},
        {399, false, true, "399", "399", false},
        {0, false, true, "0", "0", true},
        {std::nullopt, true, true, "ERR", "ERR", true},
        {std::nullopt, false, true, "0", "0", false},
        {std::nullopt, false, false, "\u2026", "\u2026", false},
    };
    for (const Case& c : cases) {
        NetEntry e = entry(QStringLiteral("https://h.test/a"), c.status);
        e.done = c.done;
        if (c.error)
            e.error = QStringLiteral("timed out");
        const ShareModel m = ShareModel::make(e, {}, QStringLiteral("App"));
        EXPECT_EQ(m.statusText, QString::fromUtf8(c.text));
        EXPECT_EQ(m.statusLine(), QString::fromUtf8(c.line));
        EXPECT_EQ(m.isError, c.isError) << c.text;
    }
}

TEST(ShareModel, HeadersByPriorityThenNameWithLimitAndMask)
{
    NetEntry e = entry(QStringLiteral("https://h.test/a"));
    e.requestHeaders = {{"Content-Type", "application/json; charset=utf-8"}, {"User-Agent", "ua"}, {"X-Custom", "c"},
                        {"Accept", "*/*"}, {"authorization", "Bearer t0ken"}};
    for (int i = 0; i < 9; ++i)
        e.responseHeaders[QStringLiteral("X-H%1").arg(i)] = QStringLiteral("v");
    ShareOptions options;
    ShareModel m = ShareModel::make(e, options, {});
    EXPECT_EQ(names(m.requestHeaders),
              (QStringList {"Content-Type", "authorization", "Accept", "User-Agent", "X-Custom"}));
    EXPECT_EQ(m.requestHeaders[1].value, QStringLiteral("Bearer ") + ShareMask::maskText());
    EXPECT_TRUE(m.requestHeaders[1].masked);
    EXPECT_FALSE(m.requestHeaders[0].masked);
    EXPECT_EQ(m.requestType, QStringLiteral("application/json"));
    EXPECT_EQ(m.responseHeaders.size(), 6u);
    EXPECT_EQ(m.moreResponseHeaders, 3);

    options.full = true;
    m = ShareModel::make(e, options, {});
    EXPECT_EQ(m.responseHeaders.size(), 9u);
    EXPECT_EQ(m.moreResponseHeaders, 0);

    options.mask = false;
    m = ShareModel::make(e, options, {});
    EXPECT_EQ(m.requestHeaders[1].value, QStringLiteral("Bearer t0ken"));
    EXPECT_FALSE(m.requestHeaders[1].masked);

    options.headers = false;
    m = ShareModel::make(e, options, {});
    EXPECT_TRUE(m.requestHeaders.empty());
    EXPECT_TRUE(m.responseHeaders.empty());
    EXPECT_EQ(m.moreRequestHeaders + m.moreResponseHeaders, 0);
}

TEST(ShareModel, TenThousandHeadersArePickedInOrder)
{
    HeaderMap headers;
    for (int i = 0; i < 10000; ++i)
        headers[QStringLiteral("x-%1").arg(9999 - i, 5, 10, QChar(u'0'))] = QStringLiteral("v");
    headers["Retry-After"] = "1";
    const auto picked = ShareModel::pick(headers, ShareModel::responsePriority(), {}, 3);
    EXPECT_EQ(names(picked.headers), (QStringList {"Retry-After", "x-00000", "x-00001"}));
    EXPECT_EQ(picked.more, 9998);
}

TEST(ShareModel, BodyExcerpts)
{
    NetEntry e = entry(QStringLiteral("https://h.test/a"));
    QStringList seventy;
    for (int i = 0; i < 70; ++i)
        seventy << QStringLiteral("line %1").arg(i);
    e.responseBody = seventy.join(u'\n');
    ShareModel m = ShareModel::make(e, {}, {});
    ASSERT_TRUE(m.responseBody);
    EXPECT_EQ(m.responseBody->lines.size(), 60);
    EXPECT_EQ(m.responseBody->hidden, 10);
    EXPECT_FALSE(m.responseBody->json);
    EXPECT_FALSE(m.requestBody) << "no request body captured";

    e.responseBody = QStringLiteral(R"({"e":1,"d":"x","c":true,"b":null,"a":2.5})");
    for (bool mask : {true, false}) {
        ShareOptions options;
        options.mask = mask;
        m = ShareModel::make(e, options, {});
        ASSERT_TRUE(m.responseBody);
        EXPECT_TRUE(m.responseBody->json);
        EXPECT_EQ(m.responseBody->lines,
                  (QStringList {"{", "  \"a\" : 2.5,", "  \"b\" : null,", "  \"c\" : true,", "  \"d\" : \"x\",",
                                "  \"e\" : 1", "}"}));
    }

    e.responseHeaders = {{"Content-Type", "image/png"}};
    EXPECT_FALSE(ShareModel::make(e, {}, {}).responseBody) << "media never gets an excerpt";
}

TEST(ShareModel, LinesAreCutAtUserPerceivedCharacters)
{
    const QString family = QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7");
    struct Case {
        QString line;
        QString expected;
    };
    const Case cases[] = {
        {QString(200, u'a'), QString(149, u'a') + QChar(0x2026)},
        {QString(150, u'a'), QString(150, u'a')},
        {QStringLiteral("\tx"), QStringLiteral("    x")},
        {QString(148, u'a') + family + family + family, QString(148, u'a') + family + QChar(0x2026)},
        {QString(149, u'a') + family, QString(149, u'a') + family},
    };
    for (const Case& c : cases) {
        const ShareCode code = ShareCode::make(c.line + QStringLiteral("\r\nnext"), 30);
        ASSERT_EQ(code.lines.size(), 2);
        EXPECT_EQ(code.lines[0], c.expected);
        EXPECT_EQ(code.lines[1], QStringLiteral("next"));
        EXPECT_LE(Graphemes::count(code.lines[0]), 150);
    }
}

TEST(ShareModel, FileNames)
{
    struct Case {
        const char* method;
        const char* url;
        std::optional<qint64> status;
        bool done;
        const char* expected;
    };
    const Case cases[] = {
        {"GET", "https://h.test/users/42", 200, true, "mirelto-get-42-200.png"},
        {"POST", "https://api.h.test", 201, true, "mirelto-post-api-h-test-201.png"},
        {"GET", "https://h.test/a/caf\xc3\xa9 menu.v2/", 200, true, "mirelto-get-caf\xc3\xa9-menu-v2-200.png"},
        {"GET", "http://[::1", 200, true, "mirelto-get-request-200.png"},
        {"GET", "https://h.test/x", std::nullopt, false, "mirelto-get-x-\xe2\x80\xa6.png"},
        {"../../x", "https://h.test/x", 200, true, "mirelto-------x-x-200.png"},
        {"GET", "https://h.test/%2E%2E%2F%2E%2E", 200, true, "mirelto-get----200.png"},
    };
    for (const Case& c : cases) {
        NetEntry e = entry(QString::fromUtf8(c.url), c.status);
        e.method = QString::fromUtf8(c.method);
        e.done = c.done;
        const QString name = ShareModel::make(e, {}, {}).fileName();
        EXPECT_EQ(name, QString::fromUtf8(c.expected));
        EXPECT_FALSE(name.contains(u'/'));
        EXPECT_FALSE(name.contains(QStringLiteral("..")));
    }
    NetEntry e = entry(QStringLiteral("https://h.test/") + QString(100, u'b'));
    e.method = QString(100, u'M');
    EXPECT_EQ(ShareModel::make(e, {}, {}).fileName(),
              QStringLiteral("mirelto-") + QString(40, u'm') + u'-' + QString(40, u'b') + QStringLiteral("-200.png"));
}

// Secrets in every place masking covers; each holds a distinctive marker.
std::vector<NetEntry> leakFixture()
{
    const QString jwtPath = QStringLiteral("eyJhbGciOiJIUzI1.eyJzdWIiOiIx.LEAKjwtPATH01");
    const QString jwtHeader = QStringLiteral("eyJhbGciOiJIUzI1.eyJzdWIiOiIy.LEAKjwtHEADER02");
    const QString jwtBody = QStringLiteral("eyJhbGciOiJIUzI1.eyJzdWIiOiIz.LEAKjwtBODY03");
    NetEntry a = entry(QStringLiteral("https://jane:LEAKuserinfo04@h.test/v1/") + jwtPath
                       + QStringLiteral("/items?page=2&token=LEAKtoken05&Sig=LEAKsig06&code=LEAKcode07&key=LEAKkey08"
                                        "#access_token=LEAKfragment09"));
    a.method = QStringLiteral("POST");
    a.requestHeaders = {{"Authorization", "Bearer LEAKauth10"},
                        {"Cookie", "session=LEAKcookie11; theme=dark"},
                        {"X-Api-Key", "LEAKapikey12"},
                        {"X-Trace", "trace " + jwtHeader},
                        {"Content-Type", "application/x-www-form-urlencoded"}};
    a.requestBody = QStringLiteral("user=jane&password=LEAKform13");
    a.responseHeaders = {{"Set-Cookie", "sid=LEAKsetcookie14; Path=/; HttpOnly\nrefresh=LEAKsetcookie15; Secure"},
                         {"Content-Type", "application/json"}};
    a.responseBody = QStringLiteral(R"({"user":{"password":{"current":"LEAKnested16","hint":"h"}},"pin":424217,)"
                                    R"("note":"signed )")
        + jwtBody + QStringLiteral(R"(","page":1})");
    NetEntry b = entry(QStringLiteral("https://h.test/refresh"));
    b.requestBody = QStringLiteral(R"({"grant":"refresh","refresh_token":"LEAKtruncated18","device":{"otp":7741)");
    return {a, b};
}

const char* const leakMarkers[] = {"LEAKjwtPATH01", "LEAKjwtHEADER02", "LEAKjwtBODY03", "LEAKuserinfo04",
                                   "LEAKtoken05", "LEAKsig06", "LEAKcode07", "LEAKkey08", "LEAKfragment09",
                                   "LEAKauth10", "LEAKcookie11", "LEAKapikey12", "LEAKform13", "LEAKsetcookie14",
                                   "LEAKsetcookie15", "LEAKnested16", "424217", "LEAKtruncated18", "7741"};

QString everyText(const ShareModel& m)
{
    QStringList texts {m.method, m.url, m.statusLine(), m.fileName(), m.app};
    for (const auto* list : {&m.requestHeaders, &m.responseHeaders})
        for (const ShareHeader& h : *list)
            texts << h.name << h.value;
    for (const auto* code : {&m.requestBody, &m.responseBody})
        if (*code)
            texts << (*code)->lines;
    return texts.join(u'\n');
}

TEST(ShareModel, NoSecretSurvivesMaskingAndEverySecretIsThereWithout)
{
    for (bool mask : {true, false}) {
        ShareOptions options;
        options.mask = mask;
        options.full = true;
        QString all;
        for (const NetEntry& e : leakFixture())
            all += everyText(ShareModel::make(e, options, QStringLiteral("Demo"))) + u'\n';
        for (const char* marker : leakMarkers)
            EXPECT_EQ(all.contains(QString::fromUtf8(marker)), !mask) << marker << (mask ? " leaked" : " missing");
        EXPECT_EQ(all.contains(ShareMask::maskText()), mask);
    }
}

} // namespace

namespace {

TEST(ShareModel, ALargeJSONBodyIsMaskedWholeBeforeTheCut)
{
    QString body = QStringLiteral("{\"items\":[");
    while (body.size() < 1024 * 1024)
        body += QStringLiteral("{\"id\":12345,\"name\":\"item name here\"},");
    body += QStringLiteral("{\"id\":0}],\"zz\":{\"session\":\"LATEsecret\"}}");
    NetEntry e = entry(QStringLiteral("https://h.test/big"));
    e.responseBody = body;
    ShareOptions options;
    options.full = true;
    const ShareModel m = ShareModel::make(e, options, {});
    ASSERT_TRUE(m.responseBody);
    EXPECT_TRUE(m.responseBody->json);
    EXPECT_EQ(m.responseBody->lines.size(), 400);
    EXPECT_GT(m.responseBody->hidden, 100000);
    EXPECT_EQ(m.responseBody->lines.first(), QStringLiteral("{"));
    options.full = false;
    EXPECT_EQ(ShareModel::make(e, options, {}).responseBody->hidden, m.responseBody->hidden + 340);
}

} // namespace

namespace {

// A JSON body's excerpt is made from the values its lines show, from its
// tree or straight from its text; it must be what cutting the whole body,
// masked and written, gives: same lines (commas and brackets included) and
// the same count of lines left out.
TEST(ShareModel, AJSONExcerptIsTheCutOfTheWholeWrittenBody)
{
    const QString nested = QStringLiteral(R"({"a":[1,[],{},[2,[3,{"token":"t0ken","n":7}]]],"b":{"password":{"x":[1,2]},)"
                                          R"("c":"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl"},"d":[{"e":null}],"z":true})");
    const QString flat = QStringLiteral(R"([1,2,3,4,5,6,7,8,9,10])");
    // Keys out of order, equal keys (the last one counts, also inside values
    // that are only counted), keys past the basic plane and after it in
    // UTF-16, escapes in values, numbers of every form.
    const QString keyed = QString::fromUtf8(
        R"({"z":[{"k":1,"k":[1,2,3]},{"k":[4,5],"k":0}],"a":{"x":2,"x":[3,4]},"a":{"y":[5,6,{"q":[]}]},)"
        R"("é":"\u00e9\n\"\\\/","😀":{"s":"😀"},"":-0.5e+2,"n":[0,1E-9,123456789012345678901,true,false,null]})");
    // Long enough for a value on a kept line to be read again and what was
    // counted inside it skipped.
    QString wide = QStringLiteral(R"({"b":[)");
    for (int i = 0; i < 15; ++i)
        wide += QStringLiteral(R"(%1{"id":%2,"tags":["x","y"],"m":{"v":%2}})").arg(i ? "," : "").arg(i);
    wide += QStringLiteral(R"(],"a":{"long":"%1","k":[1,2]}})").arg(QString(600, u'x'));
    for (const QString& body : {nested, flat, keyed, wide, QStringLiteral("{}"), QStringLiteral("[[]]")}) {
        const JSONValue tree = *JSONValue::parse(body);
        for (bool mask : {true, false}) {
            const QString whole = mask ? ShareMask::body(body) : [&] {
                JSONWriteOptions o;
                o.pretty = true;
                o.escapeSlash = true;
                return QString::fromUtf8(tree.write(o).bytes);
            }();
            const qsizetype lines = whole.count(u'\n') + 1;
            // Every cut of the short bodies, a spread of the long one's.
            for (qsizetype limit = 1; limit <= lines + 1; limit += lines > 60 ? 5 : 1) {
                SCOPED_TRACE(QStringLiteral("%1 mask %2 limit %3").arg(body).arg(mask).arg(limit).toStdString());
                const std::optional<ShareCode> code = ShareCode::makeTree(tree, mask, limit);
                ASSERT_TRUE(code);
                EXPECT_EQ(*code, ShareCode::makeWritten(whole, true, limit));
                EXPECT_EQ(ShareCode::makeJSON(body, mask, limit), code);
            }
        }
    }
}

// What the text reader cannot vouch for goes to the tree, which says whether
// the body is JSON: the card then shows what the tree gives.
TEST(ShareModel, BodiesTheTextReaderLeavesToTheTree)
{
    struct Case {
        const char* body;
        bool json;
    };
    const QString deep = QString(200, u'[') + QString(200, u']');
    const Case cases[] = {
        {R"({"a\u0062":1,"ab":[2,3]})", true},   // an escaped key, equal to another
        {R"(["\ud83d\ude00"])", true},           // escaped surrogates, paired
        {R"(["\ud800"])", false},                 // and lone
        {R"([1e400])", false},                   // not finite: no JSON to the tree
        {R"([1e-7,0.5E007])", true},             // a long exponent
        {R"({"a":1,})", false},
        {R"([01])", false},
        {"[\"tab\there\"]", false},
        {R"({"a":1} {"b":2})", false},
    };
    for (const Case& c : cases) {
        const QString body = QString::fromUtf8(c.body);
        SCOPED_TRACE(c.body);
        EXPECT_FALSE(ShareCode::makeJSON(body, true, 10));
        EXPECT_EQ(JSONValue::parse(body).has_value(), c.json);
        NetEntry e = entry(QStringLiteral("https://api.test/x"));
        e.responseBody = body;
        const ShareModel m = ShareModel::make(e, {}, {});
        ASSERT_TRUE(m.responseBody);
        EXPECT_EQ(m.responseBody->json, c.json);
        if (c.json)
            EXPECT_EQ(m.responseBody, ShareCode::makeTree(*JSONValue::parse(body), true, 60));
    }
    EXPECT_FALSE(ShareCode::makeJSON(deep, false, 10));
    EXPECT_EQ(ShareCode::make(deep, 10), ShareCode::makeTree(*JSONValue::parse(deep), false, 10));
}

} // namespace
