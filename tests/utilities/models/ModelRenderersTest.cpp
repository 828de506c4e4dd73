/*
 * Turns short JSON documents into source text through ModelGenerator::generate and checks the
 * result, either whole against a fixture file or by looking for one expected fragment. The table
 * of language and style pairs drives the fixture and nesting tests, and its extension column also
 * picks the fixture to load. The helpers report problems with non-fatal expectations and return a
 * fallback, so a bad sample or missing fixture fails the test without ending the loop. The
 * remaining tests cover how stored settings map to a language, style and file name, and how
 * ModelCodeWorker delivers results for large and small bodies.
 */
#include "utilities/Printers.h"

#include "ModelSamples.h"
#include "support/TestSupport.h"
#include "utilities/models/ModelCodeWorker.h"
#include "utilities/models/ModelRenderers.h"
#include "utilities/models/ModelsChoice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace mirelto;

namespace {

QString fixture(const QString& name)
{
    // The macro must expand to a string literal, because it is joined to the path at compile time.
    // The file is opened without text mode, so line endings reach the comparison unchanged. If the
    // open fails, readAll yields nothing and the caller's comparison runs against an empty string.
    QFile f(QStringLiteral(MIRELTO_SOURCE_DIR "/tests/utilities/models/fixtures/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// The root name stays at its default, which is why the expected texts speak of Root. Tests that
// need another name set rootName on the returned value.
ModelGenerator::Options optionsFor(ModelLanguage language, ModelStyle style, bool allOptional = false)
{
    ModelGenerator::Options o;
    o.language = language;
    o.style = style;
    o.allOptional = allOptional;
    return o;
}

QString code(const char* json, const ModelGenerator::Options& options)
{
    // No renderer is passed, unlike in the generator's own tests, so the output comes from the
    // real renderer of the chosen language.
    auto r = ModelGenerator::generate(QString::fromUtf8(json), options);
    EXPECT_TRUE(std::holds_alternative<QString>(r)) << json;
    if (auto* text = std::get_if<QString>(&r))
        return *text;
    // An ASSERT can't be used in a function that returns a value, so a failure is recorded above
    // and an empty string goes back to the caller.
    return {};
}

// The reference points into a static vector, so it stays valid after the call returns. Names are
// compared by content, since equal literals needn't share an address.
const test::ModelSample& sample(const char* name)
{
    for (const auto& s : test::modelSamples()) {
        if (qstrcmp(s.name, name) == 0)
            return s;
    }
    // A misspelt name fails the test here; the first sample is returned only because the reference
    // has to bind to something.
    ADD_FAILURE() << name;
    return test::modelSamples().front();
}

struct Styled {
    ModelLanguage language;
    ModelStyle style;
    // Follows the sample name and a dot to form a fixture's file name, and labels the style in
    // failure messages.
    const char* extension;
};

// A style added here needs a matching "worked" fixture, and a Kotlin or Swift one also needs a
// fixture for each of the six awkward samples.
const Styled allStyles[] = {
    {ModelLanguage::kotlin, ModelStyle::kotlinx, "kotlinx.kt"}, {ModelLanguage::kotlin, ModelStyle::gson, "gson.kt"},
    {ModelLanguage::swift, ModelStyle::codable, "swift"},       {ModelLanguage::java, ModelStyle::record, "record.java"},
    {ModelLanguage::java, ModelStyle::pojo, "pojo.java"},       {ModelLanguage::typescript, ModelStyle::interface, "interface.ts"},
    {ModelLanguage::typescript, ModelStyle::typeAlias, "type.ts"},
};

} // namespace

TEST(ModelRenderers, TheWorkedExamplesMatchByteForByte)
{
    // The suffix completes the name, so Kotlin with gson reads worked.gson.kt. The whole text is
    // compared, which makes the order of classes, the indentation and the final newline part of
    // the expectation.
    for (const Styled& s : allStyles) {
        const QString name = QStringLiteral("worked.") + QString::fromLatin1(s.extension);
        EXPECT_EQ(code(sample("worked").json, optionsFor(s.language, s.style)), fixture(name)) << name.toStdString();
    }
}

// Kotlin and Swift have no compiler here: their awkward samples are compared
// with fixtures read through by eye.
TEST(ModelRenderers, KotlinAndSwiftSamplesMatchTheirFixtures)
{
    // Six samples times the three Kotlin and Swift styles make 18 fixtures, such as
    // keywords.kotlinx.kt and nested.swift.
    for (const char* name : {"optional", "long", "conflicting", "keywords", "quoted", "nested"}) {
        for (const Styled& s : allStyles) {
            if (s.language != ModelLanguage::kotlin && s.language != ModelLanguage::swift)
                continue;
            const QString file = QString::fromLatin1(name) + u'.' + QString::fromLatin1(s.extension);
            EXPECT_EQ(code(sample(name).json, optionsFor(s.language, s.style)), fixture(file)) << file.toStdString();
        }
    }
}

TEST(ModelRenderers, TypesAndNamesPerLanguage)
{
    using L = ModelLanguage;
    using S = ModelStyle;
    // One document, the language and style to render it in, and a fragment the output must
    // contain. The last member has a default so that rows leave it out unless they want every
    // field optional.
    struct Row {
        const char* json;
        L language;
        S style;
        const char* line;
        bool allOptional = false;
    };
    // The newline that closes each fragment matters: it proves that nothing follows on that line.
    // For the conflicting kinds, "JsonElement?," directly before the newline shows that no "=
    // null" default was written, while the nullable number does expect one.
    const Row rows[] = {
        // Arrays of integers and nulls, of nulls only, and empty.
        {R"({"a": [1, null]})", L::kotlin, S::kotlinx, "    val a: List<Int?>,\n"},
        {R"({"a": [1, null]})", L::swift, S::codable, "    let a: [Int?]\n"},
        {R"({"a": [1, null]})", L::java, S::record, "    List<Integer> a\n"},
        {R"({"a": [1, null]})", L::typescript, S::interface, "  a: (number | null)[];\n"},
        {R"({"a": [null]})", L::kotlin, S::kotlinx, "    val a: List<JsonElement?>,\n"},
        {R"({"a": [null]})", L::swift, S::codable, "    let a: [JSONAny?]\n"},
        {R"({"a": [null]})", L::java, S::record, "    List<Object> a\n"},
        {R"({"a": [null]})", L::typescript, S::interface, "  a: unknown[];\n"},
        {R"({"a": []})", L::kotlin, S::gson, "    val a: List<Any?>,\n"},
        {R"({"a": []})", L::swift, S::codable, "    let a: [JSONAny]\n"},
        {R"({"a": []})", L::typescript, S::interface, "  a: unknown[];\n"},
        // Null alone, and a nullable number present in every sample.
        {R"({"a": null})", L::typescript, S::interface, "  a: unknown;\n"},
        {R"({"a": null})", L::java, S::pojo, "    private Object a;\n"},
        {R"([{"n": 1}, {"n": null}])", L::typescript, S::interface, "  n: number | null;\n"},
        {R"([{"n": 1}, {"n": null}])", L::java, S::record, "    Integer n\n"},
        {R"([{"n": 1.5}, {"n": null}])", L::java, S::pojo, "    private Double n;\n"},
        {R"([{"n": 1}, {"n": null}])", L::kotlin, S::kotlinx, "    val n: Int? = null,\n"},
        // Conflicting kinds, present everywhere: nullable type, no default.
        {R"([{"v": 1}, {"v": "x"}])", L::kotlin, S::kotlinx, "    val v: JsonElement?,\n"},
        {R"([{"v": 1}, {"v": "x"}])", L::swift, S::codable, "    let v: JSONAny\n"},
        // Long integers.
        {R"({"big": 3000000000})", L::kotlin, S::kotlinx, "    val big: Long,\n"},
        {R"({"big": 3000000000})", L::swift, S::codable, "    let big: Int\n"},
        {R"({"big": 3000000000})", L::java, S::record, "    long big\n"},
        // Keywords.
        {R"({"fun": 1})", L::kotlin, S::kotlinx, "data class Root(\n    val `fun`: Int,\n)\n"},
        {R"({"default": 1})", L::kotlin, S::kotlinx, "    val default: Int,\n"},
        {R"({"default": 1, "a_b": 2})", L::swift, S::codable, "        case `default`\n        case aB = \"a_b\"\n"},
        {R"({"class": 1})", L::java, S::pojo,
         "    @JsonProperty(\"class\")\n    private int class_;\n\n    public int getClass_() {\n        return class_;\n"
         "    }\n\n    public void setClass_(int class_) {\n        this.class_ = class_;\n    }\n"},
        {R"({"default": 1})", L::java, S::record, "    @JsonProperty(\"default\") int default_\n"},
        {R"({"class": 1})", L::typescript, S::interface, "  class: number;\n"},
        // Boolean accessors.
        {R"({"active": true})", L::java, S::pojo, "    public boolean isActive() {\n"},
        {R"({"isActive": true})", L::java, S::pojo, "    public boolean getIsActive() {\n"},
        {R"([{"active": true}, {}])", L::java, S::pojo, "    public Boolean getActive() {\n"},
        {R"({"island": true})", L::java, S::pojo, "    public boolean isIsland() {\n"},
        // Keys in string literals and quoted TypeScript keys.
        {R"({"a\"b\\c": 1})", L::kotlin, S::kotlinx, "    @SerialName(\"a\\\"b\\\\c\")\n"},
        {R"({"a\"b\\c": 1})", L::java, S::record, "    @JsonProperty(\"a\\\"b\\\\c\") int aBC\n"},
        {R"({"a\"b": 1})", L::typescript, S::interface, "  \"a\\\"b\": number;\n"},
        {R"({"user-name": 1, "user_name": 2, "$meta": 3})", L::typescript, S::typeAlias,
         "  \"user-name\": number;\n  user_name: number;\n  $meta: number;\n};\n"},
        // Empty objects.
        {R"({"e": {}})", L::java, S::record, "\nrecord E() {}\n"},
        {R"({"e": {}})", L::java, S::pojo, "\nclass E {\n}\n"},
        {R"({"e": {}})", L::typescript, S::interface, "\nexport interface E {\n}\n"},
        {R"({"e": {}})", L::kotlin, S::kotlinx, "data class E(\n)\n"},
        {R"({"e": {}})", L::swift, S::codable, "struct E: Codable {\n}\n"},
        // All fields optional.
        {R"({"a": 1, "b": [true]})", L::typescript, S::interface, "  a?: number;\n  b?: boolean[];\n", true},
    };
    // The check is a substring search, so a row says nothing about the rest of the output. The
    // full text is printed on failure to show what was generated instead.
    for (const Row& r : rows) {
        const QString out = code(r.json, optionsFor(r.language, r.style, r.allOptional));
        EXPECT_TRUE(out.contains(QString::fromUtf8(r.line)))
            << r.json << " in " << ModelLanguages::rawValue(r.language).toStdString() << ": expected\n"
            << r.line << "in\n" << out.toStdString();
    }

    // No arrays and no mapped keys: the Java file opens with the public type.
    EXPECT_TRUE(code(R"({"a": 1})", optionsFor(L::java, S::pojo)).startsWith(QStringLiteral("public class Root {\n")));
    // The key "a" is already a usable Swift name, so no mapping is written. The earlier row with
    // "a_b" shows the opposite case, where the key becomes aB and the cases are listed.
    EXPECT_FALSE(code(R"({"a": 1})", optionsFor(L::swift, S::codable)).contains(QStringLiteral("CodingKeys")));
    // Kotlin's imports stand even when nothing uses them.
    EXPECT_TRUE(code(R"({"a": 1})", optionsFor(L::kotlin, S::kotlinx))
                    .startsWith(QStringLiteral("import kotlinx.serialization.SerialName\n"
                                               "import kotlinx.serialization.Serializable\n\n@Serializable\n")));
    // Making everything optional changes Kotlin in two places, the question mark and the null
    // default. Swift, checked below, gets the question mark alone.
    const QString optional = code(R"({"a": 1, "b": "x"})", optionsFor(L::kotlin, S::kotlinx, true));
    EXPECT_TRUE(optional.contains(QStringLiteral("    val a: Int? = null,\n    val b: String? = null,\n")));
    EXPECT_TRUE(code(R"({"a": 1})", optionsFor(L::swift, S::codable, true)).contains(QStringLiteral("    let a: Int?\n")));
}

TEST(ModelsChoice, StoredValuesAndFileNames)
{
    using L = ModelLanguage;
    // A stored value that names no known language falls back to Kotlin. A style that doesn't
    // belong to the language falls back to that language's default, so "gson" gives codable for
    // Swift but is kept for Kotlin.
    EXPECT_EQ(ModelsChoice::language(QStringLiteral("cobol")), L::kotlin);
    EXPECT_EQ(ModelsChoice::language(QStringLiteral("typescript")), L::typescript);
    EXPECT_EQ(ModelsChoice::style(L::swift, QStringLiteral("gson")), ModelStyle::codable);
    EXPECT_EQ(ModelsChoice::style(L::kotlin, QStringLiteral("gson")), ModelStyle::gson);
    EXPECT_EQ(ModelsChoice::style(L::java, QStringLiteral("bogus")), ModelStyle::pojo);
    EXPECT_EQ(ModelsChoice::style(L::typescript, QStringLiteral("typeAlias")), ModelStyle::typeAlias);
    // TypeScript files take the property form of the root name and the others the type form, so
    // "my order" gives myOrder.ts but MyOrder.kt. An empty name means Root, whereas one made of
    // spaces has no words and ends up as Item.
    const struct {
        L language;
        const char* root;
        const char* file;
    } names[] = {
        {L::kotlin, "", "Root.kt"},          {L::swift, "Root", "Root.swift"},      {L::java, "Root", "Root.java"},
        {L::typescript, "Root", "root.ts"},  {L::kotlin, "my order", "MyOrder.kt"}, {L::typescript, "my order", "myOrder.ts"},
        {L::java, "   ", "Item.java"},       {L::typescript, "élan", "élan.ts"},
    };
    for (const auto& n : names)
        EXPECT_EQ(ModelsChoice::fileName(n.language, QString::fromUtf8(n.root)), QString::fromUtf8(n.file)) << n.root;
}

// A large body is read once on a worker; of requests made while it works,
// only the latest is delivered, and other options then cost no new reading.
TEST(ModelCodeWorker, ALargeBodyDeliversTheLatestRequestOnly)
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < 4000; ++i)
        json += QStringLiteral(R"({"id": %1, "first_name": "name %1", "tags": ["a", "b"]},)").arg(i);
    // Closes the array after the loop's trailing comma. This element lacks first_name and tags and
    // adds extra, so merging has to produce optional fields as well.
    json += QStringLiteral(R"({"id": 1, "extra": true}])");
    // A body within the limit would be generated inside request, and the checks on busy and on
    // dropped requests below would then test nothing.
    ASSERT_GT(json.size(), ModelCodeWorker::inlineLimit);

    ModelCodeWorker worker(json);
    QSignalSpy ready(&worker, &ModelCodeWorker::resultReady);
    ModelGenerator::Options options = optionsFor(ModelLanguage::kotlin, ModelStyle::kotlinx);
    // The event loop doesn't run between these calls, so all three requests are made before any
    // result can be delivered to this thread.
    for (const char* root : {"A", "Ab", "Abc"}) {
        options.rootName = QString::fromLatin1(root);
        worker.request(options);
    }
    EXPECT_TRUE(worker.busy());
    ASSERT_TRUE(ready.wait(60000));
    // Gives a second, unwanted delivery the chance to arrive before the signals are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 1);
    ASSERT_TRUE(worker.result());
    EXPECT_EQ(std::get<QString>(*worker.result()), std::get<QString>(ModelGenerator::generate(json, options)));
    EXPECT_TRUE(std::get<QString>(*worker.result()).contains(QStringLiteral("data class Abc(")));

    options.language = ModelLanguage::typescript;
    worker.request(options);
    // The spy still holds the first signal, but wait returns true only for a new one, so this
    // can't pass on the earlier delivery.
    ASSERT_TRUE(ready.wait(60000));
    EXPECT_EQ(std::get<QString>(*worker.result()), std::get<QString>(ModelGenerator::generate(json, options)));

    // Dropping the final bracket makes the document invalid. The failure must arrive through the
    // same signal as generated code, or a caller would wait for ever.
    ModelCodeWorker broken(json.left(json.size() - 1));
    QSignalSpy brokenReady(&broken, &ModelCodeWorker::resultReady);
    broken.request(options);
    ASSERT_TRUE(brokenReady.wait(60000));
    EXPECT_EQ(std::get<ModelGenerator::Failure>(*broken.result()), ModelGenerator::Failure::invalidJSON);

    // A small body is generated at once.
    ModelCodeWorker small(QStringLiteral("[1, 2]"));
    // There is no wait here: the result has to be in place when request returns. An array of
    // integers holds no object to build a class from, hence noObjectRoot.
    small.request(options);
    EXPECT_FALSE(small.busy());
    EXPECT_EQ(std::get<ModelGenerator::Failure>(*small.result()), ModelGenerator::Failure::noObjectRoot);
}

// Nesting as deep as the reader allows renders in every language.
TEST(ModelRenderers, DeepNestingRendersInEveryLanguage)
{
    QString arrays = QString(510, u'[') + QStringLiteral("{\"a\": 1}") + QString(510, u']');
    QString objects;
    // The keys run from k0 to k509, and the last one holds the number 1.
    for (int i = 0; i < 510; ++i)
        objects += QStringLiteral("{\"k%1\": ").arg(i);
    objects += u'1' + QString(510, u'}');
    for (const Styled& s : allStyles) {
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid throughout the call.
        const QString a = code(arrays.toUtf8().constData(), optionsFor(s.language, s.style));
        EXPECT_TRUE(a.contains(QStringLiteral("Root"))) << s.extension;
        const QString o = code(objects.toUtf8().constData(), optionsFor(s.language, s.style));
        // K508 is the deepest class, made from the object {"k509": 1}; k509 itself is a plain
        // number and gets none. Finding it shows that rendering reached the bottom.
        EXPECT_TRUE(o.contains(QStringLiteral("K508"))) << s.extension;
    }
}
