// The request and checks editors' rules: what a new URL text does to the
// store, the variable preview, the tab titles, the preset checks, the schema
// texts and the validator's value codec.

#include "api/ApiChecksLogic.h"
#include "api/ApiEditorLogic.h"
#include "json/JSONValue.h"

#include "api/ApiStoreSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace mirelto;
using namespace mirelto::test;

namespace {

using Form = ApiEditorLogic::Preview::Form;

TEST(ApiEditorLogic, PreviewListsMissingNamesInOrderAndNeverTheGeneratedOnes)
{
    ApiVariables vars;
    vars.values = {{"base", "https://api.test"}, {"id", "7"}};
    ApiVariables onlyBase;
    onlyBase.values = {{"base", "https://api.test"}};
    struct Case {
        const char* url;
        const ApiVariables& vars;
        Form form;
        QStringList missing;
        QString resolved;
    };
    const Case cases[] = {
        {"https://api.test/users", vars, Form::none, {}, {}},
        {"https://api.test/{{}}", vars, Form::none, {}, {}},
        {"{{base}}/users/{{id}}", onlyBase, Form::warning, {"id"}, {}},
        {"{{base}}/users/{{id}}", vars, Form::resolved, {}, "https://api.test/users/7"},
        {"{{ token }}/{{token}}", vars, Form::warning, {"token", "token"}, {}},
        {"{{Base}}/{{$uuid}}/{{$nothingKnown}}", vars, Form::warning, {"Base"}, {}},
        {"https://api.test/?t={{$timestamp}}", ApiVariables {}, Form::resolved, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const ApiEditorLogic::Preview p = ApiEditorLogic::preview(c.url, c.vars);
        EXPECT_EQ(p.form, c.form);
        EXPECT_EQ(p.missing, c.missing);
        if (!c.resolved.isEmpty()) {
            EXPECT_EQ(p.resolved, c.resolved);
        }
    }
    const ApiEditorLogic::Preview stamp = ApiEditorLogic::preview("https://api.test/?t={{$timestamp}}", {});
    EXPECT_FALSE(stamp.resolved.contains("{{")) << stamp.resolved.toStdString();
    EXPECT_EQ(ApiEditorLogic::missingText({"id", "id"}), "No value for: {{id}}, {{id}}");
}

TEST(ApiEditorLogic, TabTitlesCountWhatIsSent)
{
    ApiRequest r = ApiRequest::make();
    EXPECT_EQ(ApiEditorLogic::tabTitles(r), (QStringList {"Params", "Headers", "Body", "Auth", "Checks"}));
    r.params = {ApiPair::make("a", "1"), ApiPair::make("", "only value"), ApiPair::make("off", "x", false),
                ApiPair::make("", "")};
    r.headers = {ApiPair::make("off", "", false)};
    r.bodyKind = ApiBodyKind::json;
    r.auth.kind = ApiAuthKind::basic;
    ApiCheck disabled = ApiCheck::make();
    disabled.enabled = false;
    r.checks = {disabled};
    r.captures = {ApiCapture::make()};
    EXPECT_EQ(ApiEditorLogic::tabTitles(r),
              (QStringList {"Params 2", "Headers", "Body \u2022", "Auth \u2022", "Checks 2"}));
}

class ApiEditorStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(ApiClient::folder()).removeRecursively();
        ApiRequest named = namedRequest("Create user", "https://old.test/x");
        named.checks = {ApiCheck::make()};
        named.captures = {ApiCapture::make()};
        id = named.id;
        writeWorkspace({{collectionOf("A", {named})}, {}, std::nullopt});
        client = readyClient();
    }
    ApiRequest stored() const { return *client->request(id); }

    std::unique_ptr<ApiClient> client;
    QString id;
};

TEST_F(ApiEditorStoreTest, APastedCommandImportsIntoTheRequestAndKeepsItsNameAndChecks)
{
    const ApiRequest before = stored();
    // Written the way browsers copy a request: continuations, several -H,
    // --data-raw and --compressed.
    const QString pasted = "   curl 'https://api.test/users?page=2&limit=5' \\\n"
                           "  -H 'accept: application/json' \\\n"
                           "  -H 'content-type: application/json' \\\n"
                           "  -H 'x-trace: 1' \\\n"
                           "  --data-raw '{\"name\":\"Jane\"}' \\\n"
                           "  --compressed\n";
    EXPECT_TRUE(ApiEditorLogic::enterURL(*client, id, pasted));
    const ApiRequest r = stored();
    EXPECT_EQ(r.id, before.id);
    EXPECT_EQ(r.name, "Create user");
    EXPECT_EQ(r.checks, before.checks);
    EXPECT_EQ(r.captures, before.captures);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://api.test/users?page=2&limit=5");
    EXPECT_EQ(r.body, "{\"name\":\"Jane\"}");
    // The Content-Type header becomes the JSON body kind.
    EXPECT_EQ(r.bodyKind, ApiBodyKind::json);
    EXPECT_EQ(ApiEditorLogic::tabTitles(r),
              (QStringList {"Params 2", "Headers 2", "Body \u2022", "Auth", "Checks 2"}));
    EXPECT_FALSE(client->draft());
}

TEST_F(ApiEditorStoreTest, AnyOtherTextIsStoredAsTypedWithItsParams)
{
    const QString texts[] = {"curlx https://a.test", "Curl https://a.test", "CURL https://a.test",
                             "curl", "curl -X", " https://a.test/?q=1 \n"};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(ApiEditorLogic::enterURL(*client, id, text));
        EXPECT_EQ(stored().url, text);
        EXPECT_EQ(stored().name, "Create user");
        EXPECT_FALSE(client->draft());
    }
    ASSERT_EQ(stored().params.size(), 1u);
    EXPECT_EQ(stored().params[0].key, "q");
}

TEST_F(ApiEditorStoreTest, ABigPasteIsReadWhole)
{
    const QString body(1 << 20, QLatin1Char('x'));
    EXPECT_TRUE(ApiEditorLogic::enterURL(*client, id, "curl https://api.test/big --data-raw '" + body + "'"));
    EXPECT_EQ(stored().body.size(), body.size());
    const QString text = "https://api.test/?" + QString(10 << 20, QLatin1Char('a'));
    EXPECT_FALSE(ApiEditorLogic::enterURL(*client, id, text));
    EXPECT_EQ(stored().url.size(), text.size());
}

TEST_F(ApiEditorStoreTest, TheCopiedCommandIsNoneForAVanishedRequest)
{
    ApiCollection c = client->collections()[0];
    ApiRequest r = stored();
    r.url = "https://{{host}}/x";
    client->update(r);
    c = client->collections()[0];
    c.variables = {ApiPair::make("host", "api.test")};
    client->setCollections({c});
    const std::optional<QString> text = ApiEditorLogic::curlText(*client, id);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains("https://api.test/x")) << text->toStdString();
    client->remove(id);
    EXPECT_FALSE(ApiEditorLogic::curlText(*client, id));
}

TEST(ApiChecksLogic, EachPresetIsItsTableRowWithAFreshId)
{
    const auto& table = ApiChecksLogic::presets();
    struct Row {
        const char* title;
        ApiCheckKind kind;
        const char* path;
        CheckOp op;
        const char* value;
    };
    const Row rows[] = {
        {"Status = 200", ApiCheckKind::status, "", CheckOp::equals, "200"},
        {"Status is 2xx", ApiCheckKind::status, "", CheckOp::contains, "2xx"},
        {"Time under 500 ms", ApiCheckKind::time, "", CheckOp::equals, "500"},
        {"JSON field", ApiCheckKind::json, "data.id", CheckOp::exists, ""},
        {"Header", ApiCheckKind::header, "Content-Type", CheckOp::contains, "json"},
        {"Body contains", ApiCheckKind::body, "", CheckOp::contains, ""},
        {"Field format: email, UUID, date…", ApiCheckKind::validate, "data.email", CheckOp::equals, "email"},
        {"JSON Schema", ApiCheckKind::schema, "", CheckOp::equals, nullptr},
    };
    ASSERT_EQ(table.size(), std::size(rows));
    QSet<QString> ids;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(table[i].title, QString::fromUtf8(rows[i].title));
        EXPECT_EQ(table[i].dividerBefore, i == 6);
        for (int twice = 0; twice < 2; ++twice) {
            const ApiCheck c = ApiChecksLogic::presetCheck(table[i], std::nullopt);
            EXPECT_TRUE(c.enabled);
            EXPECT_EQ(c.kind, rows[i].kind);
            EXPECT_EQ(c.path, rows[i].path);
            EXPECT_EQ(c.op, rows[i].op);
            EXPECT_EQ(c.value, rows[i].value ? QString::fromUtf8(rows[i].value) : ApiChecksLogic::defaultSchemaText());
            EXPECT_FALSE(ids.contains(c.id));
            ids.insert(c.id);
        }
    }
}

TEST(ApiChecksLogic, SchemaTexts)
{
    EXPECT_EQ(ApiChecksLogic::defaultSchemaText().toUtf8(),
              QByteArray("{\n"
                         "  \"type\": \"object\",\n"
                         "  \"required\": [\"id\"],\n"
                         "  \"properties\": {\n"
                         "    \"id\": { \"type\": \"integer\" }\n"
                         "  }\n"
                         "}"));
    EXPECT_TRUE(ApiChecksLogic::schemaReads(ApiChecksLogic::defaultSchemaText()));

    ApiResponse response;
    response.data = R"({"id": 1, "ok": true})";
    const std::optional<JSONValue> body = ApiChecksLogic::parsedBody(&response);
    ASSERT_TRUE(body);
    const QString text = ApiChecksLogic::presetCheck(ApiChecksLogic::presets().back(), body).value;
    EXPECT_EQ(text, "{\n"
                    "  \"properties\": {\n"
                    "    \"id\": {\n"
                    "      \"type\": \"integer\"\n"
                    "    },\n"
                    "    \"ok\": {\n"
                    "      \"type\": \"boolean\"\n"
                    "    }\n"
                    "  },\n"
                    "  \"required\": [\n"
                    "    \"id\",\n"
                    "    \"ok\"\n"
                    "  ],\n"
                    "  \"type\": \"object\"\n"
                    "}");
    for (const char* notJSON : {"<html></html>", "", "42", "true"}) {
        response.data = notJSON;
        EXPECT_FALSE(ApiChecksLogic::parsedBody(&response)) << notJSON;
        EXPECT_FALSE(ApiChecksLogic::schemaReads(notJSON)) << notJSON;
    }
    EXPECT_FALSE(ApiChecksLogic::parsedBody(nullptr));
    EXPECT_TRUE(ApiChecksLogic::schemaReads("[]"));
    EXPECT_EQ(ApiChecksLogic::schemaText(JSONValue(QStringLiteral("as is"))), "as is");
}

TEST(ApiChecksLogic, ValidatorCodecAndFieldsByKind)
{
    using ApiChecksLogic::readValidator;
    using ApiChecksLogic::writeValidator;
    struct Read {
        const char* value;
        ApiValidator validator;
        const char* pattern;
    };
    for (const Read& c : {Read {"email", ApiValidator::email, ""}, Read {"regex:", ApiValidator::regex, ""},
                          Read {"regex:^[A-Z]{2}\\d+$", ApiValidator::regex, "^[A-Z]{2}\\d+$"},
                          Read {"foo", ApiValidator::notEmpty, ""}, Read {"Email", ApiValidator::notEmpty, ""},
                          Read {"", ApiValidator::notEmpty, ""}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(readValidator(c.value).validator, c.validator);
        EXPECT_EQ(readValidator(c.value).pattern, c.pattern);
    }
    EXPECT_EQ(writeValidator(ApiValidator::regex, {}), "regex:");
    EXPECT_EQ(writeValidator(ApiValidator::regex, "a+"), "regex:a+");
    EXPECT_EQ(writeValidator(ApiValidator::number, "a+"), "number");
    EXPECT_EQ(ApiChecksLogic::writePattern("x"), "regex:x");

    using ApiChecksLogic::Tail;
    struct Fields {
        ApiCheckKind kind;
        CheckOp op;
        Tail tail;
        const char* hint;
    };
    for (const Fields& f : {Fields {ApiCheckKind::status, CheckOp::equals, Tail::operatorAndValue, ""},
                            Fields {ApiCheckKind::status, CheckOp::exists, Tail::operatorOnly, ""},
                            Fields {ApiCheckKind::time, CheckOp::exists, Tail::timeValue, ""},
                            Fields {ApiCheckKind::header, CheckOp::contains, Tail::operatorAndValue, "Content-Type"},
                            Fields {ApiCheckKind::json, CheckOp::exists, Tail::operatorOnly, "data.items[0].id"},
                            Fields {ApiCheckKind::body, CheckOp::exists, Tail::operatorOnly, ""},
                            Fields {ApiCheckKind::validate, CheckOp::exists, Tail::validator, "data.items[0].id"},
                            Fields {ApiCheckKind::schema, CheckOp::equals, Tail::gap, ""}}) {
        ApiCheck c = ApiCheck::make();
        c.kind = f.kind;
        c.op = f.op;
        EXPECT_EQ(ApiChecksLogic::tail(c), f.tail) << rawValue(f.kind).toStdString();
        EXPECT_EQ(ApiChecksLogic::pathHint(f.kind), f.hint) << rawValue(f.kind).toStdString();
    }
}

} // namespace
