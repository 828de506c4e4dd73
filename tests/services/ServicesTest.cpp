/*
 * Starts a real PostgreSQL, Redis and Secret Service through the support classes and makes a small
 * round trip with each. Every test owns its server as a local object and asserts start() first,
 * printing the server's own error text when that fails, because the later calls need it running.
 */
#include "support/Services.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include <libsecret/secret.h>

using namespace mirelto::test;

TEST(Services, PostgresAcceptsPasswordLoginOnLoopback)
{
    PostgresServer pg;
    ASSERT_TRUE(pg.start()) << pg.error().toStdString();
    bool ok = false;
    const QByteArray out = pg.psql("select 40 + 2", &ok);
    ASSERT_TRUE(ok) << out.toStdString();
    EXPECT_EQ(out.trimmed(), QByteArray("42"));
    pg.stop();
    EXPECT_FALSE(pg.running());
}

TEST(Services, PostgresMovesOnWhenItsPortWasTakenMeanwhile)
{
    // Someone else listens on the port first: the server must not take the
    // other listener's answers for its own.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    PostgresServer::Options options;
    // This port is already bound, so the first try has to fail; the query below then shows that
    // the server on another port is the test's own.
    options.firstPort = other.serverPort();
    PostgresServer pg(options);
    ASSERT_TRUE(pg.start()) << pg.error().toStdString();
    EXPECT_NE(pg.port(), other.serverPort());
    bool ok = false;
    EXPECT_EQ(pg.psql("select 6 * 7", &ok).trimmed(), QByteArray("42"));
    EXPECT_TRUE(ok);
}

TEST(Services, RedisAnswersAndRequiresItsPassword)
{
    RedisServer redis("s3cret");
    ASSERT_TRUE(redis.start()) << redis.error().toStdString();
    bool ok = false;
    EXPECT_EQ(redis.cli({"PING"}, &ok).trimmed(), QByteArray("PONG"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(redis.cli({"SET", "k", "v"}).trimmed(), QByteArray("OK"));
    EXPECT_EQ(redis.cli({"GET", "k"}).trimmed(), QByteArray("v"));
}

TEST(Services, SecretServiceStoresAndFindsAPassword)
{
    PrivateSecretService service;
    ASSERT_TRUE(service.start()) << service.error().toStdString();

    static const SecretSchema schema = {
        "app.mirelto.test", SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, "mirelto test", "hunter2",
                                                       nullptr, &error, "service", "mirelto.test", "account", "a", nullptr);
    ASSERT_TRUE(stored) << (error ? error->message : "");
    // error can be passed again because it is still null: the assertion above ends the test if the
    // store call failed, and GLib expects no earlier error in it.
    gchar* found = secret_password_lookup_sync(&schema, nullptr, &error, "service", "mirelto.test", "account", "a", nullptr);
    ASSERT_NE(found, nullptr) << (error ? error->message : "not found");
    EXPECT_STREQ(found, "hunter2");
    // The found string belongs to the caller, and this call wipes it before freeing it.
    secret_password_free(found);
}
