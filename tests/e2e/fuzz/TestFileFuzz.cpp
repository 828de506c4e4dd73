// Fuzz target over test files: any bytes give a test or a clean failure, and
// a test that reads writes the same bytes after another round.

#include "fuzz/FuzzTarget.h"

#include "e2e/TestFile.h"

using mirelto::fuzz::require;

namespace {

// Reads, writes, reads and writes again. The input is not compared with the first output, as it
// may be spaced differently or hold keys that a test does not keep; from the first output on, the
// bytes must stay the same.
int testFile(const uint8_t* data, size_t size)
{
    using namespace mirelto;
    const std::optional<E2ETest> test =
        TestFile::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Refusing the input is a valid result; the rules below bind only input that was accepted.
    if (!test)
        return 0;
    const QByteArray written = TestFile::encode(*test);
    const std::optional<E2ETest> again = TestFile::decode(written);
    require(again.has_value(), "a written test reads back");
    require(again->id == test->id && again->name == test->name, "id and name survive");
    require(again->steps.size() == test->steps.size(), "every step survives");
    require(TestFile::encode(*again) == written, "a second round writes the same bytes");
    return 0;
}

QList<QByteArray> seeds()
{
    // Starting points for mutation: a full test with odd numbers and escapes, wrong types in known
    // fields, an unknown kind, and nesting 600 deep, both alone and under an unknown key. In the
    // raw strings the backslashes are JSON escapes, while the last seed holds the bytes FF and FE
    // themselves, which are not valid UTF-8.
    return {
        R"({"format":"mirelto-test","id":"A/B","name":"Login","continueOnFailure":true,"steps":[
            {"kind":"mock","method":"POST","url":"/api/login","status":201,"body":"{\"ok\":true}","delayMs":250},
            {"kind":"waitForRequest","method":"*","url":"/r/","timeoutMs":-1,"expectStatus":9007199254740993,
             "checks":[{"target":"request","path":"a[0].b","op":"exists"},{"path":"x","value":"1"}]},
            {"kind":"type","testID":"email","text":"\u00e9\ud83d\ude00","submit":1,"enabled":false},
            {"kind":"expectState","path":"cart.count","op":"notEquals","value":"0","timeoutMs":1e300},
            {"kind":"command","name":"login","arg":"bob"},{"kind":"expectLog","level":"error","text":"Pay"}]})",
        R"({"steps":[{"kind":"tap","checks":[1]},{"kind":"wait","ms":"5"},{"kind":"expectNoErrors","op":"nope"}]})",
        R"({"id":7,"name":null,"steps":[]})",
        R"({"steps":[{"kind":"swipe"}]})",
        R"({"steps":{}})",
        "[" + QByteArray(600, '[') + QByteArray(600, ']') + "]",
        "{\"steps\":[],\"x\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}",
        "{\"steps\":[{\"kind\":\"tap\",\"testID\":\"\xff\xfe\"}]}",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"e2e.testFile", testFile, seeds}};
}
