#pragma once

#include "support/StorePeer.h"
#include "support/StoreTestSupport.h"

#include "account/DeviceIdentity.h"
#include "localisation/L10n.h"
#include "support/TestSupport.h"

#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace mirelto::test {

// The real store and link server on a free loopback port, with an
// independent client playing the apps.
struct StoreLink : ::testing::Test {
    quint16 port = test::freePort();
    std::unique_ptr<AppStore> store;
    std::unique_ptr<StorePeer> peer;

    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        store = std::make_unique<AppStore>(port);
        store->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->serverOK(); }, 10000))
            << "link server not listening: " << store->serverError().toStdString();
        peer = std::make_unique<StorePeer>(port);
        ASSERT_TRUE(peer->running()) << peer->error().toStdString();
    }
    void TearDown() override
    {
        peer.reset();
        store.reset();
        if (heldCertificate_) {
            std::lock_guard guard(DeviceIdentity::shared().lock);
            DeviceIdentity::shared().stored.clear();
        }
    }

    // Opens a link that says hello and returns the device it registered as.
    QUuid app(const QString& name, const JSONValue& hello, bool secure = false)
    {
        // The desktop answers a secure handshake only while it holds a certificate.
        if (secure) {
            std::lock_guard guard(DeviceIdentity::shared().lock);
            if (DeviceIdentity::shared().stored.isEmpty()) {
                DeviceIdentity::shared().stored = QStringLiteral("test-certificate");
                heldCertificate_ = true;
            }
        }
        EXPECT_TRUE(peer->open(name, secure)) << peer->error().toStdString();
        EXPECT_TRUE(peer->send(name, hello)) << peer->error().toStdString();
        // The rules answer is written while the store registers the app.
        EXPECT_TRUE(peer->waitForKind(name, QStringLiteral("rules"))) << "no rules answer on " << name.toStdString();
        const QString key = hello.value(u"app").toString(QStringLiteral("App")) + u'|'
            + hello.value(u"platform").toString() + u'|' + hello.value(u"device").toString()
            + (hello.value(u"tab").toString().isEmpty() ? QString() : u'|' + hello.value(u"tab").toString());
        for (const Device& d : store->devices()) {
            if (d.key == key)
                return d.id;
        }
        ADD_FAILURE() << "no device with key " << key.toStdString();
        return {};
    }
    // Sends and waits until the store has taken the message in.
    void deliver(const QString& name, const JSONValue& message, const std::function<bool()>& arrived)
    {
        ASSERT_TRUE(peer->send(name, message)) << peer->error().toStdString();
        ASSERT_TRUE(QTest::qWaitFor(arrived, 60000)) << message.minified().toStdString();
    }
    // A marker error line: once it is in the store, everything sent before it is too.
    void sync(const QString& name)
    {
        const QString marker = QUuid::createUuid().toString();
        deliver(name, JSONValue::object({{"t", "error"}, {"msg", marker}}),
                [&] { return !store->errors().empty() && store->errors().back().message == marker; });
    }

private:
    bool heldCertificate_ = false;
};

// Two apps "Shop" of one platform: device "one" on link "A", selected, and
// device "two" on link "B".
struct TwoDevices : StoreLink {
    explicit TwoDevices(QString platform = QStringLiteral("ios")) : platform_(std::move(platform)) {}

    QUuid a;
    QUuid b;

    void SetUp() override
    {
        StoreLink::SetUp();
        a = app(QStringLiteral("A"), hello(u"one"));
        b = app(QStringLiteral("B"), hello(u"two"));
        store->setSelectedDevice(a);
    }
    QUuid device(const QString& link) const { return link == u"A" ? a : b; }
    // The next frame of `kind` the link got, after those read before.
    JSONValue next(const QString& link, const QString& kind)
    {
        const auto got = peer->waitForKind(link, kind, seen_[{link, kind}]++);
        EXPECT_TRUE(got) << "no " << kind.toStdString() << " frame on " << link.toStdString();
        return got ? got->msg : JSONValue();
    }

private:
    JSONValue hello(QStringView device) const
    {
        return JSONValue::object({{"t", "hello"}, {"app", "Shop"}, {"platform", platform_}, {"device", device.toString()}});
    }

    QString platform_;
    std::map<std::pair<QString, QString>, int> seen_;
};

} // namespace mirelto::test
