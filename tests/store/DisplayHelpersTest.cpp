/*
 * Checks the texts shown for captured requests, devices and GraphQL bodies, mostly with tables of
 * inputs and the exact strings expected. Each test builds its records in memory, sets just the
 * fields that matter and calls the display methods on them, so no store or network takes part. The
 * tests share no state and may run in any order.
 */
#include "store/DisplayHelpers.h"
#include "store/EventRecords.h"

#include <gtest/gtest.h>

#include <limits>

using namespace mirelto;

namespace {

// The method stays at the record's default, which the first curl text relies on for its -X GET.
NetEntry request(const QString& url, const HeaderMap& responseHeaders = {})
{
    NetEntry e;
    e.url = url;
    e.responseHeaders = responseHeaders;
    return e;
}

} // namespace

TEST(NetEntryDisplay, DurationText)
{
    // Below one second the fraction is cut, not rounded: 12.7 gives 12 ms, and 999.9 stays 999 ms
    // instead of reading 1000 ms. From 1000 on the text is in seconds with two decimals. Negative
    // values stay in milliseconds, and -1e300 comes out as -9.2e18, which still fits a signed
    // 64-bit integer. NaN and infinity have no text, just like a missing duration.
    const struct {
        std::optional<double> ms;
        const char* text;
    } cases[] = {
        { std::nullopt, "" },
        { 0, "0 ms" },
        { 12.7, "12 ms" },
        { 999.9, "999 ms" },
        { 1000, "1.00 s" },
        { 1234, "1.23 s" },
        { 1500, "1.50 s" },
        { -3.5, "-3 ms" },
        { -1e300, "-9200000000000000000 ms" },
        { std::numeric_limits<double>::quiet_NaN(), "" },
        { std::numeric_limits<double>::infinity(), "" },
    };
    for (const auto& c : cases) {
        NetEntry e;
        e.durationMs = c.ms;
        EXPECT_EQ(e.durationText(), QString::fromUtf8(c.text)) << c.ms.value_or(-1);
    }
}

TEST(NetEntryDisplay, URLTexts)
{
    // Scheme, user, port and fragment are dropped, the query is kept and percent escapes are
    // decoded, so a%20b reads a b. A bare host has the path / but is displayed without the slash,
    // and a ? with nothing after it disappears. Text without a host comes back unchanged from both
    // methods.
    const struct {
        const char* url;
        const char* display;
        const char* path;
    } cases[] = {
        { "https://user:pw@h.test:8443/api/users?id=7#frag", "h.test/api/users?id=7", "/api/users?id=7" },
        { "https://h.test", "h.test", "/" },
        { "https://h.test/a?b=1", "h.test/a?b=1", "/a?b=1" },
        { "https://h.test/a?", "h.test/a", "/a" },
        { "https://h.test/a%20b?q=%C3%A9", "h.test/a b?q=\xc3\xa9", "/a b?q=\xc3\xa9" },
        { "/relative/path", "/relative/path", "/relative/path" },
        { "not a url", "not a url", "not a url" },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        const NetEntry e = request(QString::fromUtf8(c.url));
        EXPECT_EQ(e.displayURL(), QString::fromUtf8(c.display)) << c.url;
        EXPECT_EQ(e.path(), QString::fromUtf8(c.path)) << c.url;
    }
}

TEST(NetEntryDisplay, MediaAndTypeLabel)
{
    // The label depends on the content type alone, so font.WOFF2 without a header is media but has
    // no label. The file ending counts for media only in the path: a.png?x=1 is media, a?f=b.png
    // is not. With nothing before the semicolon, the parameter after it becomes the label.
    const struct {
        const char* url;
        const char* contentType; // nullptr: no header
        bool media;
        const char* label;
    } cases[] = {
        { "https://h.test/x", "Image/PNG; charset=x", true, "PNG" },
        { "https://h.test/font.WOFF2", nullptr, true, "" },
        { "https://h.test/logo", "application/json", false, "JSON" },
        { "https://h.test/a.png?x=1", nullptr, true, "" },
        { "https://h.test/a?f=b.png", nullptr, false, "" },
        { "https://h.test/a", "application/json; charset=utf-8", false, "JSON" },
        { "https://h.test/a", ";charset=utf-8", false, "CHARSET=UTF-8" },
        { "https://h.test/a", "application/xhtml+xml", false, "HTML" },
        { "https://h.test/a", "image/svg+xml", true, "XML" },
        { "https://h.test/a", "text/javascript", false, "JS" },
        { "https://h.test/a", "text/plain", false, "Text" },
        { "https://h.test/a", "application/octet-stream", false, "OCTET-STREAM" },
        { "https://h.test/a", "video/mp4", true, "MP4" },
        { "https://h.test/a", "/", false, "/" },
        { "https://h.test/a", "", false, "" },
        { "not a url.png", nullptr, false, "" },
    };
    for (const auto& c : cases) {
        // The odd spelling of the header name and the second header beside it show that the lookup
        // ignores case. A null contentType leaves the header out, while an empty one sets it to an
        // empty string.
        HeaderMap headers { { "X-Other", "1" } };
        if (c.contentType)
            headers["content-TYPE"] = QString::fromUtf8(c.contentType);
        const NetEntry e = request(QString::fromUtf8(c.url), headers);
        EXPECT_EQ(e.isMedia(), c.media) << c.url << " " << (c.contentType ? c.contentType : "-");
        EXPECT_EQ(e.typeLabel(), QString::fromUtf8(c.label)) << c.url << " " << (c.contentType ? c.contentType : "-");
    }
}

TEST(NetEntryDisplay, CurlText)
{
    // Headers are set out of order here and come out sorted, with capitals before lower case.
    NetEntry get = request("https://h.test/x");
    get.requestHeaders = { { "X-Id", "1" }, { "Accept", "*/*" }, { "a-lower", "v" } };
    EXPECT_EQ(get.curl(), "curl -X GET 'https://h.test/x' \\\n"
                          "  -H 'Accept: */*' \\\n"
                          "  -H 'X-Id: 1' \\\n"
                          "  -H 'a-lower: v'");

    // A shell has no escape inside single quotes, so each quote closes the string, adds an escaped
    // quote and opens the string again. The URL, the headers and the body all need this.
    NetEntry post = request("https://h.test/it's");
    post.method = "POST";
    post.requestHeaders = { { "X-Q", "don't" } };
    post.requestBody = "it's";
    EXPECT_EQ(post.curl(), "curl -X POST 'https://h.test/it'\\''s' \\\n"
                           "  -H 'X-Q: don'\\''t' \\\n"
                           "  --data-raw 'it'\\''s'");

    // Only a method the shell reads literally is left bare. GET;rm would end the command at the
    // semicolon, A B would become two arguments, and without the '' for an empty method, -X would
    // take the URL as its value.
    const struct {
        const char* method;
        const char* first;
    } methods[] = {
        { "PATCH", "curl -X PATCH 'u'" },
        { "M-1_x", "curl -X M-1_x 'u'" },
        { "", "curl -X '' 'u'" },
        { "GET;rm", "curl -X 'GET;rm' 'u'" },
        { "A B", "curl -X 'A B' 'u'" },
    };
    for (const auto& m : methods) {
        NetEntry e = request("u");
        e.method = m.method;
        EXPECT_EQ(e.curl(), m.first) << m.method;
    }
}

TEST(DeviceDisplay, TitleSubtitleAndPlatform)
{
    Device shop;
    shop.app = "Shop";
    EXPECT_EQ(shop.title(), "Shop");
    shop.model = "Pixel 8";
    EXPECT_EQ(shop.title(), QString::fromUtf8("Shop \xc2\xb7 Pixel 8"));

    // The web layout, model before system, applies when either the platform or the sdk is web. A
    // system version without a platform is not shown, but an rn version is shown even on its own.
    // The sdk rn adds nothing unless the version is known.
    const struct {
        const char* platform;
        const char* os;
        const char* model;
        const char* rn;
        const char* sdk;
        const char* subtitle;
    } cases[] = {
        { "ANDROID", "14", "", "", "kmp", "Android 14, KMP" },
        { "ANDROID", "14", "", "", "rn", "Android 14" },
        { "ios", "17.2", "", "0.74", "rn", "iOS 17.2, RN 0.74" },
        { "ios", "", "", "", "swift", "iOS, Native" },
        { "", "17", "", "", "", "" },
        { "", "", "", "", "", "" },
        { "", "", "", "0.73", "", "RN 0.73" },
        { "web", "macOS", "Chrome 120", "", "", "Chrome 120, macOS" },
        { "ios", "macOS", "Safari", "", "web", "Safari, macOS" },
        { "Web", "", "", "", "", "" },
        { "linux", "6.1", "", "", "kmp", "linux 6.1, KMP" },
    };
    for (const auto& c : cases) {
        Device d;
        d.platform = c.platform;
        d.os = c.os;
        d.model = c.model;
        d.rn = c.rn;
        d.sdk = c.sdk;
        EXPECT_EQ(d.subtitle(), QString::fromUtf8(c.subtitle)) << c.platform << "/" << c.sdk;
    }

    // Known codes match in any case; others, such as Linux, keep the spelling they came with.
    const struct {
        const char* code;
        const char* name;
    } names[] = { { "IOS", "iOS" }, { "android", "Android" }, { "MacOS", "macOS" }, { "tvos", "tvOS" },
                  { "WEB", "Web" }, { "Linux", "Linux" }, { "", "" } };
    for (const auto& n : names)
        EXPECT_EQ(Device::platformName(n.code), QString::fromUtf8(n.name));
}

TEST(GraphQL, OperationName)
{
    // A non-empty operationName wins over the query, so the first case gives GetUser and not
    // Other. Otherwise the name is the word after a lower-case query, mutation or subscription.
    // The search goes by text, so even a comment counts, as Hidden shows. A batch is named by its
    // first operation, but one element that is not an object leaves the whole batch without a
    // name.
    const struct {
        const char* body;
        std::optional<QString> name;
    } cases[] = {
        { R"({"operationName":"GetUser","query":"query Other { a }"})", "GetUser" },
        { R"({"operationName":"","query":"mutation  Save($x: Int) { a }"})", "Save" },
        { R"([{"query":"subscription OnTick { t }"},{"query":"query B { b }"}])", "OnTick" },
        { R"({"query":"{ a }"})", std::nullopt },
        { "query=abc", std::nullopt },
        { R"({"query":"# query Hidden\n{ a }"})", "Hidden" },
        { R"({"query":"Query Upper { a }"})", std::nullopt },
        { R"({"query":"query\t\nTabs { a }"})", "Tabs" },
        { R"({"query":"query { a }"})", std::nullopt },
        { R"({"query":7,"operationName":5})", std::nullopt },
        { R"([])", std::nullopt },
        { R"([{"query":"query A { a }"}, 1])", std::nullopt },
        { R"({"operationName":"Only"})", "Only" },
        { R"({"name":"nothing to see"})", std::nullopt },
        { R"("query X")", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphQL::operation(QString::fromUtf8(c.body)), c.name) << c.body;
}
