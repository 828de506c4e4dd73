/*
 * Exercises the storage page from both ends: a test app reports stored keys, and clicks and typing
 * on the page must lead to the right frames going back. The tests follow a draft from the stored
 * text through newer reports, typing, saving and deleting, then adding a key that may exist
 * already, and last a very large storage. A report has to be in the store before the page is used,
 * so the helpers wait for it, and outgoing frames are taken strictly in order, kind by kind.
 */
#include "panels/StorageModel.h"
#include "panels/views/PanelConfirm.h"
#include "panels/views/StorageView.h"

#include "support/StoreLink.h"
#include "ui/Pretty.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/FilterBar.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct StoragePage : test::StoreLink {
    std::unique_ptr<StorageView> view;
    // How many frames of each kind next() has already asked for, which is also the position of the
    // following one.
    std::map<QString, int> seen;

    void SetUp() override
    {
        StoreLink::SetUp();
        app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios"})"));
        view = std::make_unique<StorageView>(*store);
        view->resize(1000, 600);
        view->show();
    }
    void TearDown() override
    {
        // The answer is set through the class and not on the view, so it would outlast the test,
        // along with references to that test's local variables.
        PanelConfirm::answerForTesting({});
        view.reset();
        StoreLink::TearDown();
    }
    // Waits until some device's storage of that name holds exactly these items. The sizes are
    // compared first, because the loop over the stored keys would not notice an item that is still
    // missing.
    void report(const JSONValue& items, const QString& name = QStringLiteral("async"))
    {
        deliver("A", JSONValue::object({{"t", "storage"}, {"name", name}, {"items", items}}), [&] {
            for (const auto& [device, storages] : store->storages()) {
                const auto s = storages.find(name);
                if (s == storages.end() || qsizetype(s->second.size()) != items.size())
                    continue;
                bool same = true;
                for (const auto& [k, v] : s->second)
                    same = same && items.value(k).toString() == v;
                if (same)
                    return true;
            }
            return false;
        });
    }
    // The next frame of a kind the app receives.
    JSONValue next(const QString& kind, int timeoutMs = 10000)
    {
        // A kind not asked for before starts at 0. The count goes up even when the wait fails.
        const auto got = peer->waitForKind("A", kind, seen[kind]++, timeoutMs);
        EXPECT_TRUE(got) << "no " << kind.toStdString() << " frame";
        // On a timeout an empty value is returned, so the test goes on to a failed comparison
        // instead of reading a frame that is not there.
        return got ? got->msg : JSONValue();
    }
    // Clicks the middle of the key's first cell as a user would. The key must be in the filtered
    // model, or the test stops here.
    void clickRow(const QString& key)
    {
        const std::optional<int> row = view->model()->rowOfKey(key);
        ASSERT_TRUE(row) << key.toStdString();
        QTableView* t = view->table();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(view->model()->index(*row, 0)).center());
    }
    // Selects everything first, so the typed text replaces the old. Real key events are sent,
    // which makes the change count as the user's.
    void type(CodeEditor* editor, const QString& text)
    {
        editor->textView()->setFocus();
        editor->textView()->selectAll();
        QTest::keyClicks(editor->textView(), text);
    }
};

JSONValue set(const QString& name, const QString& key, const QString& value)
{
    return JSONValue::object({{"t", "storage.set"}, {"name", name}, {"key", key}, {"value", value}});
}

} // namespace

// A draft is tied to the stored text until somebody types. What Save sends is checked at each
// stage, since the editor shows a reformatted version that must not be written back by itself.
TEST_F(StoragePage, SaveSendsTheStoredTextUntilEditedAndTheDraftFollowsNewReports)
{
    EXPECT_TRUE(view->showsEmptyNote());
    EXPECT_TRUE(view->refreshButton()->isVisible());
    view->refreshButton()->click();
    EXPECT_EQ(next("storage.refresh"), msg(R"({"t":"storage.refresh"})"));

    report(msg(R"({"user":"{\"b\":1,\"a\":[1,2]}","plain":"not json","nl":"one\ntwo"})"));
    EXPECT_FALSE(view->showsEmptyNote());
    EXPECT_TRUE(view->singleName()->isVisible());
    EXPECT_EQ(view->singleName()->text(), u"async");
    EXPECT_FALSE(view->chooser()->isVisible());
    EXPECT_FALSE(view->showsKeyEditor());

    clickRow("user");
    ASSERT_TRUE(view->showsKeyEditor());
    EXPECT_EQ(view->keyLabel()->text(), u"user");
    // The editor sorts the keys and indents, yet the frame below has the original text, with "b"
    // still before "a".
    EXPECT_EQ(view->keyEditor()->text(), u"{\n  \"a\" : [\n    1,\n    2\n  ],\n  \"b\" : 1\n}");
    view->saveButton()->click();
    EXPECT_EQ(next("storage.set"), set("async", "user", R"({"b":1,"a":[1,2]})"));

    // The app reports a newer value: the untouched draft takes it, so Save
    // cannot write the older one back.
    report(msg(R"({"user":"{\"c\":3}","plain":"not json","nl":"one\ntwo"})"));
    EXPECT_EQ(view->keyEditor()->text(), u"{\n  \"c\" : 3\n}");
    view->activateWindow();
    // Keyboard focus needs an active window, and the key press below depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->keyEditor()->textView()->setFocus();
    QTest::keyClick(view->keyEditor()->textView(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(next("storage.set"), set("async", "user", R"({"c":3})"));

    // Typed text stays as typed across reports and is what Save and Copy take.
    type(view->keyEditor(), "typed");
    report(msg(R"({"user":"{\"d\":4}","plain":"not json","nl":"one\ntwo"})"));
    EXPECT_EQ(view->keyEditor()->text(), u"typed");
    view->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"typed");

    // A filter that hides the row keeps the editor on its key.
    view->filterBar()->setQuery("TWO");
    // Only "nl" matches, through the "two" in its value, so the row being edited is hidden.
    EXPECT_EQ(view->model()->rowCount(), 1);
    ASSERT_TRUE(view->showsKeyEditor());
    view->saveButton()->click();
    EXPECT_EQ(next("storage.set"), set("async", "user", "typed"));

    view->deleteButton()->click();
    EXPECT_EQ(next("storage.remove"), msg(R"({"t":"storage.remove","name":"async","key":"user"})"));
    EXPECT_FALSE(view->showsKeyEditor());
    EXPECT_EQ(view->newEditor()->text(), QString());
    view->filterBar()->setQuery("");
    // Deleting sends a request and closes the editor, but the row stays until the app reports its
    // storage again.
    EXPECT_EQ(view->model()->rowCount(), 3);
}

TEST_F(StoragePage, AddingAKeyTheStorageHoldsAsksFirst)
{
    report(msg(R"({"token":"abc"})"), "async");
    report(msg(R"({"k":"v"})"), "mmkv");
    ASSERT_TRUE(view->chooser()->isVisible());
    EXPECT_EQ(view->chooser()->count(), 2);
    EXPECT_FALSE(view->addButton()->isEnabled());

    QStringList asked;
    bool replace = false;
    // Stands in for the dialog. It records the question and the button's text, and reads `replace`
    // by reference, so the same function first refuses and later agrees.
    PanelConfirm::answerForTesting([&](const QString& question, const QString& action) {
        asked << question << action;
        return replace;
    });
    QTest::keyClicks(view->newKeyField(), "token");
    EXPECT_TRUE(view->addButton()->isEnabled());
    type(view->newEditor(), "new");
    view->addButton()->click();
    EXPECT_EQ(asked, (QStringList{"This key already exists. Replace its value?", "Replace"}));
    // A refusal leaves the typed key in place, so the second click needs no new typing.
    EXPECT_EQ(view->newKeyField()->text(), u"token");
    replace = true;
    view->addButton()->click();
    EXPECT_EQ(next("storage.set"), set("async", "token", "new"));
    EXPECT_EQ(view->newKeyField()->text(), QString());
    EXPECT_EQ(view->newEditor()->text(), QString());
    // Nothing was sent by the refused Add: the frame above was the first.
    EXPECT_EQ(peer->received("A").back().msg, set("async", "token", "new"));

    // A new key of spaces with an empty editor goes out as it stands, unasked.
    asked.clear();
    // Two spaces make a valid key and are not trimmed away.
    QTest::keyClicks(view->newKeyField(), "  ");
    view->addButton()->click();
    EXPECT_EQ(next("storage.set"), set("async", "  ", ""));
    EXPECT_TRUE(asked.isEmpty());

    // Another storage drops the selection and empties the editor.
    clickRow("token");
    EXPECT_EQ(view->keyEditor()->text(), u"abc");
    view->model()->pick("mmkv");
    EXPECT_FALSE(view->model()->selection());
    EXPECT_FALSE(view->showsKeyEditor());
    EXPECT_EQ(view->newEditor()->text(), QString());
    EXPECT_EQ(view->chooser()->currentText(), u"mmkv");
}

TEST_F(StoragePage, AHundredThousandKeysAndATenMegabyteValueStayOneLineEach)
{
    JSONObject items;
    // The number is padded to six digits, so the first key is "key000000" with a second line that
    // the table must not show.
    for (int i = 0; i < 100'000; ++i)
        items.insert(QStringLiteral("key%1\nsecond line").arg(i, 6, 10, QChar(u'0')), QStringLiteral("v%1").arg(i));
    // Ten megabytes of compact JSON: one line in the table, 100,000 in the editor.
    QString huge = QStringLiteral("[");
    // Each element has 96 letters and two quotes, with a comma before all but the first. With the
    // brackets that makes 9,900,001 characters.
    for (int i = 0; i < 100'000; ++i)
        huge += (i ? QStringLiteral(",\"") : QStringLiteral("\"")) + QString(96, QChar(u'a' + i % 26)) + u'"';
    huge += u']';
    items.insert("huge", huge);
    report(JSONValue(items));
    EXPECT_EQ(view->model()->rowCount(), 100'001);
    // Row 0 is "huge", which sorts before "key000000". The mark at the end stands for the hidden
    // second line.
    EXPECT_EQ(view->model()->index(1, 0).data().toString(), u"key000000…");
    clickRow("huge");
    EXPECT_EQ(view->keyEditor()->text(), Pretty::json(huge));
    // The cell holds one character more than the limit, however long the value is, while the
    // editor has all of it.
    EXPECT_EQ(view->model()->index(*view->model()->rowOfKey("huge"), 1).data().toString().size(),
              StorageModel::cellChars + 1);
}
