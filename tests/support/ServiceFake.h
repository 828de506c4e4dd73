#pragma once

#include "platform/Defaults.h"
#include "json/JSONValue.h"
#include "support/HTTPTestServer.h"

#include <QString>
#include <QTest>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace mirelto::test {

// The product's service on loopback: points "service.api" of the standard
// store at itself, answers first from a queue of scripted replies, then with
// the default answer, and can hold requests unanswered until release().
class ServiceFake {
public:
    explicit ServiceFake(HTTPTestServer::Tls tls = HTTPTestServer::Tls::off) : server_(tls)
    {
        server_.setHandler([this](const ServerRequest& request) { return answer(request); });
    }
    virtual ~ServiceFake() { shutdown(); }
    ServiceFake(const ServiceFake&) = delete;
    ServiceFake& operator=(const ServiceFake&) = delete;

    bool start()
    {
        if (!server_.start())
            return false;
        Defaults::standard().setString(QStringLiteral("service.api"), server_.url(QString()));
        return true;
    }

    // The answer once the queued ones are used up; runs on the server's thread.
    void setDefault(std::function<ServerReply(const ServerRequest&)> reply)
    {
        std::lock_guard guard(mutex_);
        default_ = std::move(reply);
    }
    // Answers the next request that nothing queued earlier answers.
    void queue(ServerReply reply)
    {
        std::lock_guard guard(mutex_);
        queued_.push_back(std::move(reply));
    }
    void hold()
    {
        std::lock_guard guard(mutex_);
        held_ = true;
    }
    void release()
    {
        {
            std::lock_guard guard(mutex_);
            held_ = false;
        }
        wake_.notify_all();
    }

    std::vector<ServerRequest> requests() const { return server_.requests(); }
    // Keeps the event loop turning while it waits.
    bool waitForRequests(size_t count) const
    {
        return QTest::qWaitFor([&] { return server_.requests().size() >= count; }, 30000);
    }
    HTTPTestServer& server() { return server_; }

    static JSONValue body(const ServerRequest& request)
    {
        auto parsed = JSONValue::parseUtf8(request.body);
        return parsed.value ? *parsed.value : JSONValue();
    }

protected:
    // Lets held requests go and ends the server's threads, which use this
    // object's members; a subclass with members of its own calls it first.
    void shutdown()
    {
        release();
        server_.stop();
    }

private:
    ServerReply answer(const ServerRequest& request)
    {
        std::unique_lock guard(mutex_);
        wake_.wait(guard, [this] { return !held_; });
        if (!queued_.empty()) {
            ServerReply reply = std::move(queued_.front());
            queued_.pop_front();
            return reply;
        }
        if (default_)
            return default_(request);
        return ServerReply::text(200, "{}", "application/json");
    }

    HTTPTestServer server_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ServerReply> queued_;
    std::function<ServerReply(const ServerRequest&)> default_;
    bool held_ = false;
};

} // namespace mirelto::test
