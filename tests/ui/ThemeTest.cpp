/*
 * Pins the palettes, colour roles and fonts that Theme hands out. Most tests change the fixture's
 * settings and then call Theme's static functions, which must reflect the change at the next read
 * without a reload. The palette test needs no settings and stands apart from the fixture. The last
 * test starts this same program again as a child process, because it needs another font
 * configuration from the start.
 */
#include "UiTestSupport.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include <limits>

using namespace mirelto;
using mirelto::test::hex;
using mirelto::test::UiFixture;

TEST(ThemePalette, FindIsExactAndFallsBackToMidnight)
{
    EXPECT_EQ(ThemePalette::all().size(), 8u);
    EXPECT_EQ(ThemePalette::find("paper").name, "Paper");
    EXPECT_EQ(ThemePalette::find("daylight").name, "Daylight");
    // Lookup goes by id and minds case: "Paper" is a display name, not an id. Unknown ids, the
    // empty one and "system" all get midnight, so callers have a palette in every one of these
    // cases.
    for (const char* id : {"Paper", "ocean", "", "system"})
        EXPECT_EQ(ThemePalette::find(id).id, "midnight") << id;
    QStringList order;
    for (const auto& p : ThemePalette::all())
        order << p.id;
    // The order is fixed as well as the set, so a palette added or moved has to be changed here
    // too.
    EXPECT_EQ(order.join(','), "midnight,abyss,graphite,fjord,dune,nebula,daylight,paper");
    for (const auto& p : ThemePalette::all())
        EXPECT_EQ(p.dark, p.id != "daylight" && p.id != "paper") << p.id.toStdString();
}

TEST_F(UiFixture, RolesFollowTheActivePaletteAtEveryRead)
{
    // Holds the function and not a colour, so one row can be read again after the theme changes. A
    // stored QColor would keep the value of the first palette.
    struct Role {
        const char* name;
        QColor (*read)();
        std::uint32_t graphite;
        std::uint32_t paper;
    };
    // The rows from blue to purple expect the same value twice: these colours do not follow the
    // palette, while the ones above them do.
    const std::vector<Role> roles = {
        {"text", Theme::text, 0xECECEC, 0x2B2620},
        {"secondaryText", Theme::secondaryText, 0x9A9A9A, 0x73695C},
        {"fg", Theme::fg, 0xFFFFFF, 0x3C2D14},
        {"accent", Theme::accent, 0xF59E0B, 0xC2562A},
        {"solidWell", Theme::solidWell, 0x1A1A1A, 0xEFE9DD},
        {"solidSurface", Theme::solidSurface, 0x222222, 0xF8F4EA},
        {"solidElevated", Theme::solidElevated, 0x2C2C2C, 0xFFFDF7},
        {"jsonKey", Theme::jsonKey, 0xA3A3A3, 0x7C6F5E},
        {"jsonString", Theme::jsonString, 0xA3E635, 0x4D7C0F},
        {"jsonNumber", Theme::jsonNumber, 0xFBBF24, 0x9A3412},
        {"jsonBool", Theme::jsonBool, 0xF472B6, 0x86198F},
        {"blue", Theme::blue, 0x3B82F6, 0x3B82F6},
        {"green", Theme::green, 0x22C55E, 0x22C55E},
        {"teal", Theme::teal, 0x14B8A6, 0x14B8A6},
        {"orange", Theme::orange, 0xF59E0B, 0xF59E0B},
        {"red", Theme::red, 0xEF4444, 0xEF4444},
        {"purple", Theme::purple, 0xA855F7, 0xA855F7},
    };
    settings->setTheme("graphite");
    for (const auto& r : roles) {
        EXPECT_EQ(hex(r.read()), r.graphite) << r.name;
        // hex() leaves out alpha, so opacity needs its own check.
        EXPECT_EQ(r.read().alpha(), 255) << r.name;
    }
    settings->setTheme("paper");
    for (const auto& r : roles)
        EXPECT_EQ(hex(r.read()), r.paper) << r.name;
    // A chosen accent wins over the palette's own, here over paper's 0xC2562A.
    settings->setAccent("#22C55E");
    EXPECT_EQ(hex(Theme::accent()), 0x22C55Eu);
}

TEST_F(UiFixture, OnAccentIsDarkOnlyAboveLuminance036)
{
    struct Case {
        const char* accent;
        std::uint32_t expected;
    };
    // The nearest cases on either side of the limit are #C084FC, with an sRGB relative luminance
    // of about 0.35 and white text, and #14B8A6, with about 0.37 and dark text. A change to the
    // limit or the formula shows up in these two first. The empty accent stands for the palette's
    // own.
    for (const Case& c : std::vector<Case>{{"", 0x0D0F12},
                                           {"#3B82F6", 0xFFFFFF},
                                           {"#F97316", 0xFFFFFF},
                                           {"#14B8A6", 0x0D0F12},
                                           {"#F59E0B", 0x0D0F12},
                                           {"#C084FC", 0xFFFFFF},
                                           {"#000000", 0xFFFFFF},
                                           {"#FFFFFF", 0x0D0F12}}) {
        settings->setAccent(c.accent);
        EXPECT_EQ(hex(Theme::onAccent()), c.expected) << c.accent;
    }
    // Cleared first, because the #FFFFFF left by the last case would otherwise still decide
    // instead of the nebula accent.
    settings->setAccent("");
    settings->setTheme("nebula");
    EXPECT_EQ(hex(Theme::onAccent()), 0xFFFFFFu) << "the nebula accent is #C084FC";
}

TEST_F(UiFixture, MethodStatusAndRuleColours)
{
    struct Method {
        const char* method;
        QColor (*expected)();
    };
    // Methods match in whatever case they are written. Those without a colour of their own, the
    // empty one included, are gray.
    for (const Method& m : std::vector<Method>{{"GET", Theme::blue},
                                               {"get", Theme::blue},
                                               {"POST", Theme::green},
                                               {"PUT", Theme::orange},
                                               {"Patch", Theme::orange},
                                               {"delete", Theme::red},
                                               {"OPTIONS", Theme::gray},
                                               {"HEAD", Theme::gray},
                                               {"", Theme::gray}})
        EXPECT_EQ(Theme::method(m.method), m.expected()) << m.method;

    struct Status {
        std::optional<int> code;
        bool error;
        QColor (*expected)();
    };
    // A positive code decides alone, so 204 stays green even with the error flag set. With no
    // code, or with one of zero or below, the flag decides: red if set, else the secondary text
    // colour. Among positive codes the 200s are green, the 300s teal and the 400s orange; the
    // rest, such as 1, 101 and 500, are red.
    for (const Status& s : std::vector<Status>{{std::nullopt, false, Theme::secondaryText},
                                               {std::nullopt, true, Theme::red},
                                               {0, true, Theme::red},
                                               {-3, false, Theme::secondaryText},
                                               {204, true, Theme::green},
                                               {200, false, Theme::green},
                                               {101, false, Theme::red},
                                               {304, false, Theme::teal},
                                               {404, false, Theme::orange},
                                               {500, false, Theme::red},
                                               {1, false, Theme::red}})
        EXPECT_EQ(Theme::status(s.code, s.error), s.expected()) << s.code.value_or(-1) << " " << s.error;

    EXPECT_EQ(Theme::rule("mock"), Theme::purple());
    EXPECT_EQ(Theme::rule("breakpoint"), Theme::orange());
    EXPECT_EQ(Theme::rule("fail"), Theme::red());
    EXPECT_EQ(Theme::rule("delay"), Theme::blue());
    // Rule kinds do mind case, unlike methods. "Mock" is therefore unknown and gets the fallback,
    // which is the same blue as "delay".
    EXPECT_EQ(Theme::rule("Mock"), Theme::blue());
}

TEST_F(UiFixture, FontNameTakesOnlyInstalledFamilies)
{
    EXPECT_EQ(Theme::fontName("SF Mono"), "");
    // fontconfig would substitute some font for any name; that is no match.
    EXPECT_EQ(Theme::fontName("Definitely Not Installed Mono"), "");
    // Asked a second time on purpose: the first lookup must not change the answer to the next.
    EXPECT_EQ(Theme::fontName("Definitely Not Installed Mono"), "");
    ASSERT_TRUE(QFontDatabase::families().contains("JetBrains Mono"))
        << "fonts-jetbrains-mono is missing; run scripts/bootstrap.sh";
    EXPECT_EQ(Theme::fontName("JetBrains Mono"), "JetBrains Mono");

    settings->setMonoFont("JetBrains Mono");
    // QFontInfo tells which font was really matched; QFont::family() would only repeat the name
    // that was asked for.
    EXPECT_EQ(QFontInfo(Theme::monoFont(12)).family(), "JetBrains Mono");
}

TEST_F(UiFixture, MonoFontScalesWithTextScale)
{
    settings->setTextScale(1.15);
    // 12 points at a scale of 1.15 are 13.8, and the fallback family below is scaled the same way,
    // from 10 to 11.5.
    EXPECT_DOUBLE_EQ(Theme::monoFont(12).pointSizeF(), 13.8);
    EXPECT_EQ(Theme::monoFont(12, QFont::DemiBold).weight(), QFont::DemiBold);
    settings->setMonoFont("Definitely Not Installed Mono");
    const QFont fallback = Theme::monoFont(10);
    EXPECT_DOUBLE_EQ(fallback.pointSizeF(), 11.5);
    EXPECT_TRUE(QFontInfo(fallback).fixedPitch()) << "a missing family gives the system monospaced font";
    EXPECT_DOUBLE_EQ(Theme::systemFont(13).pointSizeF(), 13.0) << "the interface font is not scaled here";

    // A damaged stored scale gives a usable font, not one of absurd size.
    for (double scale : {1e300, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        settings->setTextScale(scale);
        const QFont f = Theme::monoFont(12);
        // Comparisons with NaN are false, so a size that came out as NaN fails here as well.
        EXPECT_GT(f.pointSizeF(), 0) << scale;
        EXPECT_LE(f.pointSizeF(), 400) << scale;
    }
}

// A machine whose fontconfig maps "monospace" to a proportional face still
// gets a fixed-pitch code font. The fonts of a process are fixed when it
// starts, so the check runs in a child process of this test program with a
// configuration where the alias leads to Noto Sans.
TEST_F(UiFixture, CodeFontIsFixedPitchWhereTheMonospaceAliasIsNot)
{
    // Set only for the child process. The child does its checks here and returns; without the
    // return it would go on to start a child of its own, and so on without end.
    if (qEnvironmentVariableIsSet("MIRELTO_PROPORTIONAL_MONOSPACE")) {
        // Proves that the configuration took effect. If monospace were still a fixed-pitch face,
        // the checks below would pass without testing the fallback.
        ASSERT_FALSE(QFontInfo(QFont(QStringLiteral("monospace"))).fixedPitch())
            << "the configuration maps monospace to a proportional face";
        EXPECT_TRUE(QFontDatabase::isFixedPitch(Theme::systemMonoFamily())) << Theme::systemMonoFamily().toStdString();
        EXPECT_TRUE(QFontInfo(Theme::monoFont(11)).fixedPitch());
        // A missing family takes the same fallback, so it must not end at the proportional alias
        // either.
        settings->setMonoFont(QStringLiteral("Definitely Not Installed Mono"));
        EXPECT_TRUE(QFontInfo(Theme::monoFont(11)).fixedPitch());
        return;
    }
    // The directory is deleted when this object goes out of scope, so it has to outlive the child
    // that reads the file in it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The strong binding puts Noto Sans ahead for monospace. The DejaVu directory is listed too,
    // so that fixed-pitch faces can still be found there.
    file.write(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/noto</dir>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <alias binding="strong"><family>monospace</family><prefer><family>Noto Sans</family></prefer></alias>
</fontconfig>
)");
    // Closing writes out what QFile still buffers, so the child finds the whole file.
    file.close();
    // The filter repeats this test's full name and has to be changed along with it.
    const test::ProcessResult child = test::run(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=UiFixture.CodeFontIsFixedPitchWhereTheMonospaceAliasIsNot")}, 60000, {},
        {QStringLiteral("MIRELTO_TEST_FONTCONFIG=") + config, QStringLiteral("MIRELTO_PROPORTIONAL_MONOSPACE=1")});
    // The exit code says something only about a child that ran to its end.
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exitCode, 0) << child.out.toStdString() << child.err.toStdString();
    // A filter that matches no test can also end with exit code 0. The summary line shows that one
    // test really ran and passed.
    EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << child.out.toStdString();
}
