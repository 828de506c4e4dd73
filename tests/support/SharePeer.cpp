/*
 * Hands batches of operations as JSON to a Python script and reads the results back, so shares can
 * be made and checked by a second implementation. run() does the exchange; one() and share() build
 * on it and rely on getting one result for each operation even when the script fails.
 */
#include "support/SharePeer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace mirelto::test {

// On failure the test is marked failed, yet the vector still has one "error" object for each
// operation. That keeps front() in one() and the fixed indexes in share() within bounds.
std::vector<JSONValue> SharePeer::run(const std::vector<JSONValue>& ops)
{
    JSONArray list(ops.begin(), ops.end());
    const QByteArray input = JSONValue::object({{QStringLiteral("ops"), JSONValue(std::move(list))}}).toCompactJson();
    const ProcessResult done = mirelto::test::run(QStringLiteral("/usr/bin/python3"),
                                                  {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/support/share_peer.py")},
                                                  120000, input);
    if (!done.finished || done.exitCode != 0) {
        ADD_FAILURE() << "share_peer.py failed: " << done.err.constData();
        return std::vector<JSONValue>(ops.size(), JSONValue::object({{"error", "peer did not run"}}));
    }
    JSONParseResult parsed = JSONValue::parseUtf8(done.out);
    if (!parsed || parsed.value->value(u"results").size() != qsizetype(ops.size())) {
        ADD_FAILURE() << "share_peer.py gave no results: " << done.out.left(500).constData();
        return std::vector<JSONValue>(ops.size(), JSONValue::object({{"error", "no result"}}));
    }
    const JSONArray& results = parsed.value->value(u"results").toArray();
    return {results.begin(), results.end()};
}

JSONValue SharePeer::one(const JSONValue& op)
{
    return run({op}).front();
}

SharePeer::Made SharePeer::share(const QByteArray& payload, const QString& kind, const std::vector<QString>& wrapTo)
{
    // The same seed signs the share and yields the sender's signKey, so signature and sender
    // match. Being fixed, it gives the same sender on each call.
    const QByteArray seed(32, '\x11');
    std::vector<JSONValue> ops = {
        JSONValue::object({{"op", "seal"}, {"payload", b64(payload)}, {"kind", kind}, {"signer", b64(seed)}}),
        JSONValue::object({{"op", "publicKeys"}, {"sign", b64(seed)}, {"enc", b64(QByteArray(32, '\x22'))}}),
    };
    // Wrapping needs the key that sealing creates, hence a second batch.
    const std::vector<JSONValue> made = run(ops);
    const JSONValue& sealed = made[0];
    const JSONValue& keys = made[1];
    std::vector<JSONValue> wraps;
    for (const QString& encKey : wrapTo)
        wraps.push_back(
            JSONValue::object({{"op", "wrap"}, {"key", sealed.value(u"key").toString()}, {"encKey", encKey}}));
    JSONArray entries;
    // With no recipients the script is not started again and "keys" stays an empty array.
    for (const JSONValue& w : wraps.empty() ? std::vector<JSONValue>() : run(wraps))
        entries.push_back(JSONValue::object({{"wrapped", w.value(u"wrapped")}}));
    JSONValue share = JSONValue::object({
        {"kind", kind},
        {"blob", sealed.value(u"blob")},
        {"signature", sealed.value(u"signature")},
        {"sender", JSONValue::object({{"signKey", keys.value(u"signKey")}, {"encKey", keys.value(u"encKey")},
                                      {"email", "ann@example.com"}, {"name", "Ann"}, {"device", "Ann's laptop"}})},
        {"keys", JSONValue(std::move(entries))},
        {"expiresAt", 1766102400000.0},
        {"views", 2},
        {"maxViews", 5},
    });
    return {bytes(sealed, u"key"), share};
}

// Standard alphabet with padding: a 32-byte key becomes 44 characters, the last one "=".
QString SharePeer::b64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Qt's default decoding skips invalid characters instead of failing, so a malformed value shows up
// as wrong bytes, not as an error.
QByteArray SharePeer::bytes(const JSONValue& result, QStringView key)
{
    return QByteArray::fromBase64(result.value(key).toString().toLatin1());
}

} // namespace mirelto::test
