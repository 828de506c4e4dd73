// Reads a 5,000-type introspection answer (about 20 MB, as the background
// thread does), lays out a 1 MB document, and reads the user types of a
// parsed schema twice; prints the time of each.

#include "graphql/GQLFormatter.h"
#include "graphql/GQLSchema.h"
#include "support/TestMain.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// Wraps a named scalar from the inside out: step 0 adds NON_NULL, step 1 LIST, and so on in turn.
// Depth 0 gives the bare scalar, and depth 3 over String gives the JSON form of [String!]!.
QByteArray typeRef(int depth, const char* name)
{
    QByteArray out = QByteArray("{\"kind\":\"SCALAR\",\"name\":\"") + name + "\",\"ofType\":null}";
    for (int i = 0; i < depth; ++i)
        out = QByteArray("{\"kind\":\"") + (i % 2 ? "LIST" : "NON_NULL") + "\",\"name\":null,\"ofType\":" + out + "}";
    return out;
}

// 5,000 object types of 6 fields with two arguments each: about 20 MB.
QByteArray bigAnswer()
{
    QByteArray out = R"({"data":{"__schema":{"queryType":{"name":"Query"},"mutationType":null,)"
                     R"("subscriptionType":null,"types":[)";
    // Built once and reused, since the same argument text goes into each field twice.
    const QByteArray arg = R"({"name":"first","description":"How many to return at most, counted from the start",)"
                           R"("type":)" + typeRef(1, "Int") + R"(,"defaultValue":"10"})";
    for (int t = 0; t < 5000; ++t) {
        if (t)
            out += ',';
        // 7919 shares no factor with 5000, so the 5,000 numbers are all different but out of
        // order: 0, 2919, 838 and so on. A parser that sorts types by name therefore gets unsorted
        // input.
        out += R"({"kind":"OBJECT","name":"Type)" + QByteArray::number((t * 7919) % 5000) +
               R"(","description":"A generated type with a description long enough to look real.","fields":[)";
        for (int f = 0; f < 6; ++f) {
            if (f)
                out += ',';
            // The six fields take wrapper depths 0, 1, 2, 3, 0 and 1, so plain and nested type
            // references are both read.
            out += R"({"name":"field)" + QByteArray::number(f) + R"(","description":"Field of the type.","args":[)" + arg +
                   ',' + arg + R"(],"type":)" + typeRef(f % 4, "String") + R"(,"isDeprecated":false,"deprecationReason":null})";
        }
        out += R"(],"inputFields":null,"interfaces":[],"enumValues":null,"possibleTypes":null})";
    }
    out += "]}}}";
    return out;
}

void BM_ParseIntrospection5000Types(benchmark::State& state)
{
    // The answer is built before the loop, so only parsing and the release of each result are
    // timed.
    const QByteArray body = bigAnswer();
    for (auto _ : state) {
        GQLSchemaResult r = GQLSchema::parse(body);
        benchmark::DoNotOptimize(r.schema);
    }
    // Decimal megabytes of UTF-8 input, to be read beside the time per pass.
    state.counters["MB"] = double(body.size()) / 1e6;
}
BENCHMARK(BM_ParseIntrospection5000Types)->Unit(benchmark::kMillisecond);

void BM_Prettify1MB(benchmark::State& state)
{
    const QString block = QStringLiteral(
        "query Q($id: ID!, $f: Filter = {a: 1, b: [\"x\"]}) { user(id: $id) { id name # who\n"
        " friends(first: 10) { edges { node { id ...F ... on User @include(if: true) { email } } } } "
        "bio(format: \"\"\"long {text}\"\"\") } }\n");
    QString doc;
    // Whole blocks are appended until the limit is reached, so the document never ends inside a
    // token and overshoots by less than one block.
    while (doc.size() < 1024 * 1024)
        doc += block;
    for (auto _ : state) {
        QString out = GQLFormatter::prettify(doc);
        benchmark::DoNotOptimize(out);
    }
    // QString::size() counts UTF-16 units. They equal bytes of UTF-8 here because the block is
    // plain ASCII.
    state.counters["KB"] = double(doc.size()) / 1024;
}
BENCHMARK(BM_Prettify1MB)->Unit(benchmark::kMillisecond);

void BM_UserTypesSecondRead(benchmark::State& state)
{
    // The result stays alive for the whole benchmark, as the loop takes references into its
    // schema. The first userTypes() call is made before timing starts, which leaves only repeated
    // reads to measure.
    const GQLSchemaResult r = GQLSchema::parse(bigAnswer());
    (void)r.schema->userTypes();
    for (auto _ : state) {
        const auto& types = r.schema->userTypes();
        benchmark::DoNotOptimize(types.data());
    }
    state.counters["types"] = double(r.schema->userTypes().size());
}
BENCHMARK(BM_UserTypesSecondRead)->Unit(benchmark::kNanosecond);

} // namespace

// The one entry point of the backend benchmarks.
int main(int argc, char** argv)
{
    test::prepareEnvironment();
    QCoreApplication app(argc, argv);
    // Google Benchmark takes the flags it knows out of argc and argv here, so this has to come
    // before the benchmarks are run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
