/*
 * Checks what the request views show for a captured entry and what they hand on for editing or
 * copying. The status pill, the tiles and the measurement line are derived from the entry's
 * fields, with placeholders while values are unknown. Drafts and response texts are laid out as
 * JSON where possible and otherwise passed through unchanged. Expected strings are English, so the
 * tests that compare them set the language first.
 */
#include "network/RequestActions.h"

#include "localisation/L10n.h"
#include "network/NetFilter.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

struct Pending {
    std::optional<qint64> status;
    std::optional<QString> error;
    bool done = false;
};

NetEntry entry(const Pending& p)
{
    NetEntry e;
    e.id = QStringLiteral("d:1");
    e.status = p.status;
    e.error = p.error;
    e.done = p.done;
    return e;
}

TEST(RequestActions, StatusPillTextAndColourFollowStatusErrorAndCompletion)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    // A status takes precedence over an error: 304 with the error "stale" still shows 304 in teal.
    // Without a status, an error gives ERR, a finished entry 0 and an unfinished one an ellipsis.
    // A real status of 0 reads the same as a missing one but is red.
    const struct {
        Pending p;
        const char* text;
        QColor color;
    } cases[] = {
        {{std::nullopt, std::nullopt, false}, "\u2026", Theme::secondaryText()},
        {{std::nullopt, std::nullopt, true}, "0", Theme::secondaryText()},
        {{std::nullopt, QStringLiteral("offline"), true}, "ERR", Theme::red()},
        {{0, std::nullopt, true}, "0", Theme::red()},
        {{304, QStringLiteral("stale"), true}, "304", Theme::teal()},
        {{201, std::nullopt, true}, "201", Theme::green()},
        {{404, std::nullopt, true}, "404", Theme::orange()},
        {{503, std::nullopt, true}, "503", Theme::red()},
    };
    for (const auto& c : cases) {
        const NetEntry e = entry(c.p);
        EXPECT_EQ(NetStatus::text(e), QString::fromUtf8(c.text));
        EXPECT_EQ(RequestActions::statusColor(e), c.color) << c.text;
    }
}

TEST(RequestActions, TilesAndTheMeasurementShowWhatIsKnown)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    NetEntry open = entry({});
    RequestActions::Tiles t = RequestActions::tiles(open);
    EXPECT_EQ(QStringList({t.total, t.size, t.encoding, t.type}), QStringList(4, QStringLiteral("\u2014")));
    EXPECT_TRUE(RequestActions::measurement(open).isEmpty());

    NetEntry done = entry({200, std::nullopt, true});
    // Milliseconds are cut off, not rounded, so 999.6 shows as 999 ms; from 1000 on the display
    // changes to seconds. The size uses units of 1024, so 2048 gives 2.0 KB.
    done.durationMs = 999.6;
    done.size = 2048;
    done.responseHeaders = {{QStringLiteral("CONTENT-Encoding"), QStringLiteral("gzip")},
                            {QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8")}};
    t = RequestActions::tiles(done);
    EXPECT_EQ(QStringList({t.total, t.size, t.encoding, t.type}),
              (QStringList{"999 ms", "2.0 KB", "gzip", "JSON"}));
    EXPECT_EQ(RequestActions::measurement(done), u"999 ms · 2.0 KB");
    done.durationMs = 1000;
    // With a response present, a missing encoding header means "none"; the dash is kept for
    // entries without one.
    done.responseHeaders.clear();
    EXPECT_EQ(RequestActions::tiles(done).encoding, u"none");
    EXPECT_EQ(RequestActions::tiles(done).total, u"1.00 s");
}

TEST(RequestActions, DraftsAndCopiesKeepTheDigitsAndTextAsCaptured)
{
    NetEntry e = entry({200, std::nullopt, true});
    e.device = QUuid::createUuid();
    e.method = QStringLiteral("post");
    e.url = QStringLiteral("https://api.test/orders");
    e.requestHeaders = {{QStringLiteral("b-header"), QStringLiteral("2")}, {QStringLiteral("A-Header"), QStringLiteral("1")}};
    // The id is above the signed 64-bit limit and would lose digits as a double, so formatting has
    // to carry numbers over digit by digit. The expected draft also shows the keys sorted, with id
    // before z.
    e.requestBody = QStringLiteral(R"({"z":1,"id":12345678901234567890})");
    e.responseBody = QStringLiteral("plain  text\n");
    const ComposeDraft d = RequestActions::composeDraft(e);
    EXPECT_FALSE(d.id.isNull());
    EXPECT_NE(RequestActions::composeDraft(e).id, d.id) << "every draft is new";
    EXPECT_EQ(d.device, e.device);
    EXPECT_EQ(d.method, u"post");
    EXPECT_EQ(d.headers, u"A-Header: 1\nb-header: 2");
    EXPECT_EQ(d.body, u"{\n  \"id\" : 12345678901234567890,\n  \"z\" : 1\n}");
    EXPECT_EQ(RequestActions::responseText(e), e.responseBody) << "a text that is not JSON stays as captured";
    // Builds valid JSON of 6291459 characters: 3145728 repeats of two, plus three. It could be
    // laid out, so getting it back unchanged shows that the size limit applies.
    e.requestBody = QStringLiteral("[") + QStringLiteral("1,").repeated(3 << 20) + QStringLiteral("1]");
    EXPECT_EQ(RequestActions::composeDraft(e).body, e.requestBody) << "a body too large to edit goes back as captured";
    e.responseBody = QStringLiteral(R"([{"n":-98765432109876543210}])");
    EXPECT_EQ(RequestActions::responseText(e), u"[\n  {\n    \"n\" : -98765432109876543210\n  }\n]");
}

} // namespace
