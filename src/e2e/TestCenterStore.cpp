// The test centre as the store of tests: the folder of test files, loading at
// start, writing what changed, and the editing, export and import operations.

#include "e2e/TestCenter.h"

#include "api/ApiRecords.h"
#include "e2e/TestFile.h"
#include "localisation/L10n.h"
#include "platform/FeatureFiles.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>

namespace mirelto {

namespace {

// The file browser's order: case ignored, runs of digits by their value. The
// C locale compares code units, so it stands in with English.
QCollator nameCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // This puts "Test 2" before "Test 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A test id that makes a file name of its own; others are given a new id
// where the program may choose (import).
bool usableAsFileName(const QString& id)
{
    // The limit counts UTF-8 bytes, not characters: 200 Latin letters fit, but only 100 Cyrillic
    // ones, which take two bytes each.
    return !id.isEmpty() && !id.contains(QChar(0)) && id.toUtf8().size() <= 200;
}

enum class ReadFailure { none, tooLarge, unreadable };

// Returns a test or nothing, with the reason in failure, which must not be null. Content that does
// not decode counts as unreadable, just like a file that does not open.
std::optional<E2ETest> readTestFile(const QString& path, ReadFailure* failure)
{
    *failure = ReadFailure::none;
    QFile file(path);
    // Turns an oversized file away before it is opened. A missing file has size 0, passes here and
    // fails at the open.
    if (file.size() > TestFile::maxBytes) {
        *failure = ReadFailure::tooLarge;
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = ReadFailure::unreadable;
        return std::nullopt;
    }
    // Reads one byte past the limit, so that a file that grew meanwhile is
    // still refused rather than read whole.
    const QByteArray bytes = file.read(TestFile::maxBytes + 1);
    if (bytes.size() > TestFile::maxBytes) {
        *failure = ReadFailure::tooLarge;
        return std::nullopt;
    }
    std::optional<E2ETest> test = TestFile::decode(bytes);
    if (!test)
        *failure = ReadFailure::unreadable;
    return test;
}

QString saveFailureNote(const QString& reason)
{
    return L10n::tr(L10nText::of("Could not save the test: {1}", reason),
                    L10nText::of("Не удалось сохранить тест: {1}", reason));
}

} // namespace

QString TestCenter::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/MirelTo/Tests");
}

// A slash would point into a subfolder, so "a/b" becomes "a_b.json". Different ids can therefore
// yield the same name, which persist and importTests allow for.
QString TestCenter::fileName(const QString& id)
{
    QString name = id;
    name.replace(u'/', u'_');
    return name + QStringLiteral(".json");
}

// Works from the display name, not the id: "Login: a/b" is proposed as "Login- a-b.json", and an
// empty name as "test.json".
QString TestCenter::exportName(const QString& name)
{
    QString joined = name;
    joined.replace(u'/', u'-').replace(u':', u'-').replace(u'\\', u'-');
    if (joined.isEmpty())
        joined = QStringLiteral("test");
    return joined + QStringLiteral(".json");
}

void TestCenter::load()
{
    // While this is set, persist and replaceAt write nothing, so filling the list cannot write
    // back the files being read.
    loading_ = true;
    const QDir dir(folder());
    std::vector<E2ETest> loaded;
    QStringList bad;
    // Hidden files are listed too, since an id that starts with a dot gives such a file. The order
    // by name settles which of two equally named tests comes first after the stable sort.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // The extension alone is five characters, so a file called just ".json" is passed over, as
        // is one ending in ".JSON".
        if (!name.endsWith(QStringLiteral(".json")) || name.size() <= 5)
            continue;
        ReadFailure failure;
        std::optional<E2ETest> test = readTestFile(entry.absoluteFilePath(), &failure);
        if (!test) {
            // Remembered so that writeTest moves this file aside, rather than overwriting it,
            // should a test need the same name.
            unreadable_.insert(name);
            bad << name;
            continue;
        }
        loaded.push_back(std::move(*test));
    }
    const QCollator collator = nameCollator();
    std::stable_sort(loaded.begin(), loaded.end(),
                     [&](const E2ETest& a, const E2ETest& b) { return collator.compare(a.name, b.name) < 0; });
    tests_ = std::move(loaded);
    selected_ = tests_.empty() ? std::nullopt : std::optional<QString>(tests_.front().id);
    if (!bad.isEmpty()) {
        const QString names = bad.join(QStringLiteral(", "));
        note_ = L10n::tr(L10nText::of("These test files could not be read and were left as they are: {1}", names),
                         L10nText::of("Эти файлы тестов не удалось прочитать, они оставлены как есть: {1}", names));
    }
    loading_ = false;
}

// Writes one test under the name its id gives. On failure it returns false with the reason in
// error; the callers then keep the id in unsaved_ for another attempt.
bool TestCenter::writeTest(const QString& dir, const E2ETest& test, QString* error)
{
    const QString name = fileName(test.id);
    if (name.contains(QChar(0))) {
        *error = L10n::tr("the test's id cannot be a file name", "id теста не может быть именем файла");
        return false;
    }
    const QString path = dir + u'/' + name;
    if (unreadable_.contains(name) && QFileInfo::exists(path)) {
        // A file that did not read at start is kept, not replaced.
        if (Files::setAside(path).isEmpty()) {
            *error = L10n::tr(L10nText::of("{1} could not be read and could not be moved aside", name),
                              L10nText::of("{1} не удалось прочитать и не удалось отложить", name));
            return false;
        }
    }
    // The old file is now aside or gone, so later saves under this name write straight away.
    unreadable_.remove(name);
    return Files::writeAtomically(path, TestFile::encode(test), error, FeatureFiles::privateFile);
}

// Brings the folder in line with tests_, which already holds the new list, by comparing it with
// the old one. Changed and new tests are written first, then the files of removed tests are
// deleted.
void TestCenter::persist(const std::vector<E2ETest>& old)
{
    if (loading_)
        return;
    const QString dir = folder();
    Files::makePrivateFolder(dir);
    QHash<QString, const E2ETest*> before;
    before.reserve(qsizetype(old.size()));
    for (const E2ETest& t : old) {
        // If an id occurs twice in the old list, the first test with it is the one compared.
        if (!before.contains(t.id))
            before.insert(t.id, &t);
    }

    QString failure;
    QSet<QString> ids;
    QSet<QString> files;
    QSet<QString> unsaved;
    ids.reserve(qsizetype(tests_.size()));
    files.reserve(qsizetype(tests_.size()));
    for (const E2ETest& t : tests_) {
        ids.insert(t.id);
        files.insert(fileName(t.id));
        const auto it = before.constFind(t.id);
        // An unchanged test is skipped unless its last write failed. After a failed save of A, a
        // change to B writes both.
        if (it != before.constEnd() && **it == t && !unsaved_.contains(t.id))
            continue;
        QString error;
        if (!writeTest(dir, t, &error)) {
            // One failure does not keep the other tests from being written; the first reason is
            // the one reported.
            unsaved.insert(t.id);
            if (failure.isEmpty())
                failure = error;
        }
    }
    // Built anew on each pass, so ids that were saved now or whose tests are gone drop out.
    unsaved_ = std::move(unsaved);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const QString name = fileName(it.key());
        // Two ids can share a file ("a/b" and "a_b"): a remaining test keeps it.
        if (ids.contains(it.key()) || files.contains(name))
            continue;
        QFile file(dir + u'/' + name);
        // A file that is already gone counts as removed; only one that is still there is a
        // failure.
        if (!file.remove() && file.exists() && failure.isEmpty())
            failure = file.errorString();
    }
    reportSave(failure);
}

void TestCenter::replaceAt(size_t index, E2ETest test)
{
    // With nothing left unsaved, only this test can differ: the name field
    // saves on every keystroke, so the list is neither copied nor compared.
    if (!unsaved_.isEmpty()) {
        std::vector<E2ETest> next = tests_;
        next[index] = std::move(test);
        assignTests(std::move(next));
        return;
    }
    // The signal goes out even if the new test equals the old one, but then nothing is written.
    const E2ETest old = std::exchange(tests_[index], std::move(test));
    Q_EMIT testsChanged();
    if (loading_ || old == tests_[index])
        return;
    const QString dir = folder();
    Files::makePrivateFolder(dir);
    QString failure;
    // A failure here fills unsaved_, so the next edit takes the longer way above and persist can
    // try this test again.
    if (!writeTest(dir, tests_[index], &failure))
        unsaved_.insert(tests_[index].id);
    reportSave(failure);
}

// Takes the reason of a failed save, or an empty string after a good one. A good save withdraws
// the note only if it still shows the save failure, so that a later note on something else stays.
void TestCenter::reportSave(const QString& failure)
{
    if (!failure.isEmpty()) {
        saveFailure_ = saveFailureNote(failure);
        setNote(saveFailure_);
    } else if (!saveFailure_.isEmpty()) {
        if (note_ == saveFailure_)
            setNote(QString());
        saveFailure_.clear();
    }
}

// An edit to the draft stays in memory, since the draft is not in tests_ until saveDraft. An edit
// to a test that no longer exists is dropped.
void TestCenter::update(const E2ETest& test)
{
    if (draft_ && draft_->id == test.id) {
        setDraft(test);
        return;
    }
    const auto it = std::find_if(tests_.begin(), tests_.end(), [&](const E2ETest& t) { return t.id == test.id; });
    if (it == tests_.end())
        return;
    replaceAt(size_t(it - tests_.begin()), test);
}

void TestCenter::appendAndSelect(E2ETest test)
{
    // Taken before the test is moved into the list. The selection follows the assignment, so that
    // it names a test already present.
    const QString id = test.id;
    std::vector<E2ETest> next = tests_;
    next.push_back(std::move(test));
    assignTests(std::move(next));
    setSelected(id);
}

void TestCenter::create()
{
    appendAndSelect(E2ETest::make(L10n::tr("New test", "Новый тест")));
}

void TestCenter::duplicate(const E2ETest& test)
{
    E2ETest copy = E2ETest::make(test.name + L10n::tr(" copy", " копия"));
    copy.steps = test.steps;
    // Results and mock rule ids are built from step ids, so the copy's steps need their own to be
    // told apart from the original's.
    for (TestStep& s : copy.steps)
        s.id = newItemId();
    copy.continueOnFailure = test.continueOnFailure;
    appendAndSelect(std::move(copy));
}

void TestCenter::remove(const QString& id)
{
    if (draft_ && draft_->id == id) {
        setDraft(std::nullopt);
    } else {
        // The change goes through a copy because the previous list is needed to find which files
        // to delete.
        std::vector<E2ETest> next = tests_;
        std::erase_if(next, [&](const E2ETest& t) { return t.id == id; });
        if (next.size() != tests_.size())
            assignTests(std::move(next));
    }
    // The test may be playing at this moment; publishStep then finds its run missing and publishes
    // it again whole.
    if (runs_.erase(id) > 0)
        Q_EMIT runsChanged();
    // The selection falls back to the first remaining test, or to none if the list is empty.
    if (selected_ == id)
        setSelected(tests_.empty() ? std::nullopt : std::optional<QString>(tests_.front().id));
}

void TestCenter::saveDraft()
{
    if (!draft_)
        return;
    // The draft is copied into the list before it is cleared; the other way round there would be
    // nothing left to append.
    appendAndSelect(*draft_);
    setDraft(std::nullopt);
}

void TestCenter::exportTest(const E2ETest& test)
{
    FilePanels::Save request;
    request.title = L10n::tr("Export test", "Экспорт теста");
    request.proposedName = exportName(test.name);
    request.filters = {L10n::tr("JSON (*.json)", "JSON (*.json)")};
    request.defaultSuffix = QStringLiteral("json");
    // An empty path means that no file was chosen, which is no error and leaves the note alone.
    const QString path = FilePanels::shared().save(request);
    if (path.isEmpty())
        return;
    QString error;
    if (!Files::writeAtomically(path, TestFile::encode(test), &error))
        setNote(L10n::tr(L10nText::of("{1} could not be written: {2}", path, error),
                         L10nText::of("Не удалось записать {1}: {2}", path, error)));
}

void TestCenter::openFolder()
{
    // Created first if need be, because before the first save there may be no folder to show.
    const QString dir = folder();
    if (!Files::makePrivateFolder(dir)) {
        setNote(L10n::tr(L10nText::of("Could not create the tests folder {1}", dir),
                         L10nText::of("Не удалось создать папку тестов {1}", dir)));
        return;
    }
    FilePanels::shared().reveal(dir);
}

void TestCenter::importTests()
{
    FilePanels::Open request;
    request.title = L10n::tr("Import tests", "Импорт тестов");
    request.filters = {L10n::tr("JSON (*.json)", "JSON (*.json)")};
    request.multiple = true;
    const QStringList paths = FilePanels::shared().open(request);
    if (paths.isEmpty())
        return;
    // Both sets are needed: with "a_b" present, an imported "a/b" has a free id but would land in
    // the same file.
    QSet<QString> takenIds;
    QSet<QString> takenFiles;
    for (const E2ETest& t : tests_) {
        takenIds.insert(t.id);
        takenFiles.insert(fileName(t.id));
    }
    std::vector<E2ETest> imported;
    QStringList rejected;
    for (const QString& path : paths) {
        ReadFailure failure;
        std::optional<E2ETest> test = readTestFile(path, &failure);
        if (!test) {
            rejected << QFileInfo(path).fileName();
            continue;
        }
        // A test whose file would replace another's gets an id of its own.
        if (!usableAsFileName(test->id) || takenIds.contains(test->id) || takenFiles.contains(fileName(test->id)))
            test->id = newRecordId();
        // Entered as each file is read, so that two chosen files with the same id do not clash
        // either: the second gets a new one.
        takenIds.insert(test->id);
        takenFiles.insert(fileName(test->id));
        imported.push_back(std::move(*test));
    }
    if (rejected.isEmpty()) {
        // Clears what an earlier import or operation left in the note.
        setNote(QString());
    } else {
        const QString names = rejected.join(QStringLiteral(", "));
        setNote(L10n::tr(L10nText::of("Not a MirelTo test: {1}", names), L10nText::of("Не тест MirelTo: {1}", names)));
    }
    // After the note, so that a failed save is what the note says.
    if (!imported.empty()) {
        const QString last = imported.back().id;
        std::vector<E2ETest> next = tests_;
        next.insert(next.end(), std::make_move_iterator(imported.begin()), std::make_move_iterator(imported.end()));
        // Assigned once for the whole import, so the tests are saved together and not after each
        // file.
        assignTests(std::move(next));
        setSelected(last);
    }
}

} // namespace mirelto
