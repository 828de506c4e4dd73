// Runs the JSON fuzz target: on a fixed corpus in this process, and as a real
// libFuzzer binary built with clang for a short time.

#include "store/JSONValue.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using mirelto::JSONValue;

QList<QByteArray> seeds()
{
    return {
        R"({"t":"net.start","id":"7","method":"post","url":"https://h.test/a?b=1","ts":1700000000000,
            "headers":{"Content-Type":"application/json"},"body":"{\"q\":\"query A { a }\"}"})",
        R"({"t":"state","state":{"a":[1,2.5,-0,1e300,9007199254740993,true,null,"\u00e9\ud83d\ude00"]}})",
        R"({"t":"nlog","entries":[{"ts":-1,"level":"fault","msg":"x"},3,{"ts":"1"}]})",
        R"([{"": {"": []}}, "\/\b\f\n\r\t\u0000\u001f"])",
        R"({"a":1,"a":2,"\uffff":3,"\ud800\udc00":4})",
        "  \"fragment\"  ",
        "123456789012345678901234567890",
        "[" + QByteArray(300, '[') + QByteArray(300, ']') + "]",
        "{\"k\":\"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\"}",
        "[1,",
        "\xff\xfe",
    };
}

// A few deterministic damages of a seed: flipped, dropped and repeated bytes.
QByteArray mutate(QByteArray s, QRandomGenerator& random)
{
    const int edits = 1 + int(random.bounded(4));
    for (int i = 0; i < edits && !s.isEmpty(); ++i) {
        const qsizetype at = qsizetype(random.bounded(quint32(s.size())));
        switch (random.bounded(3)) {
        case 0:
            s[at] = char(random.bounded(256));
            break;
        case 1:
            s.remove(at, 1 + qsizetype(random.bounded(quint32(std::min<qsizetype>(8, s.size() - at)))));
            break;
        default:
            s.insert(at, s.mid(at, 16));
            break;
        }
    }
    return s;
}

// The flags the build gives JSONValue.cpp, for building the fuzzer alike.
QStringList compileFlags()
{
    QFile file(QStringLiteral(MIRELTO_BINARY_DIR "/compile_commands.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto commands = JSONValue::parseUtf8(file.readAll());
    if (!commands)
        return {};
    for (const JSONValue& entry : commands.value->toArray()) {
        if (!entry.value(u"file").toString().endsWith(QLatin1StringView("/src/store/JSONValue.cpp")))
            continue;
        const QStringList words = entry.value(u"command").toString().split(u' ', Qt::SkipEmptyParts);
        QStringList flags;
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (words[i] == u"-isystem" && i + 1 < words.size()) {
                flags << words[i] << words[i + 1];
                ++i;
            } else if (words[i].startsWith(u"-D") || words[i].startsWith(u"-I")) {
                flags << words[i];
            }
        }
        return flags;
    }
    return {};
}

} // namespace

TEST(JSONFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    QRandomGenerator random(20261219);
    for (const QByteArray& seed : seeds()) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.constData()), size_t(seed.size()));
        for (int i = 0; i < 300; ++i) {
            const QByteArray damaged = mutate(seed, random);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(damaged.constData()), size_t(damaged.size()));
        }
    }
}

TEST(JSONFuzz, LibFuzzerFindsNothingInAShortRun)
{
    const QString clang = mirelto::test::findProgram(QStringLiteral("clang++"));
    ASSERT_FALSE(clang.isEmpty()) << "clang++ is needed to build the fuzzer (Debian package clang)";
    const QStringList flags = compileFlags();
    ASSERT_FALSE(flags.isEmpty()) << "no compile command for JSONValue.cpp in " MIRELTO_BINARY_DIR;

    const QString src = QStringLiteral(MIRELTO_SOURCE_DIR);
    const QStringList sources { src + "/tests/store/fuzz/JSONWireFuzz.cpp", src + "/src/store/JSONValue.cpp",
                                src + "/src/store/JSONWriter.cpp", src + "/src/store/Wire.cpp" };
    const QString dir = QStringLiteral(MIRELTO_BINARY_DIR "/fuzz");
    QDir().mkpath(dir);
    const QString binary = dir + "/json_wire_fuzz";
    bool stale = !QFileInfo::exists(binary);
    for (const QString& s : sources)
        stale = stale || QFileInfo(s).lastModified() > QFileInfo(binary).lastModified()
            || QFileInfo(src + "/src/store/JSONValue.h").lastModified() > QFileInfo(binary).lastModified()
            || QFileInfo(src + "/src/store/Wire.h").lastModified() > QFileInfo(binary).lastModified();
    if (stale) {
        QStringList args { "-std=c++20", "-g", "-O1", "-fsanitize=fuzzer,address,undefined", "-fPIC" };
        args << flags << sources << "-o" << binary << "-lQt6Core" << "-lsimdjson";
        const auto built = mirelto::test::run(clang, args, 240000);
        ASSERT_TRUE(built.finished && built.exitCode == 0) << "building the fuzzer failed:\n" << built.err.constData();
    }

    QTemporaryDir corpus;
    int n = 0;
    for (const QByteArray& seed : seeds()) {
        QFile f(corpus.filePath(QString::number(n++)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(seed);
    }
    const auto run = mirelto::test::run(binary, { "-max_total_time=8", "-max_len=8192", "-rss_limit_mb=4096",
                                                  "-artifact_prefix=" + dir + "/", corpus.path() },
                                        120000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
}
