// What the utility tools cost on large input, to decide which of them must
// run off the UI thread: the structural diff, the digests and the regex run.

#include "utilities/CronExpression.h"
#include "utilities/HashTool.h"
#include "utilities/JSONTool.h"
#include "utilities/RegexTool.h"
#include "utilities/models/ModelGenerator.h"
#include "utilities/models/OrderedJSON.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mirelto;

// About 10 MB of records; `changed` of them differ in one value.
QString records(int changed)
{
    QString out = QStringLiteral("[");
    const int count = 60000;
    // Spreads the changed records evenly: 1000 of 60000 gives a step of 60, so records 0, 60, 120
    // and so on differ. The argument must not exceed the record count, since the step would then
    // be 0 and the remainder below undefined.
    const int every = changed > 0 ? count / changed : count + 1;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += u',';
        // The second bound matters when the division leaves a rest. For 7 changes the step is
        // 8571, which has 8 multiples below 60000; the bound keeps the first 7.
        const bool differs = changed > 0 && i % every == 0 && i / every < changed;
        out += QStringLiteral(R"({"id":%1,"name":"User number %1","email":"user%1@example.test","active":%2,)"
                              R"("score":%3,"tags":["alpha","beta","gamma"],"address":{"city":"Zurich","zip":"80%1",)"
                              R"("geo":[47.37,8.54]},"note":"%4"})")
                   .arg(i)
                   .arg(i % 2 ? "true" : "false")
                   .arg(i * 0.25)
                   .arg(differs ? QStringLiteral("changed") : QStringLiteral("same"));
    }
    out += u']';
    return out;
}

void diffOfParsedTrees(benchmark::State& state)
{
    // Both trees are parsed before the loop, so that only the diff itself is timed.
    const JSONValue a = *JSONValue::parse(records(0));
    const JSONValue b = *JSONValue::parse(records(1000));
    size_t n = 0;
    for (auto _ : state)
        n = JSONDiff::diff(a, b).size();
    // Reports the size of the last diff next to the time. It also keeps the result in use, so the
    // work cannot be optimised away.
    state.counters["differences"] = double(n);
}
BENCHMARK(diffOfParsedTrees)->Unit(benchmark::kMillisecond);

// Starts from the two texts, unlike diffOfParsedTrees, so the reading that compare does counts
// towards the time.
void compareTwoTexts(benchmark::State& state)
{
    const QString a = records(0);
    const QString b = records(1000);
    state.counters["MB"] = double(a.toUtf8().size()) / 1e6;
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONTool::compare(a, b, QStringLiteral("en")));
}
BENCHMARK(compareTwoTexts)->Unit(benchmark::kMillisecond);

void digestsAndHmacOf10MB(benchmark::State& state)
{
    // Ten million Latin letters take one byte each in UTF-8, hence 10 MB.
    const QString text(10 * 1000 * 1000, u'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(HashTool::all(text));
        benchmark::DoNotOptimize(HashTool::hmacSHA256(text, QStringLiteral("key")));
    }
}
BENCHMARK(digestsAndHmacOf10MB)->Unit(benchmark::kMillisecond);

void thousandMatchesOver1MB(benchmark::State& state)
{
    // The pattern "." fits each of the 1048576 characters, so there are far more matches to be had
    // than the thousand in the name.
    const QString text(1 << 20, u'q');
    for (auto _ : state)
        benchmark::DoNotOptimize(RegexTool::matches(QStringLiteral("."), text, false, true));
}
BENCHMARK(thousandMatchesOver1MB)->Unit(benchmark::kMillisecond);

void formatOf10MB(benchmark::State& state)
{
    const QString a = records(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONTool::format(a, QStringLiteral("en")));
}
BENCHMARK(formatOf10MB)->Unit(benchmark::kMillisecond);

// Both run on every keystroke of the cron tool.
void cronNeverRunsOverTheWholeWindow(benchmark::State& state)
{
    // No February has a 31st, so next never finds a run and has to search until it gives up. That
    // is its longest search; the expression is parsed once, outside the timing.
    const auto e = std::get<CronExpression>(CronExpression::parse(u"0 0 31 2 *"));
    const QDateTime after = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QTimeZone zone("Europe/Berlin");
    for (auto _ : state)
        benchmark::DoNotOptimize(e.next(after, 5, zone));
}
BENCHMARK(cronNeverRunsOverTheWholeWindow)->Unit(benchmark::kMillisecond);

void cronFiveRunsOfWorkingHours(benchmark::State& state)
{
    const QDateTime after = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QTimeZone zone("Europe/Berlin");
    for (auto _ : state) {
        // Parsing sits inside the loop here, because a keystroke changes the text and so costs a
        // parse, a search for runs and a description together.
        const auto e = std::get<CronExpression>(CronExpression::parse(u"*/15 9-18 * * 1-5"));
        benchmark::DoNotOptimize(e.next(after, 5, zone));
        benchmark::DoNotOptimize(e.description(QStringLiteral("en")));
    }
}
BENCHMARK(cronFiveRunsOfWorkingHours)->Unit(benchmark::kMicrosecond);

// A captured response of about 10 MB: 20,000 objects of 30 keys, a few
// missing here and there.
QByteArray capturedResponse()
{
    QByteArray out = "[";
    for (int i = 0; i < 20000; ++i) {
        out += i ? ",{" : "{";
        bool first = true;
        for (int k = 0; k < 30; ++k) {
            // The 30 keys of an object are fewer than 97, so it misses one key at most. Object 0
            // lacks field_0, object 96 lacks field_1, and object 1 has them all.
            if ((i + k) % 97 == 0)
                continue;
            // The comma depends on what has been written, not on k: object 0 skips field_0, and a
            // test for k > 0 would put a comma before its first member.
            out += first ? "" : ",";
            first = false;
            out += "\"field_" + QByteArray::number(k) + "\":";
            // The key number fixes the type of the value, so a field keeps its type from object to
            // object. The exception is case 3, which alternates between true and null and so makes
            // a field that can be null.
            switch (k % 5) {
            case 0:
                out += QByteArray::number(i * 31 + k);
                break;
            case 1:
                out += "\"text " + QByteArray::number(i) + "\"";
                break;
            case 2:
                out += QByteArray::number(i * 0.5 + k, 'f', 2);
                break;
            case 3:
                out += i % 2 ? "true" : "null";
                break;
            default:
                out += "{\"id\":" + QByteArray::number(k) + ",\"tags\":[\"a\"]}";
                break;
            }
        }
        out += "}";
    }
    out += "]";
    return out;
}

void generateCapturedResponse(benchmark::State& state)
{
    // The text is built and converted before the loop; what is timed is generate with its default
    // options.
    const QString json = QString::fromUtf8(capturedResponse());
    state.counters["MB"] = double(json.toUtf8().size()) / 1e6;
    for (auto _ : state)
        benchmark::DoNotOptimize(ModelGenerator::generate(json, {}));
}
BENCHMARK(generateCapturedResponse)->Unit(benchmark::kMillisecond);

// Times OrderedJSON::parse alone, on the same response that generateCapturedResponse turns into
// models.
void readCapturedResponse(benchmark::State& state)
{
    const QByteArray json = capturedResponse();
    for (auto _ : state)
        benchmark::DoNotOptimize(OrderedJSON::parse(QByteArrayView(json)));
}
BENCHMARK(readCapturedResponse)->Unit(benchmark::kMillisecond);

void generateObjectOf100000Members(benchmark::State& state)
{
    // One object with 100000 different keys, from member_0 to member_99999. Work that grows with
    // the square of the number of members shows up here, while the captured response has only 30
    // keys an object.
    QByteArray wide = "{";
    for (int i = 0; i < 100000; ++i)
        wide += (i ? ",\"member_" : "\"member_") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    wide += "}";
    const QString json = QString::fromUtf8(wide);
    for (auto _ : state)
        benchmark::DoNotOptimize(ModelGenerator::generate(json, {}));
}
BENCHMARK(generateObjectOf100000Members)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
