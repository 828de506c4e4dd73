// The response pane's rules: durations, tab titles, the checks and captured
// texts, the timing bars, and what a body is taken for.

#include "api/ApiResponseLogic.h"
#include "localisation/L10n.h"
#include "support/QtPrinters.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <zlib.h>

using namespace mirelto;
using namespace mirelto::ApiResponseLogic;

namespace {

// A check's id is its position as text, because size() is read before the push: {true, false,
// true} gives ids "0", "1" and "2".
ApiResponse withChecks(std::vector<bool> outcomes)
{
    ApiResponse r;
    r.status = 200;
    for (bool ok : outcomes)
        r.checks.push_back(ApiCheckResult{QString::number(r.checks.size()), "check", ok, "7"});
    return r;
}

// A null type leaves the response without headers. A body passed as a plain literal ends at its
// first zero byte, so a body that begins with one has to come as a QByteArray with its length.
ApiResponse typed(const char* type, QByteArray body)
{
    ApiResponse r;
    r.status = 200;
    if (type)
        r.headers = {{"Content-Type", QString::fromLatin1(type)}};
    r.data = std::move(body);
    return r;
}

// The PNG is encoded in memory, so the test needs no image file. QImage leaves new pixels
// uninitialised, hence the fill before saving.
QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace

TEST(ApiResponseLogic, DurationsAndTexts)
{
    // The expected texts below are the English ones, so the language must be fixed first.
    L10n::setLanguageForTesting(QStringLiteral("en"));
    // Milliseconds are cut, not rounded: 999.9 stays "999 ms", where rounding would give "1000 ms"
    // just below the switch to seconds at 1000.
    for (auto [ms, text] : {std::pair{999.9, "999 ms"}, {1000.0, "1.00 s"}, {61234.0, "61.23 s"}, {1500.0, "1.50 s"},
                            {0.4, "0 ms"}, {245.0, "245 ms"}})
        EXPECT_EQ(duration(ms), text) << ms;

    EXPECT_EQ(tabTitles(ApiResponse{}), QStringList({"Body", "Headers 0", "Checks", "Timing"}));
    ApiResponse three = withChecks({true, false, true});
    three.headers = {{"A", "1"}, {"B", "2"}};
    // The count is passed over total: two of the three checks are true, so "2/3".
    EXPECT_EQ(tabTitles(three), QStringList({"Body", "Headers 2", "Checks 2/3", "Timing"}));
    EXPECT_EQ(checksLabel(three), "1 failed");
    EXPECT_EQ(checksLabel(withChecks({true})), "checks passed");
    // Having no checks gives no label at all, which is not the same as all of them passing.
    EXPECT_FALSE(checksLabel(ApiResponse{}));

    ApiResponse captured;
    EXPECT_FALSE(capturedText(captured));
    captured.captured = {"orderId", "userId"};
    EXPECT_EQ(capturedText(captured), "saved {{orderId}} {{userId}}");
    EXPECT_EQ(binaryText(""), "Binary response: unknown type");
    EXPECT_EQ(binaryText("application/zip"), "Binary response: application/zip");
}

TEST(ApiResponseLogic, TimingRowsAndBars)
{
    ApiResponse r;
    r.ms = 0.4;
    QStringList labels;
    for (const TimingRow& row : timingRows(r)) {
        labels << row.label;
        EXPECT_FALSE(row.value) << "no values without timing";
    }
    EXPECT_EQ(labels, QStringList({"DNS", "Connect", "TLS", "Request", "Waiting (TTFB)", "Download"}));
    // The third value, TLS, is missing and the fourth, Request, is a measured zero. Row 3 must
    // keep that 0.0 instead of turning it into an empty value.
    r.timing = ApiTiming{1.0, 2.0, std::nullopt, 0.0, 3.0, 4.0};
    const std::vector<TimingRow> rows = timingRows(r);
    EXPECT_EQ(rows[0].color, Theme::purple());
    EXPECT_EQ(rows[5].color, Theme::accent());
    EXPECT_EQ(rows[3].value, 0.0);

    EXPECT_EQ(scale(0.4), 1.0) << "a 0.4 ms request scales against 1 ms";
    EXPECT_EQ(scale(250), 250);
    EXPECT_EQ(barWidth(0.0, 100, 300), 2.0) << "a 0 ms phase still draws 2 points";
    EXPECT_EQ(barWidth(std::nullopt, 100, 300), 0.0) << "a missing phase draws nothing";
    EXPECT_EQ(barWidth(500.0, 100, 300), 300.0) << "longer than the total: the whole width";
    EXPECT_EQ(barWidth(25.0, 100, 300), 75.0);
    // scale(0.4) is 1, so the bar is 0.5 / 1 × 300 = 150. Against the raw 0.4 it would be longer
    // than the total and fill the whole width.
    EXPECT_EQ(barWidth(0.5, scale(0.4), 300), 150.0);
    EXPECT_EQ(timingValue(12.345), "12.3 ms");
    EXPECT_EQ(timingValue(std::nullopt), QString::fromUtf8("—"));
}

TEST(ApiResponseLogic, WhatABodyIsTakenFor)
{
    struct Case {
        const char* name;
        ApiResponse response;
        Body::Kind kind;
    };
    // A well-formed header (its CRC mended) that claims 100000 × 100000
    // pixels: 40 GB, past the reader's allocation limit.
    QByteArray huge = pngBytes(4, 4);
    // 0x000186A0 is 100000, most significant byte first as PNG stores it. The width sits at offset
    // 16 and the height at 20, after the 8-byte signature and the chunk's 4-byte length and 4-byte
    // type.
    const char side[4] = {0x00, 0x01, char(0x86), char(0xA0)};
    huge.replace(16, 4, side, 4);
    huge.replace(20, 4, side, 4);
    // The CRC covers the chunk's type and its 13 data bytes: 4 + 13 = 17 bytes from offset 12. It
    // is stored right behind them, at 12 + 17 = 29, and a stale one would make the reader reject
    // the header before it looks at the size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    // The declared type is not enough by itself: an image must also decode, and an octet-stream is
    // binary here with bytes but text when empty.
    const Case cases[] = {
        {"a PNG", typed("image/png", pngBytes(30, 10)), Body::Kind::image},
        {"an image type that does not decode", typed("image/png", "\x89PNG\r\n\x1a\nnot really"), Body::Kind::binary},
        {"an image claiming 100000 x 100000", typed("image/png", huge), Body::Kind::binary},
        {"an image type that is text", typed("image/svg+xml", "<svg/>"), Body::Kind::text},
        {"octet-stream with bytes", typed("application/octet-stream", QByteArray("\x00\x01", 2)), Body::Kind::binary},
        {"octet-stream, empty", typed("application/octet-stream", ""), Body::Kind::text},
        {"no type, text", typed(nullptr, "just words"), Body::Kind::text},
        {"no type, not UTF-8", typed(nullptr, "\xff\xfe\x00\x01"), Body::Kind::binary},
        {"JSON", typed("application/json; charset=utf-8", "{\"a\":1}"), Body::Kind::text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Body body = prepare(c.response);
        EXPECT_EQ(body.kind, c.kind);
        if (c.kind == Body::Kind::image)
            EXPECT_EQ(body.image.size(), QSize(30, 10));
    }
    // A declared text type stays text even when its bytes are not valid UTF-8.
    const Body invalid = prepare(typed("text/plain", "ok \xff ok"));
    EXPECT_EQ(invalid.text, QString::fromUtf8("ok \xEF\xBF\xBD ok")) << "invalid UTF-8 shows a replacement character";
}
