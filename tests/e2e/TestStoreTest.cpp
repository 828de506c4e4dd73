// The test centre as the store of tests, against the real file system in
// the test process's own data folder.

#include "e2e/E2ESupport.h"

#include <QDateTime>
#include <QSignalSpy>

using namespace mirelto;
using namespace mirelto::test;
using Kind = TestStep::Kind;

namespace {

using Store = TestsFolder;

// Sets the id and name and leaves the other fields at their defaults. Tests pick ids by hand here
// because the id decides the file name; where a generated id is wanted they call E2ETest::make or
// create() instead.
E2ETest named(const QString& id, const QString& name)
{
    E2ETest t;
    t.id = id;
    t.name = name;
    return t;
}

// The pointer leads into the centre's own list, so use it before the next call that changes that
// list; callers here copy or read through it at once. Null means no test has the id, and of
// several tests with one id the first is returned.
const E2ETest* find(const TestCenter& c, const QString& id)
{
    for (const E2ETest& t : c.tests())
        if (t.id == id)
            return &t;
    return nullptr;
}

QStringList names(const TestCenter& c)
{
    QStringList out;
    for (const E2ETest& t : c.tests())
        out << t.name;
    return out;
}

// Far behind the clock of a test run, so a file that still carries this time after age() has not
// been written since.
const QDateTime past = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Opened for reading and writing, which keeps the contents, because setFileTime works on an open
// file. A failing ASSERT returns from this helper alone: the test is marked failed, but its body
// goes on.
void age(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
}

// Builds a new QFileInfo per call, since one kept from earlier could answer with the time it
// cached.
QDateTime modified(const QString& path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

} // namespace

TEST_F(Store, FirstStartCreatesNothingUntilTheFirstSave)
{
    TestCenter c;
    EXPECT_TRUE(c.tests().empty());
    EXPECT_FALSE(c.selected());
    EXPECT_EQ(c.note(), u"");
    EXPECT_FALSE(QFileInfo::exists(TestCenter::folder())) << "reading the folder creates nothing";
    EXPECT_TRUE(TestCenter::folder().endsWith(u"/MirelTo/Tests"));

    // Attached after construction, so the single signal counted below comes from create().
    QSignalSpy changed(&c, &TestCenter::testsChanged);
    c.create();
    ASSERT_EQ(c.tests().size(), 1u);
    EXPECT_EQ(changed.count(), 1);
    const E2ETest& t = c.tests()[0];
    EXPECT_EQ(c.selected(), t.id);
    EXPECT_EQ(folderEntries(), QStringList{t.id + ".json"});
    const auto saved = TestFile::decode(readFile(testsPath(t.id + ".json")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, t.id);
    EXPECT_EQ(saved->name, u"New test");
    EXPECT_TRUE(saved->steps.empty());
    // Checks the raw text, spaces around the colon included, which decoding alone would not pin
    // down.
    EXPECT_TRUE(readFile(testsPath(t.id + ".json")).contains("\"format\" : \"mirelto-test\""));
    // The folder and files are the user's alone: steps carry URLs and bodies.
    EXPECT_EQ(QFileInfo(TestCenter::folder()).permissions() & 0x077, 0);
    // Qt's permission flags use one hex digit per class of user, unlike octal modes: 0x070 is the
    // group and 0x007 the others. Mode 0600 reads as 0x6600, and 0x6600 & 0x077 is 0.
    EXPECT_EQ(QFileInfo(testsPath(t.id + ".json")).permissions() & 0x077, 0);
}

TEST_F(Store, FileNamesReplaceSlashesAndSharedFilesStayWithTheirTest)
{
    TestCenter c;
    c.setTests({named("a/b", "Slashed")});
    EXPECT_EQ(folderEntries(), QStringList{"a_b.json"});
    // Takes the id with its slash; the centre works out a_b.json from it again to find the file to
    // delete.
    c.remove("a/b");
    EXPECT_TRUE(folderEntries().isEmpty());

    // "a/b" and "a_b" share a file; removing one keeps the other's.
    c.setTests({named("a/b", "One"), named("a_b", "Two")});
    // Deleting by file name alone would take the file of "Two" along with "One", so the centre has
    // to notice that a remaining test still maps to a_b.json.
    c.remove("a/b");
    EXPECT_EQ(folderEntries(), QStringList{"a_b.json"});
    EXPECT_EQ(TestFile::decode(readFile(testsPath("a_b.json")))->name, u"Two");
}

TEST_F(Store, OnlyChangedTestsAreWritten)
{
    {
        // This centre lives in its own block so that it is gone before the files are aged; the one
        // below starts from what is on disk.
        TestCenter c;
        c.setTests({named("A", "Alpha"), named("B", "Beta"), named("C", "Gamma")});
    }
    for (const char* f : {"A.json", "B.json", "C.json"})
        age(testsPath(f));
    TestCenter c;
    ASSERT_EQ(names(c), (QStringList{"Alpha", "Beta", "Gamma"}));
    // A copy, as update() takes a whole test and matches it by id. The dereference relies on the
    // ASSERT above, which stops the test unless Beta was loaded.
    E2ETest b = *find(c, "B");
    b.name = "Beta 2";
    b.steps = {TestStep::make(Kind::tap)};
    c.update(b);
    EXPECT_EQ(modified(testsPath("A.json")), past);
    EXPECT_EQ(modified(testsPath("C.json")), past);
    EXPECT_NE(modified(testsPath("B.json")), past);
    EXPECT_EQ(TestFile::decode(readFile(testsPath("B.json")))->name, u"Beta 2");

    // Replacing the list with equal tests writes nothing.
    age(testsPath("B.json"));
    // Passes a separate copy of the list, so the centre has to recognise unchanged tests by value.
    c.setTests(std::vector<E2ETest>(c.tests()));
    EXPECT_EQ(modified(testsPath("B.json")), past);

    // An unknown id changes nothing.
    const std::vector<E2ETest> before = c.tests();
    // update() does not add: an id that is not in the list leaves both the list and the three
    // files as they were.
    c.update(named("Z", "Nobody"));
    EXPECT_EQ(c.tests(), before);
    EXPECT_EQ(folderEntries().size(), 3);
}

TEST_F(Store, ARenamedTestSurvivesARestart)
{
    QString id;
    {
        TestCenter c;
        c.create();
        // Copied out of the centre before editing, so the change reaches the list and the disk
        // through update() alone.
        E2ETest t = *c.current();
        id = t.id;
        t.name = "Login works";
        t.steps = {TestStep::make(Kind::tap), TestStep::make(Kind::expectNoErrors)};
        c.update(t);
    }
    TestCenter again;
    ASSERT_EQ(again.tests().size(), 1u);
    EXPECT_EQ(again.tests()[0].id, id);
    EXPECT_EQ(again.tests()[0].name, u"Login works");
    EXPECT_EQ(again.tests()[0].steps.size(), 2u);
    // With a single test this is also the first in the list, which is what the loading test below
    // finds selected after a start.
    EXPECT_EQ(again.selected(), id);
}

TEST_F(Store, LoadingKeepsJsonFilesInNaturalNameOrder)
{
    writeFile(testsPath("b.json"), testFile("B", "Test 10"));
    writeFile(testsPath("a.json"), testFile("A", "Test 9"));
    writeFile(testsPath("c.json"), testFile("C", "test 9"));
    writeFile(testsPath("d.json"), testFile("D", "alpha"));
    // The extension match is case-sensitive: this file is left out of the list, and the empty note
    // below shows that it is not reported as unreadable either.
    writeFile(testsPath("test.JSON"), testFile("U", "Upper case extension"));
    writeFile(testsPath("notes.txt"), testFile("N", "Not a test file"));
    // A folder whose name ends in .json is passed over without a note as well.
    QDir().mkpath(testsPath("x.json"));
    TestCenter c;
    // Equal names keep the listing order; case does not count.
    EXPECT_EQ(names(c), (QStringList{"alpha", "Test 9", "test 9", "Test 10"}));
    // D is the id of "alpha", the first test after sorting rather than the first file read.
    EXPECT_EQ(c.selected(), u"D");
    EXPECT_EQ(c.note(), u"");
}

// The file name on disk plays no part in a test's identity: the id inside does. Saving therefore
// goes to X.json, while login.json keeps the old text.
TEST_F(Store, AHandNamedFileIsWrittenUnderItsIdAndTheOriginalStays)
{
    writeFile(testsPath("login.json"), testFile("X", "Login"));
    {
        TestCenter c;
        ASSERT_EQ(c.tests().size(), 1u);
        E2ETest t = c.tests()[0];
        t.name = "Login 2";
        c.update(t);
        EXPECT_EQ(folderEntries(), (QStringList{"X.json", "login.json"}));
    }
    TestCenter c;
    // Both files hold id X and both are loaded; a repeated id on disk does not drop a test.
    ASSERT_EQ(c.tests().size(), 2u);
    EXPECT_EQ(c.tests()[0].id, u"X");
    EXPECT_EQ(c.tests()[1].id, u"X");
    // Takes both tests with the id out of memory but deletes X.json alone, the file that the id
    // maps to. login.json stays, so a later start would read it again.
    c.remove("X");
    EXPECT_TRUE(c.tests().empty());
    EXPECT_EQ(folderEntries(), QStringList{"login.json"});
}

TEST_F(Store, BadFilesAtStartAreNamedAndSetAsideBeforeAnythingReplacesThem)
{
    writeFile(testsPath("good.json"), testFile("good", "Good"));
    // One step of an unknown kind makes the whole file unreadable, rather than giving a test with
    // that step left out.
    writeFile(testsPath("bad.json"), "{\"steps\":[{\"kind\":\"swipe\"}]}");
    {
        QFile big(testsPath("big.json"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Sparse: a gigabyte on paper, nothing on the disk.
        ASSERT_TRUE(big.resize(qint64(1) << 30));
    }
    TestCenter c;
    ASSERT_EQ(c.tests().size(), 1u);
    // The names come in listing order, bad.json before big.json, and the readable test is loaded
    // all the same.
    EXPECT_EQ(c.note(), u"These test files could not be read and were left as they are: bad.json, big.json");
    EXPECT_EQ(readFile(testsPath("bad.json")), "{\"steps\":[{\"kind\":\"swipe\"}]}");
    EXPECT_EQ(QFileInfo(testsPath("big.json")).size(), qint64(1) << 30);

    // A test whose file is the unreadable one moves it aside first.
    std::vector<E2ETest> next = c.tests();
    // Id "bad" maps to bad.json, so saving this test would overwrite the contents that could not
    // be read.
    next.push_back(named("bad", "Replaces bad.json"));
    c.setTests(next);
    EXPECT_EQ(TestFile::decode(readFile(testsPath("bad.json")))->name, u"Replaces bad.json");
    // Matched by pattern because the part after the hyphen is not fixed.
    const QStringList aside = QDir(TestCenter::folder()).entryList({"bad.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(testsPath(aside[0])), "{\"steps\":[{\"kind\":\"swipe\"}]}");
}

TEST_F(Store, AnUnwritableFolderShowsTheNoteAndLosesNothingInMemory)
{
    // Root writes through file modes: a file where the folder belongs stops it.
    writeFile(TestCenter::folder(), "not a folder");
    TestCenter c;
    c.create();
    // create() adds the test to the list even though it could not be written; the note is what
    // tells the user.
    ASSERT_EQ(c.tests().size(), 1u);
    EXPECT_TRUE(c.note().startsWith(u"Could not save the test: ")) << c.note().toStdString();
    // A copy, because its id is still needed after later calls have changed the list.
    E2ETest t = c.tests()[0];
    t.name = "Still here";
    c.update(t);
    EXPECT_EQ(c.tests()[0].name, u"Still here");

    // Once the folder can be made, the next save writes what was missed.
    QFile::remove(TestCenter::folder());
    c.create();
    EXPECT_EQ(c.note(), u"");
    // One file for the test just created and one for the earlier test, whose two failed writes are
    // made good by this save. The file holds its latest name, as the next line checks.
    EXPECT_EQ(folderEntries().size(), 2);
    EXPECT_EQ(TestFile::decode(readFile(testsPath(t.id + ".json")))->name, u"Still here");

    // A folder where a test's file belongs fails that test only.
    QDir().mkpath(testsPath("x.json"));
    // The list shrinks to the first test plus "Blocked", whose x.json is now a folder and cannot
    // be written.
    c.setTests({c.tests()[0], named("x", "Blocked")});
    EXPECT_TRUE(c.note().startsWith(u"Could not save the test: "));
    EXPECT_EQ(c.tests().size(), 2u);
}

TEST_F(Store, DraftSelectionAndDeletionRules)
{
    TestCenter c;
    c.setTests({named("A", "Alpha"), named("B", "Beta")});
    c.setSelected("B");
    c.remove("A");
    EXPECT_EQ(c.selected(), u"B") << "deleting an unselected test keeps the selection";
    c.setTests({named("A", "Alpha"), named("B", "Beta")});
    // B is still selected here, since replacing the list with one that contains the selected id
    // keeps the selection.
    c.remove("B");
    EXPECT_EQ(c.selected(), u"A") << "deleting the selected test selects the first";
    c.remove("A");
    EXPECT_FALSE(c.selected());

    // A draft sharing a saved test's id: deleting discards only the draft.
    c.setTests({named("D", "Saved")});
    E2ETest draft = named("D", "Draft");
    draft.steps = {TestStep::make(Kind::tap)};
    // Puts the draft in place directly, without making a recording first.
    TestCenterTestAccess::setDraft(c, draft);
    c.setSelected("D");
    // With a draft and a saved test under the same id, current() gives the draft. update(),
    // resolve() and remove() below prefer it too.
    EXPECT_EQ(c.current()->name, u"Draft");
    E2ETest edited = draft;
    edited.name = "Draft 2";
    c.update(edited);
    EXPECT_EQ(c.draft()->name, u"Draft 2");
    EXPECT_EQ(find(c, "D")->name, u"Saved") << "updating the draft leaves the saved test";
    // Unknown ids are dropped and repeated ones kept: "D", "nope", "D" gives two entries, both the
    // draft.
    const auto resolved = c.resolve({"D", "nope", "D"});
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[0].name, u"Draft 2");
    c.remove("D");
    EXPECT_FALSE(c.draft());
    EXPECT_EQ(c.tests().size(), 1u);
    // D is still selected, so with the draft gone current() falls back to the saved test.
    EXPECT_EQ(c.current()->name, u"Saved");

    // Saving a draft appends it and selects it.
    E2ETest recorded = E2ETest::make("Recording");
    TestCenterTestAccess::setDraft(c, recorded);
    EXPECT_EQ(c.resolve({recorded.id, "D"}).size(), 2u);
    c.saveDraft();
    EXPECT_FALSE(c.draft());
    EXPECT_EQ(c.tests().back().id, recorded.id);
    EXPECT_EQ(c.selected(), recorded.id);
    EXPECT_TRUE(QFileInfo::exists(testsPath(recorded.id + ".json")));
    // Without a draft this does nothing; the list stays at two.
    c.saveDraft();
    EXPECT_EQ(c.tests().size(), 2u);
}

TEST_F(Store, DuplicateCopiesStepsUnderNewIds)
{
    TestCenter c;
    E2ETest checkout = named("K", "Checkout");
    checkout.steps = {TestStep::make(Kind::tap), TestStep::make(Kind::wait)};
    checkout.continueOnFailure = true;
    c.setTests({checkout, named("L", "Last")});
    // The copy goes to the end of the list, after "Last", and not beside its original.
    c.duplicate(checkout);
    ASSERT_EQ(c.tests().size(), 3u);
    const E2ETest& copy = c.tests().back();
    EXPECT_EQ(copy.name, u"Checkout copy");
    EXPECT_NE(copy.id, checkout.id);
    EXPECT_TRUE(copy.continueOnFailure);
    ASSERT_EQ(copy.steps.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(copy.steps[i].id, checkout.steps[i].id);
        // With the id made equal, one comparison covers the rest of the step, so the fields need
        // not be listed here.
        TestStep same = copy.steps[i];
        same.id = checkout.steps[i].id;
        EXPECT_EQ(same, checkout.steps[i]);
    }
    EXPECT_EQ(c.selected(), copy.id);
}

TEST_F(Store, ExportProposesASafeNameAndWritesTheTestFile)
{
    // Slash, backslash and colon each become a hyphen, and an empty name falls back to "test". In
    // the first case the space before "Sign" stays, giving "Login - Sign up- v2.json".
    const std::pair<const char*, const char*> cases[] = {
        {"Login / Sign up: v2", "Login - Sign up- v2.json"},
        {"", "test.json"},
        {"/", "-.json"},
        {"a\\b", "a-b.json"},
        {"Plain", "Plain.json"},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(TestCenter::exportName(QString::fromUtf8(name)), QString::fromUtf8(file)) << name;

    TestCenter c;
    E2ETest t = E2ETest::make("Login / Sign up: v2");
    t.steps = {TestStep::make(Kind::deeplink)};
    // The process id keeps test runs at the same time from writing to one file.
    const QString out = QDir::tempPath() + "/mirelto-export-" + QString::number(QCoreApplication::applicationPid())
        + ".json";
    // Queues the answer that the faked save panel gives to the next request. With nothing queued,
    // as in the last export below, the request counts as cancelled.
    panels->saves = {out};
    c.exportTest(t);
    ASSERT_EQ(panels->saveRequests.size(), 1u);
    EXPECT_EQ(panels->saveRequests[0].proposedName, u"Login - Sign up- v2.json");
    EXPECT_EQ(readFile(out), TestFile::encode(t));
    QFile::remove(out);

    // A failed write says where; a cancel does nothing.
    writeFile(QDir::tempPath() + "/mirelto-export-block", "file");
    // The parent of this path is a plain file, so writing fails whatever rights the user has.
    panels->saves = {QDir::tempPath() + "/mirelto-export-block/t.json"};
    c.exportTest(t);
    EXPECT_TRUE(c.note().startsWith(QDir::tempPath() + "/mirelto-export-block/t.json could not be written: "))
        << c.note().toStdString();
    QFile::remove(QDir::tempPath() + "/mirelto-export-block");
    c.exportTest(t);
    // Success, failed write and cancel each asked once.
    EXPECT_EQ(panels->saveRequests.size(), 3u);
    EXPECT_FALSE(c.note().isEmpty()) << "a cancel leaves the note";
}

TEST_F(Store, ImportGivesClashingTestsNewIdsAndNamesTheFilesThatAreNotTests)
{
    const QString in = QDir::tempPath() + "/mirelto-import-" + QString::number(QCoreApplication::applicationPid());
    // Clears what an earlier run with the same process id may have left.
    QDir(in).removeRecursively();
    TestCenter c;
    // "a_b" is here so that importing "a/b" clashes by file name although the ids differ.
    c.setTests({named("S", "Saved"), named("a_b", "Underscored")});
    const QByteArray exported = TestFile::encode(named("S", "Saved"));
    writeFile(in + "/exported.json", exported);
    writeFile(in + "/same1.json", testFile("N", "First N"));
    writeFile(in + "/same2.json", testFile("N", "Second N", R"([{"kind":"tap"}])"));
    writeFile(in + "/slash.json", testFile("a/b", "Slashed"));
    writeFile(in + "/empty.json", testFile("", "Empty id"));
    writeFile(in + "/nul.json", testFile("x\\u0000y", "NUL id"));
    // One character beyond the longest id that is kept; the next file sits exactly on the limit of
    // 200.
    writeFile(in + "/long.json", testFile(QString(201, u'l'), "Long id"));
    writeFile(in + "/fits.json", testFile(QString(200, u'f'), "Long but fits"));
    writeFile(in + "/bad.json", "{\"id\":\"B\"}");
    panels->opens = {{in + "/exported.json", in + "/same1.json", in + "/bad.json", in + "/same2.json",
                      in + "/slash.json", in + "/empty.json", in + "/nul.json", in + "/long.json",
                      in + "/fits.json", in + "/missing.json"}};
    c.importTests();

    // Two tests were there and ten files are chosen; bad.json and missing.json give none, so 2 + 8
    // = 10.
    ASSERT_EQ(c.tests().size(), 10u);
    EXPECT_EQ(names(c), (QStringList{"Saved", "Underscored", "Saved", "First N", "Second N", "Slashed", "Empty id",
                                     "NUL id", "Long id", "Long but fits"}));
    const auto& t = c.tests();
    EXPECT_NE(t[2].id, u"S") << "a saved test's id";
    EXPECT_EQ(t[3].id, u"N");
    EXPECT_NE(t[4].id, u"N") << "an id imported earlier in the same import";
    EXPECT_NE(t[5].id, u"a/b") << "its file would replace a_b.json";
    // 36 characters is a UUID written without braces: the empty id, the one with a NUL and the one
    // of 201 characters were replaced.
    for (size_t i : {6, 7, 8})
        EXPECT_EQ(t[i].id.size(), 36) << "an id that cannot be a file name: " << i;
    EXPECT_EQ(t[9].id, QString(200, u'f'));
    EXPECT_EQ(c.selected(), t[9].id);
    EXPECT_EQ(c.note(), u"Not a MirelTo test: bad.json, missing.json");
    EXPECT_EQ(readFile(in + "/exported.json"), exported) << "chosen files are never changed";
    // As many files as tests, so no two of the imported ids ended up sharing a file.
    EXPECT_EQ(folderEntries().size(), 10);
    EXPECT_EQ(panels->openRequests[0].multiple, true);

    // A cancel keeps the note; a clean import clears it.
    c.importTests();
    EXPECT_FALSE(c.note().isEmpty());
    {
        QFile big(in + "/big.json");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(1) << 30));
    }
    panels->opens = {{in + "/big.json"}};
    c.importTests();
    // An oversized file gets the same note as one that is no test, and the list stays as it was.
    EXPECT_EQ(c.note(), u"Not a MirelTo test: big.json");
    EXPECT_EQ(c.tests().size(), 10u);
    panels->opens = {{in + "/same1.json"}};
    c.importTests();
    EXPECT_EQ(c.note(), u"");
    // Id N is taken by now, yet the test is added as the eleventh instead of replacing the one
    // imported before.
    EXPECT_EQ(c.tests().size(), 11u);
    QDir(in).removeRecursively();
}
