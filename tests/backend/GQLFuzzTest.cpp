// Runs the GraphQL fuzz target: on a fixed corpus in this process, and as a
// real libFuzzer binary built with clang for a short time.

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

// libFuzzer's entry point, declared with C linkage so that the name matches the definition. The
// first test calls it directly as an ordinary function.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

QList<QByteArray> seeds()
{
    // The first four literals have no comma between them and join into one introspection answer.
    // After it come an error answer, a schema with members of the wrong types, then query texts
    // with block strings, unbalanced brackets, an unterminated string and non-ASCII bytes.
    return {
        R"({"data":{"__schema":{"queryType":{"name":"Query"},"types":[{"kind":"OBJECT","name":"Query","fields":[)"
        R"({"name":"user","args":[{"name":"id","type":{"kind":"NON_NULL","ofType":{"kind":"SCALAR","name":"ID"}}}],)"
        R"("type":{"kind":"OBJECT","name":"User"}}]},{"kind":"OBJECT","name":"User","fields":[{"name":"id",)"
        R"("type":{"kind":"SCALAR","name":"ID"}}]},{"kind":"UNION","name":"R","possibleTypes":[{"name":"User"}]}]}}})",
        R"({"errors":[{"message":"no"}]})",
        R"({"__schema":{"types":"x","queryType":5}})",
        "query($id:ID!){user(id:$id){name,email ...F ... on User @include(if: $x) { id }}}",
        "{ a(s: \"\"\"block \\\"\"\" {x}\"\"\" t: \"q\\\"\") # c\n b }",
        "} ) ( { , : # \r\n \"unterminated",
        "f(input: {a: [1, {b: 2}]})@dir",
        "\xf0\x9f\x98\x80 { \xd0\xb0 on onion ... }",
    };
}

} // namespace

TEST(GQLFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    // A fixed seed, so that a failing damaged copy comes up again in the next run.
    QRandomGenerator random(20261219);
    mirelto::test::runCorpus(seeds(), LLVMFuzzerTestOneInput, random);
}

TEST(GQLFuzz, LibFuzzerFindsNothingInAShortRun)
{
    QString error;
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("gql_fuzz"),
         {"tests/backend/fuzz/GQLFuzz.cpp", "src/backend/GQLSchema.cpp", "src/backend/GQLFormatter.cpp"},
         QStringLiteral("/src/backend/GQLSchema.cpp"),
         {"-lQt6Core", "-lsimdjson"}},
        &error);
    // Without a binary there is nothing to run, so the test stops here with the text the build
    // left in error.
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    const auto run = mirelto::test::runFuzzer(binary, seeds(), 8);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
}
