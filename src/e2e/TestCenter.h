#pragma once

#include "e2e/E2ETest.h"
#include "e2e/TestRun.h"
#include "rules/NetRule.h"
#include "platform/Task.h"
#include "json/JSONValue.h"
#include "link/LinkMessage.h"
#include "store/CaptureRecorder.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace mirelto {

class AppStore;

// The end-to-end test centre: keeps the saved tests (one file per test), the
// unsaved draft, the selection and the latest run of each test; runs and
// records tests that drive connected apps. The capture store owns it and
// feeds it every message of a registered app before the store itself
// changes. Everything happens on the main thread.
class TestCenter : public QObject, public CaptureRecorder {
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
    const TestRun* runOf(const QString& testID) const;
    bool running() const { return running_; }
    const std::optional<QString>& runningTest() const { return runningTest_; }
    bool recording() const { return recording_; }
    qsizetype recordedCount() const { return recordedCount_; }
    // The notice of the tests page's toolbar; empty for none.
    QString note() const { return note_; }

    // ---- The store of tests -------------------------------------------------

    // The selected test: the draft when selected, else the saved test.
    std::optional<E2ETest> current() const;
    // The draft or else the saved test with this id, in place: valid until
    // the next change of the tests or the draft.
    const E2ETest* find(const QString& id) const;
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
    // Shows the tests folder in the file browser, making it first when no
    // test was saved yet; a folder that cannot be made is noted.
    void openFolder();
    // The tests of the ids, in order: the draft first, then the saved tests;
    // ids of neither are dropped.
    std::vector<E2ETest> resolve(const QStringList& ids) const;
    // The file name the export proposes for a test of this name.
    static QString exportName(const QString& name);

    // ---- The runner -----------------------------------------------------------

    // Plays the tests of the ids in order, on a task of the main thread, and
    // returns at once. Ignored while a run or a recording is going on.
    void run(const QStringList& ids);

    // ---- Driving the app and waiting -------------------------------------------

    // What a device had captured when a test or a recording began.
    struct Baseline {
        QSet<QString> requests;
        QSet<QUuid> logs;
        QSet<QUuid> errors;
        bool operator==(const Baseline&) const = default;
    };
    // The result of one performed step.
    struct Outcome {
        bool ok = false;
        QString message;
        QString expected;
        QString actual;
        std::optional<QString> requestID;
        bool operator==(const Outcome&) const = default;
        static Outcome passed() { return {true, {}, {}, {}, {}}; }
        static Outcome failed(const QString& message) { return {false, message, {}, {}, {}}; }
    };
    // One "result" answer of an app to a command or deep link.
    struct Result {
        qint64 seq = 0;
        QString name;
        bool ok = true;
        QString msg;
        QUuid device;
    };
    // One "test.result" answer to a tap or typing.
    struct DriveAnswer {
        bool ok = false;
        QString error;
    };
    // One item captured while recording: a finished step, the id of a
    // request the app started, or a screen it showed.
    struct Recorded {
        enum class Kind { step, request, screen };
        Kind kind = Kind::step;
        TestStep step;
        QString value;
    };

    static constexpr qsizetype maxResults = 200;
    static constexpr qsizetype maxRecorded = 10000;

    static Baseline snapshot(const AppStore& store, const QUuid& device);
    // Runs one test against the focus device of this moment.
    Task<void> execute(E2ETest test);
    // Performs one step against the device.
    Task<Outcome> perform(TestStep step, QUuid device);
    // The network rule a mock step installs.
    static NetRule mockRule(const TestStep& step);
    // Waits for a "result" of the device named `name` after sequence `after`.
    Task<Outcome> awaitResult(QString name, qint64 after, qint64 timeoutMs, QUuid device);
    // Gives the message the next drive id, sends it and waits for the answer.
    Task<Outcome> drive(JSONValue message, QUuid device, qint64 timeoutMs);
    // Waits for a new captured request matching the step and checks it.
    Task<Outcome> waitForRequest(TestStep step, QUuid device);
    // Checks until `check` holds, the deadline passes or the run is stopped;
    // the first check is always made. Sleeps between checks end early on
    // news from `device`.
    Task<bool> poll(qint64 timeoutMs, int intervalMs, QUuid device, std::function<bool()> check);
    // Sleeps in slices of at most 100 ms; ends early on Stop.
    Task<void> pause(qint64 ms);
    // Checks one finished request against a request wait's expectations.
    static Outcome evaluate(const TestStep& step, const struct NetEntry& entry);

    qint64 resultSeq() const { return resultSeq_; }
    const std::deque<Result>& results() const { return results_; }
    qsizetype pendingAnswers() const { return qsizetype(testResults_.size()); }
    qint64 callSeq() const { return callSeq_; }
    const Baseline& baseline() const { return baseline_; }
    void setBaseline(Baseline baseline) { baseline_ = std::move(baseline); }
    const QSet<QString>& consumed() const { return consumed_; }
    void clearConsumed() { consumed_.clear(); }
    bool cancelled() const { return cancelled_; }
    void setCancelled(bool cancelled) { cancelled_ = cancelled; }

    // ---- The recorder ---------------------------------------------------------

    void startRecording();
    void stopRecording();
    void cancelRecording();
    const std::vector<Recorded>& recorded() const { return recorded_; }
    const std::optional<QUuid>& recordDevice() const { return recordDevice_; }

    // ---- Hooks of the capture store ------------------------------------------

    // Every message of a registered app except "hello", live only. The
    // message's tree is made when first asked for: most kinds need none here.
    void receive(const QUuid& device, const QString& kind, const LinkMessage& message) override;
    // The same with the message's tree at hand.
    void receive(const QUuid& device, const QString& kind, const JSONValue& message);
    // A command the user ran, after it was handed to the link.
    void noteCommand(const QString& name, const QString& arg) override;
    // A deep link the user opened, after it was handed to the link.
    void noteDeepLink(const QString& url) override;
    // The rule list changed from `before` to `after`.
    void noteRules(const std::vector<NetRule>& before, const std::vector<NetRule>& after) override;

Q_SIGNALS:
    void testsChanged();
    void selectedChanged();
    void draftChanged();
    // A run was added, replaced, finished or dropped.
    void runsChanged();
    // Only the result of step `index` of the run of `testID` changed; the
    // rest of the run is as it was, so views redraw that row alone.
    void runStepChanged(const QString& testID, int index);
    void runningChanged();
    void runningTestChanged();
    void recordingChanged();
    void recordedCountChanged();
    void noteChanged();
    // Every message handed to receive(), and every command noted.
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

    void setRunning(bool on);
    void setRunningTest(std::optional<QString> id);
    Task<void> runAll(std::vector<E2ETest> tests);
    // Writes the whole run to `runs`.
    void publish(const TestRun& run);
    // Writes one step's result: in place when `runs` still holds this run,
    // else the whole run again.
    void publishStep(const TestRun& run, size_t index);
    // Empties the test rules and sends the rules to the apps.
    void clearTestRules();

    void setRecording(bool on);
    void setRecordedCount();
    // Appends a recorded item unless the cap is reached.
    void record(Recorded item);
    bool noting() const { return recording_ && !running_; }

    // Drives and waits.
    bool cancelled_ = false;
    qint64 resultSeq_ = 0;
    std::deque<Result> results_;
    qint64 callSeq_ = 0;
    // Answers by drive id; only drives in flight take answers, from their device.
    std::map<QString, std::optional<DriveAnswer>> testResults_;
    std::map<QString, QUuid> driveDevice_;
    QSet<QString> consumed_;
    Baseline baseline_;
    // The device whose news ends the current wait's sleep early.
    std::optional<QUuid> waitDevice_;
    Alarm alarm_;

    // The recorder.
    std::optional<QUuid> recordDevice_;
    Baseline recordBaseline_;
    std::vector<Recorded> recorded_;
    bool recordCapped_ = false;

    // Last, so that suspended waits go before the fields they use.
    TaskScope tasks_;
};

} // namespace mirelto
