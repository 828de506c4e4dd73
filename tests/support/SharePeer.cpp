#include "support/SharePeer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace mirelto::test {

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

QString SharePeer::b64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray SharePeer::bytes(const JSONValue& result, QStringView key)
{
    return QByteArray::fromBase64(result.value(key).toString().toLatin1());
}

} // namespace mirelto::test
