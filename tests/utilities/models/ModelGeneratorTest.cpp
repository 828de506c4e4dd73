#include "utilities/Printers.h"

#include "utilities/models/ModelGenerator.h"
#include "utilities/models/OrderedJSON.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

using K = ModelType::Kind;

ModelGenerator::Model model(const char* json, ModelGenerator::Options options = {})
{
    auto m = ModelGenerator::model(QString::fromUtf8(json), options);
    EXPECT_TRUE(std::holds_alternative<ModelGenerator::Model>(m)) << json;
    if (auto* built = std::get_if<ModelGenerator::Model>(&m))
        return *built;
    return {};
}

QStringList classNames(const ModelGenerator::Model& m)
{
    QStringList out;
    for (const ModelClass& c : m.classes)
        out << c.name;
    return out;
}

// "name:signature" with "?" for optional and "!" for missing, per field.
QStringList fields(const ModelClass& c)
{
    QStringList out;
    for (const ModelField& f : c.fields)
        out << f.key + u'>' + f.name + u':' + f.type.signature() + QString::fromLatin1(f.optional ? "?" : "") + QString::fromLatin1(f.missing ? "!" : "");
    return out;
}

ModelType typeOf(const char* json)
{
    return ModelType::infer(*OrderedJSON::parse(QString::fromUtf8(json)));
}

} // namespace

TEST(ModelGenerator, TheWorkedExample)
{
    const auto m = model(R"({"id": 7, "first_name": "Ann", "email": null, "address": {"city": "Oslo"},
                             "items": [{"id": 1, "name": "a"}, {"id": 2.5}]})");
    ASSERT_EQ(classNames(m), (QStringList{"Root", "Address", "Item"}));
    EXPECT_EQ(fields(m.classes[0]), (QStringList{"id>id:i", "first_name>firstName:s", "email>email:u??",
                                                 "address>address:{city:s}", "items>items:[{id:d,name?:s}]"}));
    EXPECT_EQ(fields(m.classes[1]), QStringList{"city>city:s"});
    EXPECT_EQ(fields(m.classes[2]), (QStringList{"id>id:d", "name>name:s?!"}));
    EXPECT_EQ(m.classes[0].fields[3].typeNames, (QMap<QString, QString>{{"", "Address"}}));
    EXPECT_EQ(m.classes[0].fields[4].typeNames, (QMap<QString, QString>{{"[]", "Item"}}));
    EXPECT_EQ(m.uses, (ModelGenerator::Uses{true, true}));
    const ModelField& email = m.classes[0].fields[2];
    EXPECT_EQ(email.type.kind, K::unknown);
    EXPECT_TRUE(email.type.nullable);
    EXPECT_TRUE(email.optional);
    EXPECT_FALSE(email.missing);
}

TEST(ModelGenerator, SiblingShapesAndNames)
{
    EXPECT_EQ(fields(model(R"({"b": 1, "a": 2})").classes[0]), (QStringList{"b>b:i", "a>a:i"}));

    const auto same = model(R"({"billing": {"city": "A"}, "shipping": {"city": "B"}})");
    EXPECT_EQ(classNames(same), (QStringList{"Root", "Billing"}));
    EXPECT_EQ(same.classes[0].fields[1].typeNames.value(""), QStringLiteral("Billing"));

    const auto reordered = model(R"({"billing": {"city": "A", "zip": "1"}, "shipping": {"zip": "2", "city": "B"}})");
    EXPECT_EQ(classNames(reordered), (QStringList{"Root", "Billing", "Shipping"}));

    const auto reserved = model(R"({"data": {"a": 1}, "type": {"b": 1}, "error": {"c": 1}, "result": {"d": 1},
                                    "user": {"e": 1}, "profile": {"user": {"f": 1}}})");
    EXPECT_EQ(classNames(reserved), (QStringList{"Root", "Data2", "Type2", "Error2", "Result2", "User", "Profile", "User2"}));

    // A nested shape like the root's but not the same is a class of its own.
    EXPECT_EQ(classNames(model(R"({"a": 1, "next": {"a": 2}})")), (QStringList{"Root", "Next"}));
    EXPECT_EQ(classNames(model(R"([{"a": 1}, {"a": 2, "child": {"a": 3}}])")), (QStringList{"Root", "Child"}));

    const auto props = model(R"({"user_id": 1, "userId": 2, "id": 3, "ID": 4, "": 5, "!": 6, "field2": 7})");
    EXPECT_EQ(fields(props.classes[0]), (QStringList{"user_id>userId:i", "userId>userId2:i", "id>id:i", "ID>id2:i",
                                                     ">field:i", "!>field2:i", "field2>field22:i"}));
    const auto empty = model(R"({"": {"x": 1}, "3d": {"y": 1}, "meta": {}})");
    EXPECT_EQ(classNames(empty), (QStringList{"Root", "Item", "Type3d", "Meta"}));
    EXPECT_TRUE(empty.classes[3].fields.isEmpty());
}

TEST(ModelGenerator, MergingElementsOfArrays)
{
    const struct {
        const char* json;
        const char* signature;
    } rows[] = {
        {"[1, 2.5]", "[d]"},
        {"[1, \"a\"]", "[a]"},
        {"[1, 3000000000]", "[l]"},
        {"[2147483647, -2147483648]", "[i]"},
        {"[2147483648]", "[l]"},
        {"[-2147483649]", "[l]"},
        {"[12345678901234567890]", "[l]"},
        {"[+5, 007]", "[i]"},
        {"[null, 1]", "[i?]"},
        {"[]", "[u]"},
        {"[[], [1]]", "[[i]]"},
        {"[true, null, false]", "[b?]"},
        {"[{\"a\": 1}, {\"a\": null, \"b\": \"x\"}]", "[{a:i?,b?:s}]"},
        {"[{\"a\": 1}, 2]", "[a]"},
        {"[[{\"a\": 1}], [{\"b\": 2}]]", "[[{a?:i,b?:i}]]"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(typeOf(row.json).signature(), QString::fromLatin1(row.signature)) << row.json;

    const auto m = model(R"({"people": [{"id": 1, "age": 3}, {"id": 2, "age": null}, {"id": 3}]})");
    EXPECT_EQ(fields(m.classes[1]), (QStringList{"id>id:i", "age>age:i??!"}));
    const auto nullOnly = model(R"({"rows": [{"v": null}, {"v": 1}]})");
    EXPECT_EQ(fields(nullOnly.classes[1]), QStringList{"v>v:i??"});

    ModelGenerator::Options all;
    all.allOptional = true;
    for (const ModelClass& c : model(R"({"a": 1, "b": {"c": [{"d": 1}]}})", all).classes)
        for (const ModelField& f : c.fields)
            EXPECT_TRUE(f.optional && f.missing) << f.key.toStdString();
}

TEST(ModelGenerator, RootsAndFailures)
{
    using F = ModelGenerator::Failure;
    const struct {
        const char* json;
        std::optional<F> failure;
    } rows[] = {
        {"", F::invalidJSON},   {"{", F::invalidJSON},    {"[1,]", F::invalidJSON}, {"42", F::noObjectRoot},
        {"null", F::noObjectRoot}, {"[]", F::noObjectRoot}, {"[null]", F::noObjectRoot}, {"[1, {}]", F::noObjectRoot},
        {"[[{\"a\": 1}]]", std::nullopt}, {"[null, {\"a\": 1}]", std::nullopt}, {"{}", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto m = ModelGenerator::model(QString::fromUtf8(row.json), {});
        if (row.failure)
            EXPECT_EQ(std::get_if<F>(&m) ? std::optional(std::get<F>(m)) : std::nullopt, row.failure) << row.json;
        else
            EXPECT_TRUE(std::holds_alternative<ModelGenerator::Model>(m)) << row.json;
    }
    EXPECT_EQ(classNames(model("[[{\"a\": 1}]]")), QStringList{"Root"});
    ModelGenerator::Options named;
    named.rootName = "my order";
    EXPECT_EQ(classNames(model("{}", named)), QStringList{"MyOrder"});
    named.rootName = "   ";
    EXPECT_EQ(classNames(model("{}", named)), QStringList{"Item"});
    named.rootName = "Data";
    EXPECT_EQ(classNames(model("{}", named)), QStringList{"Data2"});
    EXPECT_EQ(model(R"({"m": [[{"x": 1}]], "tags": ["a"]})").classes[0].fields[0].typeNames,
              (QMap<QString, QString>{{"[][]", "MItem"}}));
}

TEST(ModelGenerator, GenerateHandsTheModelToTheLanguagesRenderer)
{
    ModelGenerator::Options options;
    options.language = ModelLanguage::java;
    options.style = ModelStyle::record;
    QList<ModelClass> seen;
    ModelGenerator::RenderFlags flags;
    ModelLanguage language = ModelLanguage::kotlin;
    const auto renderer = [&](ModelLanguage l, const QList<ModelClass>& classes, const ModelGenerator::RenderFlags& f,
                              const ModelGenerator::Uses&) {
        language = l;
        seen = classes;
        flags = f;
        return QStringLiteral("rendered");
    };
    EXPECT_EQ(std::get<QString>(ModelGenerator::generate(R"({"a": {"b": 1}})", options, renderer)),
              QStringLiteral("rendered"));
    EXPECT_EQ(language, ModelLanguage::java);
    EXPECT_TRUE(flags.record);
    EXPECT_FALSE(flags.gson || flags.typeAlias);
    EXPECT_EQ(seen.size(), 2);
    options.style = ModelStyle::gson; // not a Java style: the default output
    ModelGenerator::generate("{}", options, renderer);
    EXPECT_FALSE(flags.gson || flags.record);
    EXPECT_EQ(std::get<ModelGenerator::Failure>(ModelGenerator::generate("1", options, renderer)),
              ModelGenerator::Failure::noObjectRoot);
    EXPECT_EQ(ModelLanguages::fromRawValue("typescript"), ModelLanguage::typescript);
    EXPECT_EQ(ModelLanguages::fromRawValue("Swift"), std::nullopt);
    EXPECT_EQ(ModelStyles::fromRawValue("typeAlias"), ModelStyle::typeAlias);
    EXPECT_EQ(ModelLanguages::styles(ModelLanguage::java), (QList<ModelStyle>{ModelStyle::pojo, ModelStyle::record}));
}

TEST(ModelGenerator, WideAndDeepDocumentsStayBounded)
{
    QByteArray wide = "{";
    for (int i = 0; i < 100000; ++i)
        wide += (i ? ",\"key_" : "\"key_") + QByteArray::number(i) + "\":{\"v\":" + QByteArray::number(i % 7) + "}";
    wide += "}";
    const auto m = ModelGenerator::model(QByteArrayView(wide), {});
    ASSERT_TRUE(std::holds_alternative<ModelGenerator::Model>(m));
    const auto& built = std::get<ModelGenerator::Model>(m);
    EXPECT_EQ(built.classes.size(), 2);
    EXPECT_EQ(built.classes[0].fields.size(), 100000);
    EXPECT_EQ(built.classes[0].fields.last().name, QStringLiteral("key99999"));

    QByteArray many = "[";
    for (int i = 0; i < 20000; ++i)
        many += (i ? ",{\"k" : "{\"k") + QByteArray::number(i) + "\":1}";
    many += "]";
    const auto distinct = ModelGenerator::model(QByteArrayView(many), {});
    ASSERT_TRUE(std::holds_alternative<ModelGenerator::Model>(distinct));
    EXPECT_EQ(std::get<ModelGenerator::Model>(distinct).classes[0].fields.size(), 20000);

    QByteArray deep;
    for (int i = 0; i < 510; ++i)
        deep += "{\"child\":";
    deep += "{}" + QByteArray(510, '}');
    const auto d = ModelGenerator::model(QByteArrayView(deep), {});
    ASSERT_TRUE(std::holds_alternative<ModelGenerator::Model>(d));
    EXPECT_EQ(std::get<ModelGenerator::Model>(d).classes.size(), 511);
}
