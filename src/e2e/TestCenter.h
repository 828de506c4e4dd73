#pragma once

#include "e2e/E2ETest.h"
#include "e2e/TestRun.h"
#include "network/NetRule.h"
#include "store/JSONValue.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace mirelto {

class AppStore;

// The end-to-end test centre: keeps the saved tests (one file per test), the
// unsaved draft, the selection and the latest run of each test; runs and
// records tests that drive connected apps. The capture store owns it and
// feeds it every message of a registered app before the store itself
// changes. Everything happens on the main thread.
class TestCenter : public QObject {
    Q_OBJECT
public:
    // Reads the saved tests at once.
    explicit TestCenter(QObject* parent = nullptr);
    ~TestCenter() override;

    // The folder of the test files, "MirelTo/Tests" under the data location.
    // Reading it creates nothing; the first save does.
    static QString folder();
    // The file of a test in the folder: its id with "/" as "_", then ".json".
    static QString fileName(const QString& id);

    // The capture store, held weakly; set once by the store's start.
    AppStore* store() const;
    void setStore(AppStore* store);

    // ---- Published fields --------------------------------------------------

    const std::vector<E2ETest>& tests() const { return tests_; }
    // Replaces the saved tests; the files follow (only changed tests are written).
    void setTests(std::vector<E2ETest> tests);
    const std::optional<QString>& selected() const { return selected_; }
    void setSelected(std::optional<QString> id);
    const std::optional<E2ETest>& draft() const { return draft_; }
    // The latest run of each test, by test id.
    const std::map<QString, TestRun>& runs() const { return runs_; }
    const TestRun* run(const QString& testID) const;
    bool running() const { return running_; }
    const std::optional<QString>& runningTest() const { return runningTest_; }
    bool recording() const { return recording_; }
    qsizetype recordedCount() const { return recordedCount_; }
    // The notice of the tests page's toolbar; empty for none.
    QString note() const { return note_; }

    // ---- The store of tests -------------------------------------------------

    // The selected test: the draft when selected, else the saved test.
    std::optional<E2ETest> current() const;
    // Replaces the draft or the saved test with this id; nothing when neither.
    void update(const E2ETest& test);
    void create();
    void duplicate(const E2ETest& test);
    // Discards the draft with this id, else deletes the saved tests with it.
    void remove(const QString& id);
    void saveDraft();
    // Writes the test to a file the user picks.
    void exportTest(const E2ETest& test);
    // Adds the tests of the files the user picks.
    void importTests();
    // The tests of the ids, in order: the draft first, then the saved tests;
    // ids of neither are dropped.
    std::vector<E2ETest> resolve(const QStringList& ids) const;
    // The file name the export proposes for a test of this name.
    static QString exportName(const QString& name);

    // ---- Hooks of the capture store ------------------------------------------

    // Every message of a registered app except "hello", live only.
    void receive(const QUuid& device, const QString& kind, const JSONValue& message);
    // A command the user ran, after it was handed to the link.
    void noteCommand(const QString& name, const QString& arg);
    // The rule list changed from `before` to `after`.
    void noteRules(const std::vector<NetRule>& before, const std::vector<NetRule>& after);

Q_SIGNALS:
    void testsChanged();
    void selectedChanged();
    void draftChanged();
    void runsChanged();
    void runningChanged();
    void runningTestChanged();
    void recordingChanged();
    void recordedCountChanged();
    void noteChanged();
    void received(const QUuid& device, const QString& kind);
    void commandNoted(const QString& name, const QString& arg);

private:
    friend struct TestCenterTestAccess;

    void load();
    // Writes the tests that differ from `old` and removes the files of the
    // tests that are gone.
    void persist(const std::vector<E2ETest>& old);
    // Replaces the list and saves the change.
    void assignTests(std::vector<E2ETest> tests);
    // Adds a test at the end, saves it and selects it.
    void appendAndSelect(E2ETest test);
    // Replaces one test and saves it alone when it changed.
    void replaceAt(size_t index, E2ETest test);
    // Sets or clears the note of a failed save.
    void reportSave(const QString& failure);
    void setDraft(std::optional<E2ETest> draft);
    void setNote(const QString& note);
    bool writeTest(const QString& dir, const E2ETest& test, QString* error);

    QPointer<AppStore> store_;

    std::vector<E2ETest> tests_;
    std::optional<QString> selected_;
    std::optional<E2ETest> draft_;
    std::map<QString, TestRun> runs_;
    bool running_ = false;
    std::optional<QString> runningTest_;
    bool recording_ = false;
    qsizetype recordedCount_ = 0;
    QString note_;

    bool loading_ = false;
    // Files of the folder that did not read at start: set aside before a
    // save would replace one.
    QSet<QString> unreadable_;
    // Tests whose last write failed; written again at the next save.
    QSet<QString> unsaved_;
    // The note a failed save left; a later save that succeeds clears it.
    QString saveFailure_;
};

} // namespace mirelto
