#pragma once

#include "json/JSONValue.h"
#include "support/ServiceFake.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace mirelto::test {

// A reply of the account service.
inline ServerReply jsonReply(int status, const JSONValue& body)
{
    return ServerReply::text(status, body.toCompactJson(), "application/json");
}

inline ServerReply okReply(JSONValue body = JSONValue::object())
{
    body.insert(QStringLiteral("ok"), true);
    return jsonReply(200, body);
}

// The account service as far as a signed-in client needs it, answering what
// no test queued: key registrations are remembered and listed by GET /me,
// so adoptions and refreshes find this computer's key; GET /me/sessions lists
// one current session; once set, the share lists and the shares that
// GET /shares/ID opens are served too; anything else succeeds with nothing
// in it.
class AccountServiceFake : public ServiceFake {
public:
    AccountServiceFake()
    {
        setDefault([this](const ServerRequest& request) {
            std::lock_guard guard(stateMutex_);
            const QByteArray path = request.path();
            if (request.method == "PUT" && path == "/v1/account/me/keys") {
                JSONValue key = body(request);
                key.insert(QStringLiteral("id"), double(keys_.size() + 5));
                keys_.append(key);
                return okReply(JSONValue::object({{"key", key}}));
            }
            if (request.method == "GET" && path == "/v1/account/me")
                return okReply(JSONValue::object({{"user", user_}, {"keys", keys_}}));
            if (request.method == "GET" && path == "/v1/account/shares" && sent_)
                return okReply(JSONValue::object({{"shares", *sent_}}));
            if (request.method == "GET" && path == "/v1/account/shares/inbox" && inbox_)
                return okReply(JSONValue::object({{"shares", *inbox_}}));
            if (request.method == "GET" && path.startsWith("/v1/account/shares/") && !shares_.empty()) {
                const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(19)));
                if (const auto found = shares_.find(id); found != shares_.end())
                    return okReply(JSONValue::object({{"share", found->second}}));
                return jsonReply(404, JSONValue::object({{"error", "not_found"}, {"message", "This share is gone."}}));
            }
            if (request.method == "GET" && path == "/v1/account/me/sessions")
                return okReply(JSONValue::object({{"sessions", sessions_}}));
            return okReply();
        });
    }
    ~AccountServiceFake() override { shutdown(); }

    static JSONValue user(const char* email = "ada@example.com", bool twoFactor = false)
    {
        return JSONValue::object({{"id", 7}, {"email", email}, {"name", "Ada"}, {"twoFactor", twoFactor}});
    }
    // A completed sign-in.
    static ServerReply signedIn(const QString& token = QStringLiteral("mxs_session1"))
    {
        return okReply(JSONValue::object({{"token", token}, {"user", user()}}));
    }
    // The user GET /me describes.
    void setUser(JSONValue record)
    {
        std::lock_guard guard(stateMutex_);
        user_ = std::move(record);
    }

    // What GET /me/sessions lists.
    void setSessions(JSONValue list)
    {
        std::lock_guard guard(stateMutex_);
        sessions_ = std::move(list);
    }
    // A key of another device, listed by GET /me before this computer's.
    void addKey(JSONValue key)
    {
        std::lock_guard guard(stateMutex_);
        keys_.append(std::move(key));
    }

    // What GET /shares and GET /shares/inbox list.
    void setShareLists(JSONValue sent, JSONValue inbox)
    {
        std::lock_guard guard(stateMutex_);
        sent_ = std::move(sent);
        inbox_ = std::move(inbox);
    }
    // What GET /shares/ID answers for `id`; other ids are not found.
    void setShare(const QString& id, JSONValue share)
    {
        std::lock_guard guard(stateMutex_);
        shares_[id] = std::move(share);
    }

private:
    std::mutex stateMutex_;
    std::optional<JSONValue> sent_;
    std::optional<JSONValue> inbox_;
    std::map<QString, JSONValue> shares_;
    JSONValue user_ = user();
    JSONValue keys_ = JSONValue::array();
    JSONValue sessions_ =
        JSONValue::array({JSONValue::object({{"id", "s1"}, {"device", "Desk"}, {"current", true}})});
};

// One request as the account client must send it.
struct ExpectedRequest {
    QByteArray method;
    // The raw target, "/v1/account" included.
    QByteArray target;
    // The token of the Authorization header; empty: no such header.
    QString token;
    // The whole body object; none: no body at all.
    std::optional<JSONValue> body;
};

// Checks a recorded request exactly: method, raw target, Content-Type,
// Authorization or its absence, no Cookie, the body object with no extra key.
inline void expectRequest(const ServerRequest& request, const ExpectedRequest& expected, const std::string& where = {})
{
    SCOPED_TRACE(where + " " + expected.method.toStdString() + " " + expected.target.toStdString());
    EXPECT_EQ(request.method, expected.method);
    EXPECT_EQ(request.target, expected.target);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    if (expected.token.isEmpty())
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.header("Authorization").toStdString();
    else
        EXPECT_EQ(request.header("Authorization"), "Bearer " + expected.token.toUtf8());
    EXPECT_FALSE(request.hasHeader("Cookie"));
    if (!expected.body) {
        EXPECT_TRUE(request.body.isEmpty()) << request.body.toStdString();
        return;
    }
    const JSONParseResult parsed = JSONValue::parseUtf8(request.body);
    ASSERT_TRUE(parsed.value) << request.body.toStdString();
    EXPECT_EQ(*parsed.value, *expected.body) << request.body.toStdString() << "\nexpected "
                                             << expected.body->toCompactJson().toStdString();
}

} // namespace mirelto::test
