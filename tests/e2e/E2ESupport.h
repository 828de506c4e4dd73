#pragma once

// Helpers of the end-to-end tests' tests: the tests folder in the test
// process's own data folder, fixture files, and file choosers that answer
// from a script.

#include "e2e/TestCenter.h"
#include "e2e/TestFile.h"
#include "localisation/L10n.h"
#include "platform/FilePanels.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>
#include <functional>
#include <memory>

namespace mirelto {
// What the cases reach of the test centre's inside.
struct TestCenterTestAccess {
    static void setDraft(TestCenter& c, E2ETest draft) { c.setDraft(std::move(draft)); }
    static void publish(TestCenter& c, const TestRun& run) { c.publish(run); }
    static void setRunningTest(TestCenter& c, std::optional<QString> id) { c.setRunningTest(std::move(id)); }
    static void setNote(TestCenter& c, const QString& note) { c.setNote(note); }
};
} // namespace mirelto

namespace mirelto::test {

// A new step of the kind, changed by `edit`.
inline TestStep step(TestStep::Kind kind, const std::function<void(TestStep&)>& edit = {})
{
    TestStep s = TestStep::make(kind);
    if (edit)
        edit(s);
    return s;
}

struct EnglishTexts : ::testing::Test {
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }
};

inline QString testsPath(const QString& name) { return TestCenter::folder() + u'/' + name; }

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QByteArray testFile(const QString& id, const QString& name, const QByteArray& steps = "[]")
{
    return QByteArray(R"({"format":"mirelto-test","id":")") + id.toUtf8() + R"(","name":")" + name.toUtf8()
        + R"(","steps":)" + steps + "}";
}

inline QStringList folderEntries()
{
    return QDir(TestCenter::folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Answers the file choosers from queues; an empty queue cancels.
struct ScriptedPanels : FilePanels {
    std::deque<QStringList> opens;
    std::deque<QString> saves;
    std::vector<Open> openRequests;
    std::vector<Save> saveRequests;
    QStringList reveals;

    QStringList open(const Open& request) override
    {
        openRequests.push_back(request);
        if (opens.empty())
            return {};
        QStringList answer = opens.front();
        opens.pop_front();
        return answer;
    }
    QString save(const Save& request) override
    {
        saveRequests.push_back(request);
        if (saves.empty())
            return {};
        QString answer = saves.front();
        saves.pop_front();
        return answer;
    }
    void reveal(const QString& path) override { reveals << path; }
};

// An empty data folder for each case, English texts and scripted choosers.
struct TestsFolder : ::testing::Test {
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();

    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        QDir(QFileInfo(TestCenter::folder()).absolutePath()).removeRecursively();
        FilePanels::setShared(panels);
    }
    void TearDown() override { FilePanels::setShared(nullptr); }
};

} // namespace mirelto::test
