// The rows of the tests page's list, read from a real test centre over the
// real file system: order, status and duration per run, texts, and how a
// change reaches the view.

#include "e2e/E2ESupport.h"
#include "e2e/TestListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace mirelto;
using namespace mirelto::test;
using Kind = TestStep::Kind;

namespace {

struct ListModel : TestsFolder {
    // Held by pointer because gtest constructs the fixture before it calls SetUp, and the centre
    // is to be built only after the base class has done its own setting up.
    std::unique_ptr<TestCenter> center;

    void SetUp() override
    {
        TestsFolder::SetUp();
        center = std::make_unique<TestCenter>();
    }
    // Appends a test with the given number of wait steps and returns its id. The centre takes its
    // tests as a whole list, so the present one is copied, extended and set again; the order of
    // the calls is the order of the rows.
    QString add(const QString& name, int steps)
    {
        E2ETest t = E2ETest::make(name);
        for (int i = 0; i < steps; ++i)
            t.steps.push_back(TestStep::make(Kind::wait));
        std::vector<E2ETest> all = center->tests();
        all.push_back(t);
        center->setTests(std::move(all));
        return t.id;
    }
    // Builds a run of the test with this id from a fixed start time. Without tookMs the finish
    // stays unset, and TestRun::status() then gives running whatever the results are.
    TestRun run(const QString& id, std::vector<StepStatus> statuses, std::optional<qint64> tookMs)
    {
        TestRun r;
        r.id = QUuid::createUuid();
        r.testID = id;
        r.started = QDateTime(QDate(2026, 5, 1), QTime(14, 3, 9));
        if (tookMs)
            r.finished = r.started.addMSecs(*tookMs);
        // StepResult is filled by position, so a change in the order or number of its fields has
        // to be followed here. The rows need only the status.
        for (StepStatus s : statuses)
            r.results.push_back(StepResult{QString(), s, 0, {}, {}, {}, {}});
        return r;
    }
    QVariant at(const TestListModel& m, int row, int role) { return m.data(m.index(row), role); }
};

} // namespace

TEST_F(ListModel, TheDraftComesFirstThenTheTestsWithTheirStatusAndDuration)
{
    // This test gets no run, so its row stays pending without a duration. Its empty name is shown
    // as "Untitled".
    const QString never = add(QString(), 0);
    const QString passed = add(QStringLiteral("Login"), 3);
    const QString failed = add(QStringLiteral("Checkout"), 2);
    const QString going = add(QStringLiteral("Search"), 1);
    TestListModel model(*center);
    // The tester checks the model's signals and indexes on each change and aborts the program on a
    // broken rule. It has to exist before the changes below to see them.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Only two results are given for a test of three steps: the row counts the steps of the test,
    // not those of the run, and a skipped step does not keep the run from being passed.
    TestCenterTestAccess::publish(*center, run(passed, {StepStatus::passed, StepStatus::skipped}, 1234));
    TestCenterTestAccess::publish(*center, run(failed, {StepStatus::passed, StepStatus::failed}, 80));
    // A running test shows running and no duration, whatever its last run was.
    TestCenterTestAccess::publish(*center, run(going, {StepStatus::passed}, 500));
    TestCenterTestAccess::setRunningTest(*center, going);
    E2ETest draft = E2ETest::make(QString());
    draft.steps = {TestStep::make(Kind::tap), TestStep::make(Kind::tap)};
    // A disabled step still counts, so the draft shows two steps.
    draft.steps[1].enabled = false;
    TestCenterTestAccess::setDraft(*center, draft);
    center->setSelected(failed);

    struct Row {
        QString id;
        QString shown;
        QString stepLine;
        bool draft;
        StepStatus status;
        QVariant duration;
        bool selected;
    };
    const std::vector<Row> rows = {
        {draft.id, "Untitled", "Not saved · 2 steps", true, StepStatus::pending, {}, false},
        {never, "Untitled", "0 steps", false, StepStatus::pending, {}, false},
        {passed, "Login", "3 steps", false, StepStatus::passed, TestFormat::duration(1234), false},
        {failed, "Checkout", "2 steps", false, StepStatus::failed, TestFormat::duration(80), true},
        {going, "Search", "1 steps", false, StepStatus::running, {}, false},
    };
    // Stops the test on a wrong count, since the loop below indexes both the model and the table.
    ASSERT_EQ(model.rowCount(), int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.idAt(i), rows[i].id);
        EXPECT_EQ(model.rowOf(rows[i].id), i);
        EXPECT_EQ(at(model, i, Qt::DisplayRole).toString(), rows[i].shown);
        EXPECT_EQ(at(model, i, TestListModel::StepLineRole).toString(), rows[i].stepLine);
        EXPECT_EQ(at(model, i, TestListModel::DraftRole).toBool(), rows[i].draft);
        EXPECT_EQ(StepStatus(at(model, i, TestListModel::StatusRole).toInt()), rows[i].status);
        // The role gives finished text and not a number, so 1234 is expected as "1.2 s". Where
        // there is nothing to show, the variant is invalid, which equals the empty one in the
        // table.
        EXPECT_EQ(at(model, i, TestListModel::DurationRole), rows[i].duration);
        EXPECT_EQ(at(model, i, TestListModel::SelectedRole).toBool(), rows[i].selected);
    }
    EXPECT_EQ(model.rowOf(QStringLiteral("gone")), -1);

    // A run that has not finished has no duration even when nothing runs.
    TestCenterTestAccess::setRunningTest(*center, std::nullopt);
    // The later run takes the place of the one of 500 ms for the same test. The draft still holds
    // row 0, so this test is row 4.
    TestCenterTestAccess::publish(*center, run(going, {StepStatus::running}, std::nullopt));
    EXPECT_EQ(StepStatus(at(model, 4, TestListModel::StatusRole).toInt()), StepStatus::running);
    EXPECT_FALSE(at(model, 4, TestListModel::DurationRole).isValid());
}

TEST_F(ListModel, AnEditRedrawsInPlaceAndOnlyANewOrGoneRowResets)
{
    const QString a = add(QStringLiteral("A"), 1);
    add(QStringLiteral("B"), 1);
    TestListModel model(*center);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spies are set up after both tests are added, so they start at zero. Their counts then
    // add up through the whole test.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Typing in the name field writes on every key: the rows stay.
    E2ETest renamed = *center->find(a);
    renamed.name = QStringLiteral("Abc");
    center->update(renamed);
    center->setSelected(a);
    EXPECT_EQ(resets.size(), 0);
    // The update and the new selection together give two changes and no reset. A reset would make
    // a view drop its current item and its editor while the user is typing.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(at(model, 0, Qt::DisplayRole).toString(), u"Abc");

    // A new test gives the first reset and the third row. The draft adds a row at the top for the
    // second, and removing it gives the third.
    center->create();
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    TestCenterTestAccess::setDraft(*center, E2ETest::make(QStringLiteral("Recorded")));
    EXPECT_EQ(resets.size(), 2);
    EXPECT_TRUE(model.isDraft(0));
    // The draft is removed by its id, through the same call as a saved test; the first test then
    // moves back to row 0.
    center->remove(center->draft()->id);
    EXPECT_EQ(resets.size(), 3);
    EXPECT_FALSE(model.isDraft(0));
    EXPECT_EQ(model.idAt(0), a);
}

TEST_F(ListModel, TheFolderIsMadeBeforeItIsShownAndAFailureIsNoted)
{
    // Building the centre must not create the folder, or the test would not show that openFolder
    // does.
    ASSERT_FALSE(QFileInfo::exists(TestCenter::folder()));
    center->openFolder();
    EXPECT_TRUE(QFileInfo(TestCenter::folder()).isDir());
    EXPECT_EQ(panels->reveals, QStringList{TestCenter::folder()});
    EXPECT_TRUE(center->note().isEmpty());

    // A file where the folder should be.
    QDir(TestCenter::folder()).removeRecursively();
    // A file at that path makes creating the folder fail even for a user with full rights, which
    // taking away permissions would not.
    writeFile(TestCenter::folder(), "not a folder");
    center->openFolder();
    // The count stays at the one reveal from before: after the failure nothing is shown, and the
    // note carries the path instead.
    EXPECT_EQ(panels->reveals.size(), 1);
    EXPECT_EQ(center->note(), QStringLiteral("Could not create the tests folder ") + TestCenter::folder());
    QFile::remove(TestCenter::folder());
}
