// The generated Java and TypeScript go through their real compilers: javac
// with Jackson, whose decoding of each sample (unknown properties failing)
// proves every key mapping, and tsc in strict mode, whose excess-property
// check on the sample written as a literal does the same.
#include "ModelSamples.h"
#include "support/TestSupport.h"
#include "utilities/models/ModelGenerator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace mirelto;

namespace {

// Returns an empty text when the generator reports a failure. The failure is recorded with the
// sample's name, and the calling test goes on to the next sample.
QString generated(const test::ModelSample& sample, ModelLanguage language, ModelStyle style)
{
    ModelGenerator::Options options;
    options.language = language;
    options.style = style;
    auto r = ModelGenerator::generate(QString::fromUtf8(sample.json), options);
    EXPECT_TRUE(std::holds_alternative<QString>(r)) << sample.name;
    return std::holds_alternative<QString>(r) ? std::get<QString>(r) : QString();
}

bool write(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folder first, since the Java files go into a folder per package that does
    // not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure. The file is closed when f goes out of scope, so its
    // content is on disk before a compiler is started.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Takes its arguments in threes: class name, array depth and JSON file. Each level of depth wraps
// the type in one more array, so depth 1 decodes the file as Root[] and depth 0 as Root. A sample
// that does not decode throws out of main, which makes the exit code non-zero.
const char* harness = R"(import com.fasterxml.jackson.databind.DeserializationFeature;
import com.fasterxml.jackson.databind.JavaType;
import com.fasterxml.jackson.databind.ObjectMapper;
import java.io.File;

public class Harness {
    public static void main(String[] args) throws Exception {
        ObjectMapper mapper = new ObjectMapper();
        mapper.enable(DeserializationFeature.FAIL_ON_UNKNOWN_PROPERTIES);
        for (int i = 0; i + 2 < args.length; i += 3) {
            JavaType type = mapper.getTypeFactory().constructType(Class.forName(args[i]));
            for (int depth = Integer.parseInt(args[i + 1]); depth > 0; --depth)
                type = mapper.getTypeFactory().constructArrayType(type);
            mapper.readValue(new File(args[i + 2]), type);
            System.out.println(args[i] + " decoded");
        }
    }
}
)";

} // namespace

// Writes all the sources first, then compiles them in one javac run and decodes them in one java
// run, so the cost of starting each program is paid only once.
TEST(ModelCompile, JavaCompilesInBothStylesAndDecodesEverySample)
{
    const QString javac = test::findProgram(QStringLiteral("javac"), {QStringLiteral("/usr/bin/javac")});
    const QString java = test::findProgram(QStringLiteral("java"), {QStringLiteral("/usr/bin/java")});
    ASSERT_FALSE(javac.isEmpty() || java.isEmpty()) << "javac and java come with default-jdk-headless (scripts/bootstrap.sh)";
    QStringList jars;
    // The jars are checked one by one, so a missing one is named here and does not turn up later
    // as a long list of compile errors.
    for (const char* jar : {"jackson-databind", "jackson-core", "jackson-annotations"}) {
        const QString path = QStringLiteral("/usr/share/java/%1.jar").arg(QString::fromLatin1(jar));
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString() << " comes with libjackson2-databind-java";
        jars << path;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList sources{dir.filePath(QStringLiteral("Harness.java"))};
    // The harness is compiled along with the samples. It finds their classes by name at run time,
    // so it needs no change when samples are added.
    ASSERT_TRUE(write(sources[0], harness));
    QStringList decode;
    int n = 0;
    for (const test::ModelSample& sample : test::modelSamples()) {
        const QString json = dir.filePath(QString::fromLatin1(sample.name) + QStringLiteral(".json"));
        ASSERT_TRUE(write(json, QByteArray(sample.json)));
        for (ModelStyle style : {ModelStyle::record, ModelStyle::pojo}) {
            // A package per file keeps the samples' classes apart in one compile.
            const QString package = QStringLiteral("s%1%2").arg(++n).arg(ModelStyles::rawValue(style));
            const QString code = generated(sample, ModelLanguage::java, style);
            // The folder carries the package name, and the file is called Root.java because a
            // public Java class must be in a file of its own name.
            const QString path = dir.filePath(package + QStringLiteral("/Root.java"));
            ASSERT_TRUE(write(path, (QStringLiteral("package ") + package + QStringLiteral(";\n\n") + code).toUtf8()));
            sources << path;
            // Adds the three arguments the harness expects. Both styles of a sample share one JSON
            // file but have their own package, so each sample is decoded twice.
            decode << package + QStringLiteral(".Root") << QString::number(sample.arrayDepth) << json;
        }
    }
    const QString classPath = jars.join(u':');
    const QString out = dir.filePath(QStringLiteral("classes"));
    const test::ProcessResult compiled = test::run(
        javac, QStringList{QStringLiteral("-encoding"), QStringLiteral("UTF-8"), QStringLiteral("-d"), out,
                           QStringLiteral("-cp"), classPath} + sources,
        240000);
    ASSERT_TRUE(compiled.finished) << "javac did not finish";
    ASSERT_EQ(compiled.exitCode, 0) << compiled.out.constData() << compiled.err.constData();
    // The class path needs the compiled classes as well as the jars, as Harness itself is among
    // the former.
    const test::ProcessResult decoded =
        test::run(java, QStringList{QStringLiteral("-cp"), out + u':' + classPath, QStringLiteral("Harness")} + decode,
                  240000);
    ASSERT_TRUE(decoded.finished) << "java did not finish";
    EXPECT_EQ(decoded.exitCode, 0) << decoded.out.constData() << decoded.err.constData();
    // Each decoded file prints one line and takes three arguments, so this shows that the harness
    // got through the whole list and did not just end without an error.
    EXPECT_EQ(decoded.out.count("decoded"), decode.size() / 3) << decoded.out.constData();
}

TEST(ModelCompile, TypeScriptTypesTheSamplesInStrictMode)
{
    QString why;
    const QString modules = test::npmModules(&why);
    ASSERT_FALSE(modules.isEmpty()) << why.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    int n = 0;
    for (const test::ModelSample& sample : test::modelSamples()) {
        for (ModelStyle style : {ModelStyle::interface, ModelStyle::typeAlias}) {
            QString code = generated(sample, ModelLanguage::typescript, style);
            // Appends the sample as a typed constant, with one [] for each level of depth: a depth
            // of 1 gives "sample: Root[] = " and then the JSON. The JSON has to be written in
            // place, because excess properties are checked on literals only. The export also makes
            // each file a module, so the many Root types do not clash in one run.
            code += QStringLiteral("\nexport const sample: Root") + QStringLiteral("[]").repeated(sample.arrayDepth)
                    + QStringLiteral(" = ") + QString::fromUtf8(sample.json) + QStringLiteral(";\n");
            const QString path = dir.filePath(QStringLiteral("s%1.ts").arg(++n));
            ASSERT_TRUE(write(path, code.toUtf8()));
            files << path;
        }
    }
    // A sample that breaks the types is refused, so the check can fail.
    const QString wrong = dir.filePath(QStringLiteral("wrong.ts"));
    // The type has only an id, so the literal's "extra" is the one thing wrong with this file.
    ASSERT_TRUE(write(wrong, QByteArray("export interface Root {\n  id: number;\n}\n"
                                        "export const sample: Root = {\"id\": 1, \"extra\": 2};\n")));
    const QString tsc = modules + QStringLiteral("/typescript/bin/tsc");
    // tsc is a script that node runs, so its path comes first in the arguments, ahead of its own
    // options. Nothing is written out, since only the type check matters.
    const QStringList flags{tsc, QStringLiteral("--strict"), QStringLiteral("--noEmit"), QStringLiteral("--target"),
                            QStringLiteral("es2020")};
    const test::ProcessResult checked = test::run(test::nodeProgram(), flags + files, 240000);
    ASSERT_TRUE(checked.finished) << "tsc did not finish";
    EXPECT_EQ(checked.exitCode, 0) << checked.out.constData() << checked.err.constData();
    // Runs apart from the good files, whose own run must end with exit code 0.
    const test::ProcessResult refused = test::run(test::nodeProgram(), flags + QStringList{wrong}, 240000);
    EXPECT_NE(refused.exitCode, 0);
    // The message must mention the extra property; a non-zero exit code alone could also mean that
    // tsc failed to start.
    EXPECT_TRUE(refused.out.contains("extra")) << refused.out.constData();
}
