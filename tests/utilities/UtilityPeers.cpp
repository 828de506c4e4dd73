/*
 * Runs other programs as peers for the tests and returns what they answer. A failed run is
 * recorded as a test failure, but the helpers still return, so the calling test goes on.
 */
#include "UtilityPeers.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace mirelto::test {

JSONArray pythonAnswers(const QString& op, const JSONArray& items)
{
    const JSONValue request = JSONValue::object({{"op", op}, {"items", JSONValue(items)}});
    // All items travel in one request on standard input, so Python starts once for a whole list.
    const auto result = run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/utilities/peer.py")}, 60000,
                            request.toCompactJson());
    EXPECT_TRUE(result.finished && result.exitCode == 0) << result.err.constData();
    const auto answers = JSONValue::parseUtf8(result.out);
    EXPECT_TRUE(answers.value && answers.value->isArray()) << result.out.left(2000).constData();
    // A list of the wrong length is replaced by one default value per item, so that callers can
    // index answers and items together.
    if (!answers.value || answers.value->size() != qsizetype(items.size()))
        return JSONArray(items.size());
    return answers.value->toArray();
}

QByteArray programOutput(const QString& program, const QStringList& args, const QByteArray& input)
{
    const auto result = run(findProgram(program), args, 30000, input);
    EXPECT_TRUE(result.finished && result.exitCode == 0) << program.toStdString() << ": " << result.err.constData();
    return result.out;
}

} // namespace mirelto::test
