/*
 * Keeps the test list, the draft, the selection and the note, and looks tests up by id. Selection,
 * draft and note signal only a real change, while a new test list is announced and then saved
 * without comparing. Lookups by id prefer the draft to a saved test with the same id.
 */
#include "e2e/TestCenter.h"

#include "store/AppStore.h"

namespace mirelto {

TestCenter::TestCenter(QObject* parent) : QObject(parent)
{
    load();
}

TestCenter::~TestCenter() = default;

AppStore* TestCenter::store() const
{
    return store_.data();
}

void TestCenter::setStore(AppStore* store)
{
    store_ = store;
}

void TestCenter::setTests(std::vector<E2ETest> tests)
{
    assignTests(std::move(tests));
}

void TestCenter::assignTests(std::vector<E2ETest> tests)
{
    // The old list is kept because persist needs it to tell which tests changed. Slots of
    // testsChanged run before the files are written and already see the new list.
    std::vector<E2ETest> old = std::exchange(tests_, std::move(tests));
    Q_EMIT testsChanged();
    persist(old);
}

void TestCenter::setSelected(std::optional<QString> id)
{
    if (selected_ == id)
        return;
    selected_ = std::move(id);
    Q_EMIT selectedChanged();
}

void TestCenter::setDraft(std::optional<E2ETest> draft)
{
    if (draft_ == draft)
        return;
    draft_ = std::move(draft);
    Q_EMIT draftChanged();
}

void TestCenter::setNote(const QString& note)
{
    if (note_ == note)
        return;
    note_ = note;
    Q_EMIT noteChanged();
}

const TestRun* TestCenter::runOf(const QString& testID) const
{
    const auto it = runs_.find(testID);
    return it == runs_.end() ? nullptr : &it->second;
}

std::optional<E2ETest> TestCenter::current() const
{
    if (!selected_)
        return std::nullopt;
    if (draft_ && draft_->id == *selected_)
        return draft_;
    for (const E2ETest& t : tests_) {
        if (t.id == *selected_)
            return t;
    }
    // setSelected takes an id unchecked, so a selection can match no test and ends here.
    return std::nullopt;
}

const E2ETest* TestCenter::find(const QString& id) const
{
    if (draft_ && draft_->id == id)
        return &*draft_;
    const auto it = std::find_if(tests_.begin(), tests_.end(), [&](const E2ETest& t) { return t.id == id; });
    return it == tests_.end() ? nullptr : &*it;
}

std::vector<E2ETest> TestCenter::resolve(const QStringList& ids) const
{
    std::vector<E2ETest> out;
    // With tests a and b, the ids a, x, b give a, b; an id listed twice gives its test twice.
    for (const QString& id : ids) {
        if (draft_ && draft_->id == id) {
            out.push_back(*draft_);
            continue;
        }
        const auto it = std::find_if(tests_.begin(), tests_.end(), [&](const E2ETest& t) { return t.id == id; });
        if (it != tests_.end())
            out.push_back(*it);
    }
    return out;
}

} // namespace mirelto
