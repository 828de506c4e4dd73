/*
 * Follows the chosen tool through its raw text, the stored setting and the telemetry event. The
 * raw values must turn back into their kinds, because the stored choice is read through them.
 */
#include "utilities/UtilityKind.h"

#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "service/Telemetry.h"

#include <gtest/gtest.h>

using namespace mirelto;

TEST(UtilityKind, TheStoredToolAndOneEventPerPress)
{
    // The title checked below is English, so the language is fixed first.
    L10n::setLanguageForTesting(QStringLiteral("en"));
    QStringList raws;
    for (UtilityKind k : UtilityKinds::allCases) {
        raws << UtilityKinds::rawValue(k);
        EXPECT_EQ(UtilityKinds::fromRawValue(UtilityKinds::rawValue(k)), k);
    }
    EXPECT_EQ(raws, (QStringList{"jwt", "base64", "url", "json", "timestamp", "uuid", "hash", "regex", "cron"}));
    EXPECT_FALSE(UtilityKinds::fromRawValue(QStringLiteral("JWT")));
    EXPECT_EQ(UtilityKinds::title(UtilityKind::json), u"JSON format and diff");

    Defaults defaults;
    Telemetry telemetry(defaults);
    EXPECT_EQ(UtilityKinds::current(defaults), UtilityKind::jwt);
    // An unknown stored value reads as jwt, the same as no value at all, and is left in place.
    defaults.setString(UtilityKinds::storedKey, QStringLiteral("bogus"));
    EXPECT_EQ(UtilityKinds::current(defaults), UtilityKind::jwt);
    EXPECT_EQ(defaults.string(UtilityKinds::storedKey), u"bogus") << "showing the fallback writes nothing";
    const size_t before = telemetry.queue().size();
    UtilityKinds::choose(UtilityKind::cron, defaults, telemetry);
    // The same tool is chosen twice on purpose: a repeated press still queues its own event, hence
    // two more than before.
    UtilityKinds::choose(UtilityKind::cron, defaults, telemetry);
    EXPECT_EQ(UtilityKinds::current(defaults), UtilityKind::cron);
    ASSERT_EQ(telemetry.queue().size(), before + 2);
    EXPECT_EQ(telemetry.queue().back().name, u"backend.utility");
    EXPECT_EQ(telemetry.queue().back().props, JSONValue::object({{"tool", "cron"}}));
}
