/*
 * Exercises the utilities page and its tools as separate widgets: text goes in as if typed, and
 * results are read from output boxes, row models and the clipboard. Small inputs have to give
 * their result within the call, while large ones are finished by a worker and awaited with the
 * event loop running. The page takes its Defaults and Telemetry from outside, so each test creates
 * them first and they outlive it. Other tests search the profile's files for a typed token and
 * draw the tools in both palettes.
 */
#include "panels/views/SidebarRow.h"
#include "platform/Defaults.h"
#include "support/Screenshot.h"
#include "ui/AppearanceSettings.h"
#include "ui/LargeText.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CopyButton.h"
#include "ui/views/GlassField.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "updater/Telemetry.h"
#include "utilities/HashTool.h"
#include "utilities/views/Base64ToolView.h"
#include "utilities/views/CronToolView.h"
#include "utilities/views/JSONToolView.h"
#include "utilities/views/JWTTool.h"
#include "utilities/views/KeyValueRows.h"
#include "utilities/views/RegexToolView.h"
#include "utilities/views/TimestampToolView.h"
#include "utilities/views/UUIDToolView.h"
#include "utilities/views/UtilitiesView.h"
#include "utilities/views/UtilityOutput.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Stands for typing: the text is replaced, then the signal is emitted by hand. In this order a
// handler that reads the box finds the new text.
void type(CodeBox* box, const QString& text)
{
    box->setText(text);
    Q_EMIT box->textEdited(text);
}

} // namespace

TEST(UtilitiesView, RowsStoreTheToolAndQueueOneEventPerPress)
{
    Defaults defaults;
    Telemetry telemetry(defaults);
    // An unknown stored tool makes the page open on the JWT tool. The stored value is left as it
    // is until a row is pressed.
    defaults.setString(QStringLiteral("backend.utility"), QStringLiteral("bogus"));
    UtilitiesView page(defaults, telemetry);
    page.resize(900, 600);
    page.show();
    // Later counts are taken relative to this one, so events already in the queue do not matter.
    const size_t queued = telemetry.queue().size();
    EXPECT_EQ(page.current(), UtilityKind::jwt);
    EXPECT_TRUE(page.row(UtilityKind::jwt)->selected());
    EXPECT_EQ(telemetry.queue().size(), queued) << "opening queues nothing";
    EXPECT_EQ(defaults.string(QStringLiteral("backend.utility")), u"bogus");

    for (UtilityKind k : UtilityKinds::allCases) {
        page.row(k)->click();
        EXPECT_EQ(defaults.string(QStringLiteral("backend.utility")), UtilityKinds::rawValue(k));
        EXPECT_TRUE(page.row(k)->selected());
        EXPECT_EQ(telemetry.queue().back().props, JSONValue::object({{"tool", UtilityKinds::rawValue(k)}}));
    }
    EXPECT_EQ(telemetry.queue().size(), queued + 9);

    // The current row again: one more event, the tool keeps its input.
    page.row(UtilityKind::base64)->click();
    auto* base64 = qobject_cast<Base64ToolView*>(page.tool());
    ASSERT_TRUE(base64);
    type(base64->input(), QStringLiteral("hi"));
    page.row(UtilityKind::base64)->click();
    // The same pointer shows that pressing the current row does not build the tool anew, which
    // would lose the typed text.
    EXPECT_EQ(page.tool(), base64);
    EXPECT_EQ(base64->input()->text(), u"hi");
    // Nine presses in the loop and two on the Base64 row make eleven; typing adds no event.
    EXPECT_EQ(telemetry.queue().size(), queued + 11);
}

TEST(UtilitiesView, Base64AndURLFollowEveryEdit)
{
    Base64ToolView base64;
    // In UTF-8 é takes two bytes, which makes seven in all: two groups of three and one byte left
    // over, hence the two padding signs. The URL-safe form below drops them, and ticking its box
    // is enough to encode again without an edit.
    type(base64.input(), QStringLiteral("héllo?"));
    EXPECT_EQ(base64.output()->result(), (UtilityResult{"aMOpbGxvPw==", false}));
    EXPECT_TRUE(base64.output()->copyButton()->isVisibleTo(&base64));
    base64.urlSafeBox()->setChecked(true);
    EXPECT_EQ(base64.output()->result().text, u"aMOpbGxvPw");
    base64.modePicker()->setSelection(true);
    // One character carries six bits, too few for a byte, so decoding has to fail. The message
    // then takes the place of the result, in red and without a copy button.
    type(base64.input(), QStringLiteral("a"));
    EXPECT_EQ(base64.output()->result(), (UtilityResult{"Not valid Base64", true}));
    EXPECT_FALSE(base64.output()->copyButton()->isVisibleTo(&base64));
    EXPECT_EQ(base64.output()->textView()->palette().color(QPalette::Text), Theme::red());

    URLToolView url;
    type(url.input(), QStringLiteral("a b/ü"));
    // Text is encoded as a single component, so the slash is escaped as well, and ü gives its two
    // UTF-8 bytes C3 BC.
    EXPECT_EQ(url.output()->result().text, u"a%20b%2F%C3%BC");
    EXPECT_FALSE(url.parameters()->isVisibleTo(&url));
    url.modePicker()->setSelection(true);
    type(url.input(), QStringLiteral(" https://x.dev/p?a=1&b=x%20y&a&c=1+1 "));
    // Parameters keep their order and their repeats. The second a has no value and is listed as
    // empty, %20 is decoded, and the plus in 1+1 stays a plus instead of becoming a space.
    const KeyValueList expected{{"a", "1"}, {"b", "x y"}, {"a", ""}, {"c", "1+1"}};
    EXPECT_EQ(url.parameters()->rowsModel()->rows(), expected);
    EXPECT_TRUE(url.parameters()->isVisibleTo(&url));
    url.parameters()->copyValue(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"x y");
    type(url.input(), QStringLiteral("%zz"));
    EXPECT_EQ(url.output()->result(), (UtilityResult{"Not valid percent-encoding", true}));

    // Even rows are clear and odd ones lightly tinted, with a strength that depends on the second
    // argument. The tolerance leaves room for an alpha rounded to steps of 1/255.
    EXPECT_EQ(KeyValueRows::tint(0, true).alpha(), 0);
    EXPECT_NEAR(KeyValueRows::tint(1, true).alphaF(), 0.022, 0.002);
    EXPECT_NEAR(KeyValueRows::tint(3, false).alphaF(), 0.03, 0.002);
    EXPECT_EQ(KeyValueRows::tint(4, false).alpha(), 0);
}

TEST(UtilitiesView, UUIDBatchesAndDigests)
{
    UUIDToolView uuid;
    // The tool makes its first batch when it is built, so five lines are there before any control
    // is touched.
    const QString first = uuid.output()->result().text;
    const QStringList ids = first.split(u'\n');
    ASSERT_EQ(ids.size(), 5);
    // The third group has to start with the version digit 4, and the fourth with 8, 9, a or b,
    // which mark the variant.
    const QRegularExpression lower(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const QString& id : ids)
        EXPECT_TRUE(lower.match(id).hasMatch()) << id.toStdString();
    uuid.countBox()->setValue(3);
    EXPECT_EQ(uuid.output()->result().text, first) << "the count alone makes no batch";
    EXPECT_EQ(uuid.countBox()->text(), u"Count: 3");
    // Unlike the count, a change of format renews the output, and the count of 3 set before takes
    // effect with it. Without its four dashes an identifier has 32 digits.
    uuid.uppercaseBox()->setChecked(true);
    uuid.dashesBox()->setChecked(false);
    const QStringList upper = uuid.output()->result().text.split(u'\n');
    ASSERT_EQ(upper.size(), 3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(upper[0]).hasMatch());

    HashToolView hash;
    type(hash.input(), QStringLiteral("abc"));
    const KeyValueList& rows = hash.digests()->rowsModel()->rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (std::pair<QString, QString>{"MD5", "900150983cd24fb0d6963f7d28e17f72"}));
    EXPECT_EQ(rows[2].second, u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 64 hexadecimal digits are the 32 bytes of an HMAC-SHA256, listed here before the test has
    // entered a key.
    EXPECT_EQ(hash.hmac()->rowsModel()->rows()[0].second.size(), 64);
    // The key is set before the text, so the edit that follows computes with both. The expected
    // value is the widely used example for this key and sentence.
    hash.keyField()->setText(QStringLiteral("key"));
    type(hash.input(), QStringLiteral("The quick brown fox jumps over the lazy dog"));
    EXPECT_EQ(hash.hmac()->rowsModel()->rows()[0].second,
              u"f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
}

namespace {

// The parts of a JWT are Base64 in the URL alphabet without padding, so ordinary toBase64() output
// would not do.
QString base64url(const QByteArray& json)
{
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

TEST(UtilitiesView, TheJWTDecoderShowsClaimsAndNeverKeepsTheToken)
{
    const QString header = base64url(R"({"alg":"HS256","typ":"JWT"})");
    // Times are in seconds since 1970: 1 is long past and 4102444800 is the start of 2100. In the
    // last row exp is a string, and only a number counts, so the state is "no exp" although the
    // digits are the same.
    const struct {
        QByteArray payload;
        const char* state;
    } rows[] = {{R"({"exp": 1, "url": "https://x.dev/a"})", "expired"},
                {R"({"exp": 4102444800})", "valid"},
                {R"({"exp": "4102444800", "iat": 1700000000, "nbf": 1700000000})", "no exp"}};
    JWTTool tool;
    EXPECT_TRUE(tool.hint()->isVisibleTo(&tool));
    for (const auto& r : rows) {
        // Blanks around the token and a "Bearer" prefix, as copied from a header, must not disturb
        // the decoding.
        type(tool.token(), QStringLiteral("  Bearer ") + header + u'.' + base64url(r.payload) + QStringLiteral(".sig\n"));
        EXPECT_EQ(tool.stateTag()->text(), QString::fromLatin1(r.state)) << r.payload.constData();
    }
    // These claims belong to the last row, the only one with iat and nbf.
    EXPECT_TRUE(tool.claims()->text().contains(QStringLiteral("issued ")));
    EXPECT_TRUE(tool.claims()->text().contains(QStringLiteral("nbf ")));
    // Header and payload are enough to show the payload, even without a third part. The formatted
    // text writes each slash as \/.
    type(tool.token(), header + u'.' + base64url(rows[0].payload));
    EXPECT_TRUE(tool.payload()->result().text.contains(QStringLiteral("https:\\/\\/x.dev\\/a")));
    type(tool.token(), QStringLiteral("a.b.c.d"));
    EXPECT_EQ(tool.error()->text(), u"A JWT has three parts separated by dots.");

    // Typed, the tool switched, the page closed and the queue written: no
    // file of the profile holds the token.
    const QString secret = QStringLiteral("s3cr3t-token-marker");
    const QString token = header + u'.' + base64url(QByteArray("{\"sub\":\"") + secret.toUtf8() + "\"}");
    {
        // This Defaults is given the standard path, so what the page stores can reach the profile
        // searched below. The inner scope destroys the page before the queue is saved, which lets
        // anything written on closing count too.
        Defaults defaults(Defaults::standardPath());
        Telemetry telemetry(defaults);
        {
            UtilitiesView page(defaults, telemetry);
            page.row(UtilityKind::jwt)->click();
            auto* jwt = qobject_cast<JWTTool*>(page.tool());
            ASSERT_TRUE(jwt);
            type(jwt->token(), token);
            page.row(UtilityKind::hash)->click();
        }
        telemetry.saveNow();
    }
    for (auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                          QStandardPaths::GenericCacheLocation}) {
        // Hidden files and all levels below are included, so a file of the application is found
        // wherever it lies under these three locations.
        QDirIterator files(QStandardPaths::writableLocation(location), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            // Files of 50,000,000 bytes or more are passed over, which bounds what a single
            // readAll() takes into memory.
            if (f.size() < 50'000'000 && f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                // Both forms are searched for, because the payload is encoded within the token and
                // the marker cannot be read there as plain text.
                EXPECT_FALSE(bytes.contains(secret.toUtf8()) || bytes.contains(token.toUtf8())) << f.fileName().toStdString();
            }
        }
    }
}

TEST(UtilitiesView, TheTimestampToolOpensAtNowAndReadsEveryUnit)
{
    TimestampToolView tool;
    EXPECT_FALSE(tool.input()->text().isEmpty());
    EXPECT_TRUE(tool.rows()->isVisibleTo(&tool));
    // A date and time without a zone names no fixed instant and is an error. Blanks are an error
    // too, while an empty field shows neither rows nor a message.
    const struct {
        const char* input;
        bool rows;
        bool error;
    } cases[] = {{"1700000000000", true, false}, {"2025-01-31T10:00:00Z", true, false},
                 {"2025-01-31T10:00:00", false, true}, {"   ", false, true}, {"", false, false}};
    for (const auto& c : cases) {
        tool.input()->setText(QString::fromLatin1(c.input));
        EXPECT_EQ(tool.rows()->isVisibleTo(&tool), c.rows) << c.input;
        EXPECT_EQ(tool.error()->isVisibleTo(&tool), c.error) << c.input;
    }
    tool.input()->setText(QStringLiteral("1700000000000"));
    // Thirteen digits are read as milliseconds, so 1700000000000 gives 1700000000 seconds.
    EXPECT_EQ(tool.rows()->rowsModel()->rows().at(0).second, u"1700000000");
    tool.nowButton()->click();
    EXPECT_TRUE(tool.rows()->isVisibleTo(&tool));
}

TEST(UtilitiesView, TheRegexTesterListsAndHighlightsMatches)
{
    RegexToolView tool;
    // The runs' time budget is not what this checks, and a loaded machine
    // may spend half a second before a thousand matches.
    tool.setBudgetMs(600'000);
    // The tool opens with a sample pattern and text that match twice, so there is a list before
    // anything is typed.
    ASSERT_EQ(tool.matchModel()->rowCount(), 2);
    EXPECT_EQ(RegexMatchModel::groupsText(tool.matchModel()->matches()[0]), u"$1=anna  $2=example");
    EXPECT_TRUE(tool.matchModel()->index(1).data().toString().startsWith(QStringLiteral("#2   bob@mail.com")));
    EXPECT_EQ(tool.highlightedLabel()->text(), u"HIGHLIGHTED · 2 MATCHES");
    // An unclosed parenthesis does not compile as a pattern, and the message has to say something.
    tool.pattern()->setText(QStringLiteral("("));
    EXPECT_TRUE(tool.error()->isVisibleTo(&tool));
    EXPECT_FALSE(tool.error()->text().isEmpty());
    tool.pattern()->setText(QStringLiteral("(a)|(b)"));
    type(tool.text(), QStringLiteral("b"));
    ASSERT_EQ(tool.matchModel()->rowCount(), 1);
    // In "b" only the second alternative matches, so group 1 took no part and is shown as ∅.
    EXPECT_EQ(RegexMatchModel::groupsText(tool.matchModel()->matches()[0]), u"$1=∅  $2=b");
    tool.pattern()->setText(QStringLiteral("."));
    // The dot could match more than 1,500 times here; the list stops at 1,000.
    type(tool.text(), QString(1500, u'x') + QStringLiteral("😀"));
    EXPECT_EQ(tool.matchModel()->rowCount(), 1000);

    // Megabytes to test: matched on a worker, the highlighted copy bounded.
    tool.pattern()->setText(QStringLiteral("b+"));
    type(tool.text(), QStringLiteral("abba ").repeated(600'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.matchModel()->rowCount() == 1000; }, 60000));
    EXPECT_EQ(tool.highlighted()->toPlainText().size(), RegexToolView::highlightLimit + 1);
}

TEST(UtilitiesView, TheJSONToolFormatsOnPressAndComparesLive)
{
    JSONToolView tool;
    type(tool.left(), QStringLiteral("{\"b\": \"x/y\", \"a\": [1]}"));
    EXPECT_TRUE(tool.output()->result().text.isEmpty()) << "only the buttons format";
    tool.format();
    // format() escapes the slash while minify() leaves it plain. The minified text also has its
    // keys sorted: a comes first although it was typed second.
    EXPECT_TRUE(tool.output()->result().text.contains(QStringLiteral("x\\/y")));
    tool.minify();
    EXPECT_EQ(tool.output()->result().text, u"{\"a\":[1],\"b\":\"x/y\"}");
    type(tool.left(), QStringLiteral("42"));
    // A bare number is refused by this mode. The earlier output is cleared with it, so an old
    // result does not stand beside the error.
    tool.format();
    EXPECT_EQ(tool.formatError()->text(), u"Not valid JSON");
    EXPECT_TRUE(tool.output()->result().text.isEmpty());

    tool.modePicker()->setSelection(1);
    EXPECT_EQ(tool.before()->text(), u"42") << "one text serves both modes";
    type(tool.before(), QStringLiteral("{\"a\": 1, \"gone\": true}"));
    type(tool.after(), QStringLiteral("{\"a\": 2, \"new\": null}"));
    // One member changed, one went and one came. The new one counts as added although its value is
    // null.
    ASSERT_EQ(tool.diffModel()->rowCount(), 3);
    EXPECT_TRUE(tool.diffModel()->index(0).data().toString().startsWith(QStringLiteral("~  $.a   1  →  2")));
    EXPECT_TRUE(tool.counts()->text().contains(QStringLiteral("+1")));
}

TEST(UtilitiesView, TheCronToolStoresItsExpressionAndListsRuns)
{
    Defaults defaults;
    CronToolView tool(defaults);
    // Nothing has been stored in these defaults yet, so the tool starts with its own expression.
    EXPECT_EQ(tool.expression()->text(), u"*/15 9-18 * * 1-5");
    EXPECT_EQ(tool.runs()->rowsModel()->rowCount(), 5);
    EXPECT_EQ(tool.runs()->rowsModel()->rows().at(0).first, u"#1");
    // The last example is @daily, and pressing it has to store the expression without a further
    // step.
    static_cast<QAbstractButton*>(tool.examples().last())->click();
    EXPECT_EQ(defaults.string(CronToolView::storedKey), u"@daily");
    // 30 February is valid field by field but never comes, so the tool shows its note about that.
    tool.expression()->setText(QStringLiteral("0 0 30 2 *"));
    EXPECT_TRUE(tool.never()->isVisibleTo(&tool));
    tool.expression()->setText(QStringLiteral("* * * * * *"));
    EXPECT_EQ(tool.error()->text(), u"Expected 5 fields, got 6");
    // An expression is stored even when it is faulty, so a new tool opens with the same six
    // fields.
    CronToolView again(defaults);
    EXPECT_EQ(again.expression()->text(), u"* * * * * *");
}

// Large pastes are worked off the UI thread; the latest input is shown.
TEST(UtilitiesView, LargeInputsAreWorkedOnAWorker)
{
    HashToolView hash;
    const QString big(HashToolView::workerLimit + 1, u'a');
    type(hash.input(), QStringLiteral("abc"));
    // Two inputs past the limit follow each other at once, so the first may still be in work when
    // the second arrives.
    type(hash.input(), big);
    type(hash.input(), big + u'b');
    const QString abc = hash.digests()->rowsModel()->rows()[0].second;
    // The rows keep the digests of "abc" until a worker delivers, so a changed first row marks the
    // arrival of a result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hash.digests()->rowsModel()->rows()[0].second != abc; }, 60000));
    // Leaves time for a late result of the earlier large input, which must not replace that of the
    // latest one.
    QTest::qWait(50);
    EXPECT_EQ(hash.digests()->rowsModel()->rows()[2].second, HashTool::all(big + u'b')[2].second);

    JSONToolView json;
    json.modePicker()->setSelection(1);
    QString doc = QStringLiteral("[");
    // Grows to at least the limit, and the two endings then push both texts past it. They differ
    // in the last element alone, so exactly one row is expected.
    while (doc.size() < JSONToolView::workerLimit)
        doc += QStringLiteral("{\"k\": 1},");
    type(json.before(), doc + QStringLiteral("1]"));
    type(json.after(), doc + QStringLiteral("2]"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return json.diffModel()->rowCount() == 1; }, 60000));

    // Megabytes of output on one line: the box lays out its beginning, the
    // copy is whole.
    Base64ToolView base64;
    // 3 << 20 is 3,145,728 characters, a multiple of three, so the Base64 text has 4,194,304 and
    // no padding.
    const QString huge(3 << 20, u'x');
    type(base64.input(), huge);
    // Still empty right after the edit, which shows that the encoding did not run within the call.
    EXPECT_TRUE(base64.output()->result().text.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !base64.output()->result().text.isEmpty(); }, 60000));
    const QString encoded = QString::fromLatin1(huge.toLatin1().toBase64());
    EXPECT_EQ(base64.output()->result().text, encoded);
    EXPECT_LE(base64.output()->textView()->toPlainText().size(), LargeText::maxEditableLine + 1);
    base64.output()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), encoded);
}

TEST(UtilitiesView, RendersInBothPalettes)
{
    // Standard controls take the theme's colours as in the application.
    if (!ApplicationTheme::installed())
        ApplicationTheme::install();
    AppearanceSettings& settings = Theme::settings();
    const QString theme = settings.theme();
    for (const char* palette : {"midnight", "paper"}) {
        settings.setTheme(QString::fromLatin1(palette));
        Defaults defaults;
        Telemetry telemetry(defaults);
        // Stored before the page is built, because the page picks its first tool from this value.
        defaults.setString(QStringLiteral("backend.utility"), QStringLiteral("url"));
        UtilitiesView page(defaults, telemetry);
        page.resize(900, 620);
        page.show();
        auto* url = qobject_cast<URLToolView*>(page.tool());
        ASSERT_TRUE(url);
        url->modePicker()->setSelection(true);
        type(url->input(), QStringLiteral("https://x.dev/search?q=caf%C3%A9&page=2&sort=new&tag=a+b"));
        // Taken before the loop below, whose presses put other tools in this one's place.
        screenshot(page, QStringLiteral("utilities-url-decoded-") + palette);
        for (UtilityKind k : UtilityKinds::allCases) {
            page.row(k)->click();
            screenshot(page, QStringLiteral("utilities-") + UtilityKinds::rawValue(k) + u'-' + palette);
        }
        page.row(UtilityKind::jwt)->click();
        // The tool is fetched again after the press, since the loop has changed tools in the
        // meantime.
        auto* jwt = qobject_cast<JWTTool*>(page.tool());
        ASSERT_TRUE(jwt);
        type(jwt->token(), base64url(R"({"alg":"HS256","typ":"JWT"})") + u'.'
                               + base64url(R"({"sub":"42","exp":4102444800,"iat":1700000000,"nbf":1700000000})"));
        screenshot(page, QStringLiteral("utilities-jwt-decoded-") + palette);
    }
    settings.setTheme(theme);
}
