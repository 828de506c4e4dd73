#pragma once

// Building and running the API client's libFuzzer targets with clang.

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

namespace mirelto::test {

// Builds the target from `sources` and what every API model source needs
// (the records, JSON, localisation), then runs it for a few seconds.
inline void expectFuzzerFindsNothing(const QString& name, QStringList sources, const QString& flagsFrom,
                                     const QList<QByteArray>& seeds)
{
    sources << QStringList {"src/api/ApiURL.cpp", "src/api/ApiRequest.cpp", "src/api/ApiRecords.cpp",
                            "src/api/CheckOp.cpp", "src/store/JSONValue.cpp", "src/store/JSONReader.cpp", "src/store/JSONWriter.cpp",
                            "src/localisation/L10n.cpp", "src/localisation/L10nStrings.cpp",
                            "src/localisation/FeatureStrings.cpp", "src/localisation/BackendStrings.cpp",
                            "src/localisation/WebStrings.cpp", "src/localisation/PushStrings.cpp",
                            "src/localisation/ModelStrings.cpp", "src/platform/Defaults.cpp", "src/platform/Files.cpp"};
    QString error;
    const QString binary = buildFuzzer(
        {name, sources, flagsFrom,
         {"-DMIRELTO_LIBFUZZER", "-lQt6Core", "-lsimdjson", "-lcrypto", "-licui18n", "-licuuc", "-licudata"}},
        &error);
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    const auto run = runFuzzer(binary, seeds, 8);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
}

} // namespace mirelto::test
