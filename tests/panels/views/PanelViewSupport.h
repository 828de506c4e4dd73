/*
 * Compares two JSON texts by value instead of by bytes: both are written to a temporary directory
 * and a Python script decides, so a difference in spacing or escapes does not fail a test.
 */
#pragma once

#include "json/JSONValue.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirelto::test {

// Whether Python's json.loads reads `text` as the same value as `json`.
inline ::testing::AssertionResult readsBackAs(const QString& text, const QByteArray& json)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("copied.json");
    const QString b = dir.filePath("sent.json");
    for (const auto& [path, bytes] : {std::pair{a, text.toUtf8()}, std::pair{b, json}}) {
        // `f` is closed, and so flushed, at the end of each pass, before Python opens the files.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        f.write(bytes);
    }
    const ProcessResult r =
        run("/usr/bin/python3", {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/panels/views/json_equal.py"), a, b});
    if (r.exitCode == 0)
        return ::testing::AssertionSuccess();
    // The script's own output becomes the failure message.
    return ::testing::AssertionFailure() << r.out.toStdString() << r.err.toStdString();
}

} // namespace mirelto::test
