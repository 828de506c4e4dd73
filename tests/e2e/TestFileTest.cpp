// The test file: what is written for each kind, the defaults of reading,
// the four failures of a whole file, and a golden file byte for byte.

#include "e2e/TestFile.h"
#include "localisation/L10n.h"
#include "support/JSONText.h"
#include "support/QtPrinters.h"

#include "e2e/E2ESupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace mirelto;
using mirelto::test::json;
using Kind = TestStep::Kind;

namespace {

using File = mirelto::test::EnglishTexts;
using mirelto::test::step;


// Wraps the step in a small test and takes it out of "steps" again. The result is compared as a
// JSON value, so the line breaks and spaces in the expected texts do not matter.
JSONValue written(const TestStep& s)
{
    E2ETest t;
    t.id = "T";
    t.steps = {s};
    return TestFile::toJSON(t).value(u"steps").at(0);
}

// The opposite way to written(): puts one step's JSON into a minimal file and decodes that. A
// refused file is noted as a failure, and a default step is returned so that the caller can go on
// without reading an empty result.
TestStep readStep(const QByteArray& stepJSON)
{
    const auto test = TestFile::decode(R"({"steps":[)" + stepJSON + "]}");
    EXPECT_TRUE(test) << stepJSON.constData();
    return test && !test->steps.empty() ? test->steps[0] : TestStep();
}

// The path is built from a source directory fixed at compile time, so the working directory does
// not matter. The file is opened without the Text flag, which keeps its line ends as they are for
// the byte comparison. If it cannot be opened, the result is empty and the caller's comparison
// fails too.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(MIRELTO_SOURCE_DIR "/tests/e2e/fixtures/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// A step with every field away from its default, so that only the kind's
// own keys can reach the file.
TestStep full(Kind kind)
{
    // A field added to TestStep needs a value here as well, or a kind that wrongly writes it could
    // go unnoticed. The enabled flag keeps its default of true, which is why no object expected of
    // these steps has that key.
    return step(kind, [](TestStep& s) {
        s.method = "POST";
        s.url = "https://api.example.test/v1/cart?x=1";
        s.status = 201;
        s.body = "{\"ok\":true}";
        s.delayMs = 250;
        s.name = "Home";
        s.arg = "bob";
        s.testID = "email";
        s.text = "hi";
        s.submit = true;
        s.ms = 700;
        s.timeoutMs = 1500;
        s.expectStatus = 204;
        BodyCheck c = BodyCheck::make();
        c.path = "a.b";
        c.value = "1";
        s.checks = {c};
        s.path = "cart.count";
        s.op = CheckOp::contains;
        s.value = "3";
        s.level = "warn";
    });
}

} // namespace

TEST_F(File, EachKindWritesOnlyItsKeys)
{
    // Whole objects are compared, so an extra key fails as surely as a missing one. Some fields
    // serve several kinds: name is "Home" for both command and waitForScreen, and text is "hi" for
    // both type and expectLog. The loop goes over this table and not over allCases, so a new kind
    // is tested only once it has a row.
    const std::pair<Kind, const char*> cases[] = {
        {Kind::mock, R"({"body":"{\"ok\":true}","delayMs":250,"kind":"mock","method":"POST",
                         "status":201,"url":"https://api.example.test/v1/cart?x=1"})"},
        {Kind::clearMocks, R"({"kind":"clearMocks"})"},
        {Kind::deeplink, R"({"kind":"deeplink","url":"https://api.example.test/v1/cart?x=1"})"},
        {Kind::command, R"({"arg":"bob","kind":"command","name":"Home","timeoutMs":1500})"},
        {Kind::tap, R"({"kind":"tap","testID":"email"})"},
        {Kind::type, R"({"kind":"type","submit":true,"testID":"email","text":"hi"})"},
        {Kind::wait, R"({"kind":"wait","ms":700})"},
        {Kind::waitForRequest, R"({"checks":[{"op":"equals","path":"a.b","target":"response","value":"1"}],
                                   "expectStatus":204,"kind":"waitForRequest","method":"POST","timeoutMs":1500,
                                   "url":"https://api.example.test/v1/cart?x=1"})"},
        {Kind::waitForScreen, R"({"kind":"waitForScreen","name":"Home","timeoutMs":1500})"},
        {Kind::expectState, R"({"kind":"expectState","op":"contains","path":"cart.count","timeoutMs":1500,"value":"3"})"},
        {Kind::expectLog, R"({"kind":"expectLog","level":"warn","text":"hi","timeoutMs":1500})"},
        {Kind::expectNoErrors, R"({"kind":"expectNoErrors"})"},
    };
    for (const auto& [kind, expected] : cases)
        EXPECT_EQ(written(full(kind)), json(expected)) << rawValue(kind).toStdString();
}

TEST_F(File, OptionalKeysAreLeftOutAtTheirDefaults)
{
    // Left out at their defaults are delayMs, arg, submit, expectStatus, checks, level and
    // enabled. The keys method, status, body, url, text and timeoutMs are written even then. A
    // delay of -4 is dropped just like 0.
    const std::pair<TestStep, const char*> cases[] = {
        {step(Kind::mock, [](TestStep& s) { s.url = "/x"; }),
         R"({"body":"","kind":"mock","method":"*","status":200,"url":"/x"})"},
        {step(Kind::mock, [](TestStep& s) { s.delayMs = -4; }),
         R"({"body":"","kind":"mock","method":"*","status":200,"url":""})"},
        {step(Kind::command, [](TestStep& s) { s.name = "go"; }), R"({"kind":"command","name":"go","timeoutMs":5000})"},
        {step(Kind::type, [](TestStep& s) { s.testID = "f"; }), R"({"kind":"type","testID":"f","text":""})"},
        {step(Kind::waitForRequest), R"({"kind":"waitForRequest","method":"*","timeoutMs":10000,"url":""})"},
        {step(Kind::expectState,
              [](TestStep& s) {
                  // The exists operator compares with nothing, so the value "x" is not written
                  // although it is set.
                  s.op = CheckOp::exists;
                  s.value = "x";
              }),
         R"({"kind":"expectState","op":"exists","path":"","timeoutMs":3000})"},
        {step(Kind::expectLog), R"({"kind":"expectLog","text":"","timeoutMs":3000})"},
        {step(Kind::tap, [](TestStep& s) { s.enabled = false; }), R"({"enabled":false,"kind":"tap","testID":""})"},
        {step(Kind::waitForRequest,
              [](TestStep& s) {
                  // The same rule holds inside a check: with exists, "gone" stays out of the file,
                  // while path is written even when empty.
                  BodyCheck c = BodyCheck::make();
                  c.target = BodyCheck::Target::request;
                  c.op = CheckOp::exists;
                  c.value = "gone";
                  s.checks = {c};
              }),
         R"({"checks":[{"op":"exists","path":"","target":"request"}],"kind":"waitForRequest","method":"*",
             "timeoutMs":10000,"url":""})"},
    };
    for (const auto& [s, expected] : cases)
        EXPECT_EQ(written(s), json(expected)) << rawValue(s.kind).toStdString();

    // The flag is written only when true, so reading has to take a missing key as false. The steps
    // key is written even for an empty list, because decode refuses a file without it.
    E2ETest t = E2ETest::make("T");
    EXPECT_FALSE(TestFile::toJSON(t).contains(u"continueOnFailure"));
    t.continueOnFailure = true;
    EXPECT_EQ(TestFile::toJSON(t).value(u"continueOnFailure"), JSONValue(true));
    EXPECT_EQ(TestFile::toJSON(t).value(u"format"), JSONValue("mirelto-test"));
    EXPECT_EQ(TestFile::toJSON(t).value(u"steps"), json("[]"));
}

TEST_F(File, ReadingGivesTheDefaultsOfTheKindForMissingAndMistypedKeys)
{
    // The default timeout depends on the kind, so the kind has to be known before the missing keys
    // are filled in: 5000 for tap, 3000 for expectLog, 10000 for waitForRequest.
    const TestStep tap = readStep(R"({"kind":"tap"})");
    EXPECT_EQ(tap.kind, Kind::tap);
    EXPECT_TRUE(tap.enabled);
    EXPECT_EQ(tap.testID, u"");
    EXPECT_EQ(tap.timeoutMs, 5000);
    EXPECT_EQ(readStep(R"({"kind":"expectLog"})").timeoutMs, 3000);
    EXPECT_EQ(readStep(R"({"kind":"waitForRequest"})").timeoutMs, 10000);

    // Every key is read whatever the kind; wrong types give defaults.
    const TestStep odd = readStep(R"({"kind":"wait","method":7,"url":null,"status":"500","ms":2.5,"timeoutMs":true,
        "expectStatus":"200","enabled":0,"submit":"yes","op":"above","delayMs":9e300,"testID":"kept","text":["x"],
        "level":"ERROR","body":"kept too","extra":{"ignored":1}})");
    // No value is converted from another type: the string "500" leaves status at 200, true is not
    // a timeout, and 0 does not disable the step. One bad key does not spoil its neighbours, so
    // testID and body keep what the file says.
    EXPECT_EQ(odd.method, u"*");
    EXPECT_EQ(odd.url, u"");
    EXPECT_EQ(odd.status, 200);
    // 2.5 has a fraction, so it counts as mistyped and gives the default of 1000; it is not
    // rounded to 2 or 3.
    EXPECT_EQ(odd.ms, 1000);
    EXPECT_EQ(odd.timeoutMs, 5000);
    EXPECT_FALSE(odd.expectStatus);
    EXPECT_TRUE(odd.enabled);
    EXPECT_FALSE(odd.submit);
    // An unknown operator falls back to equals, while an unknown kind refuses the whole file.
    EXPECT_EQ(odd.op, CheckOp::equals);
    // 9e300 is a number but lies far outside 64 bits. Converting such a double to an integer is
    // undefined in C++, so the range has to be tested before the conversion.
    EXPECT_EQ(odd.delayMs, 0);
    EXPECT_EQ(odd.testID, u"kept");
    EXPECT_EQ(odd.text, u"");
    // The level is free text to the reader: it is neither matched against a list nor changed to
    // lower case.
    EXPECT_EQ(odd.level, u"ERROR");
    EXPECT_EQ(odd.body, u"kept too");

    const TestStep exact = readStep(R"({"kind":"mock","status":404,"delayMs":1e3,"expectStatus":201,
        "timeoutMs":12345678901234567,"op":"notEquals","enabled":false})");
    EXPECT_EQ(exact.status, 404);
    // 1e3 is written with an exponent but is a whole number, so it is accepted as 1000.
    EXPECT_EQ(exact.delayMs, 1000);
    EXPECT_EQ(exact.expectStatus, 201);
    // This value lies above 2^53, where a double can hold only even integers. Read through a
    // double it would come back as 12345678901234568.
    EXPECT_EQ(exact.timeoutMs, 12345678901234567) << "long integers keep their digits";
    EXPECT_EQ(exact.op, CheckOp::notEquals);
    EXPECT_FALSE(exact.enabled);
    // The number is larger than 2^64, yet it only costs this key its value; the file still reads.
    EXPECT_EQ(readStep(R"({"kind":"mock","status":99999999999999999999})").status, 200) << "past 64 bits";

    const TestStep checks = readStep(R"({"kind":"waitForRequest","checks":[{"path":"a"},
        {"target":"request","op":"exists","value":5},{"target":"Request","op":"bogus"}]})");
    // The first entry has only a path and takes response and equals for the rest. In the second,
    // the number 5 is not text and gives an empty value. In the third, "Request" differs in case
    // from "request" and falls back to response.
    ASSERT_EQ(checks.checks.size(), 3u);
    EXPECT_EQ(checks.checks[0].target, BodyCheck::Target::response);
    EXPECT_EQ(checks.checks[0].path, u"a");
    EXPECT_EQ(checks.checks[1].target, BodyCheck::Target::request);
    EXPECT_EQ(checks.checks[1].op, CheckOp::exists);
    EXPECT_EQ(checks.checks[1].value, u"");
    EXPECT_EQ(checks.checks[2].target, BodyCheck::Target::response);
    EXPECT_EQ(checks.checks[2].op, CheckOp::equals);
    // The JSON has no ids for checks, so reading has to make a different one for each.
    EXPECT_NE(checks.checks[0].id, checks.checks[1].id);
}

TEST_F(File, WholeFileFailsOnlyForItsFourCases)
{
    struct Case {
        const char* file;
        bool reads;
    };
    // The refused inputs are text that is not valid JSON (empty, with something trailing, or with
    // a bad UTF-8 byte), a top level that is not an object, steps that are missing or not an
    // array, and a step that is no object or has no known kind. One bad step refuses the file: a
    // tap followed by 3 does not become a test of one step. Mistyped checks, format, id or name do
    // not refuse it.
    const Case cases[] = {
        {"", false},
        {"not json", false},
        {R"([{"kind":"tap"}])", false},
        {R"("steps")", false},
        {R"({"id":"x"})", false},
        {R"({"steps":{"kind":"tap"}})", false},
        {R"({"steps":null})", false},
        {R"({"steps":[{"kind":"tap"},3]})", false},
        {R"({"steps":[{"kind":"swipe"}]})", false},
        {R"({"steps":[{"kind":"Tap"}]})", false},
        {R"({"steps":[{"kind":1}]})", false},
        {R"({"steps":[{"testID":"a"}]})", false},
        {R"({"steps":[{"kind":"tap"}]} trailing)", false},
        {"{\"steps\":[],\"name\":\"\xff\"}", false},
        {R"({"steps":[]})", true},
        {R"({"steps":[{"kind":"tap","checks":[1]}]})", true},
        {R"({"steps":[{"kind":"tap","checks":"none"}]})", true},
        {R"({"format":"something-else","steps":[]})", true},
        {R"({"format":7,"steps":[],"id":5,"name":false,"continueOnFailure":"true"})", true},
        {"\n  {\"steps\":[]}\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestFile::decode(QByteArray(c.file)).has_value(), c.reads) << c.file;

    const auto odd = TestFile::decode(R"({"format":7,"steps":[],"id":5,"name":false,"continueOnFailure":"true"})");
    ASSERT_TRUE(odd);
    // 36 characters are the 32 hex digits of a UUID and its four hyphens, without braces.
    EXPECT_EQ(odd->id.size(), 36) << "a new id";
    EXPECT_EQ(odd->name, u"Untitled test");
    EXPECT_FALSE(odd->continueOnFailure);
    // One entry that is not an object empties the whole list of checks, so the good check for "a"
    // goes as well. The step itself stays.
    const auto emptied = TestFile::decode(R"({"steps":[{"kind":"tap","checks":[{"path":"a"},1]}]})");
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(emptied->steps[0].checks.empty());

    // Nesting past the parser's limit fails like any other bad JSON.
    QByteArray deep = R"({"steps":[{"kind":"tap","x":)";
    // The key "x" means nothing to a step, but the depth still counts because the whole text has
    // to parse.
    deep += QByteArray(600, '[') + QByteArray(600, ']') + "}]}";
    EXPECT_FALSE(TestFile::decode(deep));
}

TEST_F(File, NestingPastTheParserLimitIsAFailure)
{
    // Together with the 600 levels refused above, the 100 accepted here place the limit between
    // those two depths.
    const QByteArray deep = "{\"steps\":[],\"x\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}";
    EXPECT_FALSE(TestFile::decode(deep));
    const QByteArray shallow = "{\"steps\":[],\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}";
    EXPECT_TRUE(TestFile::decode(shallow));
}

TEST_F(File, WriteAndReadKeepEverythingButIdsAndOtherKindsFields)
{
    E2ETest t = E2ETest::make("Checkout / v2");
    t.continueOnFailure = true;
    // Each kind gets one step with all the filled fields, and one step is switched off so that its
    // enabled key makes the trip too.
    for (Kind kind : allCases<Kind>())
        t.steps.push_back(full(kind));
    t.steps[4].enabled = false;
    const QByteArray bytes = TestFile::encode(t);
    // The name and the URLs contain slashes, so an encoder that escapes them would be caught here.
    EXPECT_FALSE(bytes.contains("\\/")) << "slashes are written as they are";
    EXPECT_FALSE(bytes.contains("\"id\" : \"" + t.steps[0].id.toUtf8())) << "no step ids";

    // The same bytes are decoded twice. Equality of tests includes the step ids, which are made
    // anew on each read, so the two results differ and the rest of the test has to compare part by
    // part.
    const auto a = TestFile::decode(bytes);
    const auto b = TestFile::decode(bytes);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b) << "every read gives new step ids";
    EXPECT_EQ(a->id, t.id);
    EXPECT_EQ(a->name, t.name);
    EXPECT_TRUE(a->continueOnFailure);
    ASSERT_EQ(a->steps.size(), t.steps.size());
    for (size_t i = 0; i < t.steps.size(); ++i) {
        // The step read back has lost the fields that its kind does not write, so comparing it
        // directly with the original would fail. Both are compared in their written form instead.
        TestStep back = a->steps[i];
        EXPECT_NE(back.id, t.steps[i].id);
        back.id = t.steps[i].id;
        // Writing again gives the same object: what the kind uses survived.
        EXPECT_EQ(written(back), written(t.steps[i])) << i;
    }
    // A step switched from mock to tap loses the mock's body on disk only.
    TestStep switched = full(Kind::mock);
    // Changing the kind clears nothing in memory, so switching back to mock would find the body
    // again. Only encoding drops it, and decoding then gives the default empty body.
    switched.kind = Kind::tap;
    EXPECT_EQ(switched.body, u"{\"ok\":true}");
    E2ETest one = E2ETest::make("x");
    one.steps = {switched};
    EXPECT_EQ(TestFile::decode(TestFile::encode(one))->steps[0].body, u"");
}

TEST_F(File, GoldenFileByteForByte)
{
    E2ETest t;
    // The id is written to the file, so it has to be fixed here; E2ETest::make would give a new
    // one on each run. The step ids may differ between runs because they are not written.
    t.id = "9B2F6C1E-3C44-4D7A-9E0B-6A1D2C3B4A59";
    t.name = "Checkout: pay by card";
    TestStep mock = step(Kind::mock, [](TestStep& s) {
        s.method = "POST";
        s.url = "https://shop.example.test/api/pay";
        s.body = "{\"paid\":true}";
        s.delayMs = 300;
    });
    TestStep link = step(Kind::deeplink, [](TestStep& s) { s.url = "shop://cart/42"; });
    TestStep command = step(Kind::command, [](TestStep& s) { s.name = "login"; s.arg = "bob"; });
    TestStep tap = step(Kind::tap, [](TestStep& s) { s.testID = "pay"; });
    TestStep type = step(Kind::type, [](TestStep& s) { s.testID = "card"; s.text = "4242 4242"; s.submit = true; });
    // This is the one disabled step, so it fixes how the enabled key looks in the file.
    TestStep wait = step(Kind::wait, [](TestStep& s) { s.ms = 250; s.enabled = false; });
    TestStep request = step(Kind::waitForRequest, [](TestStep& s) {
        s.method = "POST";
        s.url = "/api/pay";
        s.expectStatus = 200;
        // The two checks cover both forms: c keeps the default target and operator and has a
        // value, while e looks at the request with exists and is written without one.
        BodyCheck c = BodyCheck::make();
        c.path = "paid";
        c.value = "true";
        BodyCheck e = BodyCheck::make();
        e.target = BodyCheck::Target::request;
        e.path = "card.last4";
        e.op = CheckOp::exists;
        s.checks = {c, e};
    });
    TestStep screen = step(Kind::waitForScreen, [](TestStep& s) { s.name = "Receipt"; });
    TestStep state = step(Kind::expectState, [](TestStep& s) { s.path = "cart.items"; s.value = "[]"; });
    // The characters outside ASCII fix how the encoder writes such text, raw or escaped.
    TestStep log = step(Kind::expectLog, [](TestStep& s) { s.text = "Paid «ok» ✓"; s.level = "info"; });
    // All twelve kinds appear once, so a changed key, key order, indent or default in any of them
    // shows up as a difference in bytes.
    t.steps = {mock, step(Kind::clearMocks), link, command, tap, type, wait, request, screen, state, log,
               step(Kind::expectNoErrors)};
    EXPECT_EQ(TestFile::encode(t), fixture("golden-test.json"));
    const auto back = TestFile::decode(fixture("golden-test.json"));
    ASSERT_TRUE(back);
    // Encoding what was read has to give the same bytes, so opening and saving a file without an
    // edit leaves it unchanged.
    EXPECT_EQ(TestFile::encode(*back), fixture("golden-test.json"));
}
