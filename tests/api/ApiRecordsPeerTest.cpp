// Record files against Python's json module: Python reads what the records
// write, and the records read what Python writes.

#include "api/ApiCollection.h"

#include "support/TestSupport.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace mirelto;

namespace {

// Each test runs the same Python script with a mode word and a file path in a temporary directory,
// so python3 and the source tree must be there at run time. In one direction the C++ records are
// written out and the script's "check" mode prints a tally of what it read. In the other the
// script's "write" mode makes the file, which is parsed and read back into a collection.
const QString peer = QStringLiteral(MIRELTO_SOURCE_DIR "/tests/api/records_peer.py");

TEST(ApiRecordsPeer, PythonReadsEveryMemberWithSortedKeysAndPlainSlashes)
{
    ApiRequest request = ApiRequest::make(QStringLiteral("a/b"), QStringLiteral("POST"), QStringLiteral("https://h/x/y"));
    request.params = {ApiPair::make(QStringLiteral("p"), QStringLiteral("1/2"))};
    request.headers = {ApiPair::make(QStringLiteral("Accept"), QStringLiteral("*/*"))};
    request.form = {ApiPair::make(QStringLiteral("f"), QStringLiteral("~/f.png"), true, true)};
    request.checks = {ApiCheck::make()};
    request.captures = {ApiCapture::make()};
    ApiCollection collection = ApiCollection::make(QStringLiteral("Shop"));
    collection.requests = {request, ApiRequest::make()};
    collection.variables = {ApiPair::make(QStringLiteral("base"), QStringLiteral("http://h"))};
    ApiEnvironment environment = ApiEnvironment::make(QStringLiteral("Dev"));
    environment.variables = {ApiPair::make(QStringLiteral("t"), {})};

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JSONValue::object({{QStringLiteral("collection"), collection.toJSON()},
                                  {QStringLiteral("environment"), environment.toJSON()}})
                   .toPrettyJson());
    // Closing flushes QFile's buffer, so the script sees the whole document when it opens the
    // path.
    file.close();

    const auto result = test::run(QStringLiteral("python3"), {peer, QStringLiteral("check"), path});
    // The script's error output is added to the failure, as the exit code alone would not tell
    // which member it rejected.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The tally is compared as exact text. The five pairs are one param, one header, one form row,
    // one collection variable and one environment variable; auth is 2 because each of the two
    // requests writes its own, even the untouched one.
    EXPECT_EQ(result.out.trimmed(), R"({"auth": 2, "capture": 1, "check": 1, "collection": 1, "environment": 1, "pair": 5, "request": 2})");
}

TEST(ApiRecordsPeer, WhatPythonWritesReadsLeniently)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("python.json"));
    const auto result = test::run(QStringLiteral("python3"), {peer, QStringLiteral("write"), path});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto parsed = JSONValue::parseUtf8(file.readAll());
    // A fatal check, because the optional is dereferenced just below.
    ASSERT_TRUE(parsed.value) << parsed.error.toStdString();
    const auto c = ApiCollection::fromJSON(*parsed.value);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, "C-1");
    EXPECT_TRUE(c->open);
    ASSERT_EQ(c->variables.size(), 1u);
    EXPECT_TRUE(c->variables[0].enabled);
    EXPECT_EQ(c->variables[0].value, "http://h/v1");
    // Sizes are asserted before indexing, so a list that read as empty ends the test rather than
    // reading out of range.
    ASSERT_EQ(c->requests.size(), 2u);

    const ApiRequest& r = c->requests[0];
    EXPECT_EQ(r.id, "R-1");
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url, "http://h/a/b?x=1");
    EXPECT_EQ(r.bodyKind, ApiBodyKind::none);
    EXPECT_EQ(r.body, "");
    ASSERT_EQ(r.params.size(), 1u);
    EXPECT_FALSE(r.params[0].file);
    EXPECT_TRUE(r.headers.empty());
    EXPECT_TRUE(r.form.empty());
    EXPECT_EQ(r.auth.kind, ApiAuthKind::basic);
    EXPECT_EQ(r.auth.username, "u");
    EXPECT_EQ(r.auth.password, "");
    EXPECT_FALSE(r.auth.inQuery);
    ASSERT_EQ(r.checks.size(), 1u);
    EXPECT_EQ(r.checks[0].kind, ApiCheckKind::header);
    EXPECT_EQ(r.checks[0].op, CheckOp::contains);
    EXPECT_EQ(r.checks[0].value, "");
    EXPECT_FALSE(r.checks[0].enabled);
    ASSERT_EQ(r.captures.size(), 1u);
    EXPECT_TRUE(r.captures[0].fromHeader);

    const ApiRequest& second = c->requests[1];
    EXPECT_EQ(second.name, "second");
    // Auth carries no id, so a whole-record comparison with a default one works here.
    EXPECT_EQ(second.auth, ApiAuth());
    EXPECT_TRUE(second.checks.empty());
}

} // namespace
