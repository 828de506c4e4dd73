/*
 * Exercises the text field CodeTextView, the CodeBox and CodeEditor built around it, and the
 * controller that inserts text at the caret from outside. Text set by the owner is silent, while
 * typing, pasting, inserting and undoing are reported through textEdited with the whole text. A
 * field allowed to hold large texts can show a short preview in place of its content, so what it
 * displays and what text() returns are then two different things.
 */
#include "ViewFixture.h"

#include "ui/LargeText.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextController.h"
#include "ui/views/CodeTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

namespace mirelto::test {

using CodeEditorTest = ViewTest;

namespace {
// textCursor() returns a copy, so the moved cursor has to be set back to take effect. Moving
// without KeepAnchor also drops a selection.
void placeCaret(CodeTextView& view, int position)
{
    QTextCursor c = view.textCursor();
    c.setPosition(position);
    view.setTextCursor(c);
}
} // namespace

TEST_F(CodeEditorTest, SameTextKeepsTheCaretAndOtherTextClampsIt)
{
    CodeTextView view;
    view.setText(QStringLiteral("{\"a\": 1}"));
    QTextCursor sel = view.textCursor();
    sel.setPosition(2);
    sel.setPosition(5, QTextCursor::KeepAnchor);
    view.setTextCursor(sel);
    // Setting equal text must leave the document alone: an owner that hands each edit back would
    // otherwise lose the user's selection every time.
    view.setText(QStringLiteral("{\"a\": 1}"));
    EXPECT_EQ(view.textCursor().anchor(), 2);
    EXPECT_EQ(view.textCursor().position(), 5);

    // The caret at 7 does not fit a text of 3 units and is clamped to its end; in the next step a
    // caret at 1 fits and stays.
    placeCaret(view, 7);
    view.setText(QStringLiteral("abc"));
    EXPECT_EQ(view.textCursor().position(), 3);
    EXPECT_FALSE(view.textCursor().hasSelection());
    placeCaret(view, 1);
    view.setText(QStringLiteral("a longer text"));
    EXPECT_EQ(view.textCursor().position(), 1);
    // Counted in UTF-16 units, as the field counts.
    view.setText(QStringLiteral("😀😀"));
    // Each emoji takes two units, so the caret stands at the end of 4. The next text has 2 + 1 = 3
    // units, and the caret is clamped to 3.
    placeCaret(view, 4);
    view.setText(QStringLiteral("😀x"));
    EXPECT_EQ(view.textCursor().position(), 3);
}

TEST_F(CodeEditorTest, TypedTextIsKeptExactlyAndReported)
{
    CodeTextView view;
    QSignalSpy edits(&view, &CodeTextView::textEdited);
    view.setText(QStringLiteral("x"));
    EXPECT_EQ(edits.count(), 0) << "text set by the owner is not an edit";
    placeCaret(view, 1);
    // The keys include what a helpful editor likes to replace: double dashes, straight quotes and
    // a misspelt word.
    QTest::keyClicks(&view, QStringLiteral(" -- \"quoted\" 'single' teh"));
    EXPECT_EQ(view.text(), QStringLiteral("x -- \"quoted\" 'single' teh"));
    ASSERT_GT(edits.count(), 0);
    EXPECT_EQ(edits.last().at(0).toString(), view.text());
}

TEST_F(CodeEditorTest, ControllerInsertsAtTheCaretAsOneUndoableEdit)
{
    CodeTextController controller;
    // Made on the heap so that it can be deleted below while the controller lives on.
    auto* box = new CodeBox(&controller, QStringLiteral("query { … }"));
    CodeTextView* view = box->textView();
    // Building the box with a controller is enough to connect its view; no further call is needed.
    EXPECT_EQ(controller.textView(), view);
    QSignalSpy edits(box, &CodeBox::textEdited);
    view->setText(QStringLiteral("query {  }"));
    // "query {" has 7 units, so 8 lies between the two spaces, and the inserted text gets one on
    // each side.
    placeCaret(*view, 8);
    EXPECT_TRUE(controller.insert(QStringLiteral("user { id }")));
    EXPECT_EQ(box->text(), QStringLiteral("query { user { id } }"));
    EXPECT_EQ(edits.last().at(0).toString(), box->text());
    // Replaces a selection.
    QTextCursor sel = view->textCursor();
    // "query { user { " has 15 units, so 15 to 17 selects "id".
    sel.setPosition(15);
    sel.setPosition(17, QTextCursor::KeepAnchor);
    view->setTextCursor(sel);
    controller.insert(QStringLiteral("name"));
    EXPECT_EQ(box->text(), QStringLiteral("query { user { name } }"));
    // Removing the selection and inserting the new text must undo together; as two steps, the
    // first undo would leave the braces empty. An undo counts as an edit and is reported too.
    view->undo();
    EXPECT_EQ(box->text(), QStringLiteral("query { user { id } }"));
    view->undo();
    EXPECT_EQ(box->text(), QStringLiteral("query {  }"));
    EXPECT_EQ(edits.last().at(0).toString(), QStringLiteral("query {  }"));

    // The view dies with its box. The controller must drop its pointer, so that a later insert
    // returns false and does not reach a deleted widget.
    delete box;
    EXPECT_EQ(controller.textView(), nullptr);
    EXPECT_FALSE(controller.insert(QStringLiteral("ignored")));
}

TEST_F(CodeEditorTest, FontFollowsTheTextScaleAndThePlaceholderTheText)
{
    settings->setTextScale(1.2);
    CodeBox box(nullptr, QStringLiteral("Body"));
    // The box starts from 12.5 points: 12.5 × 1.2 = 15. The editor below starts from 12 and comes
    // to 14.4.
    EXPECT_DOUBLE_EQ(box.textView()->font().pointSizeF(), 15.0);
    EXPECT_TRUE(box.placeholderShown());
    box.setText(QStringLiteral("{"));
    EXPECT_FALSE(box.placeholderShown());
    // Without a placeholder text nothing is shown, even though the field is empty.
    CodeBox bare(nullptr, QString());
    EXPECT_FALSE(bare.placeholderShown());
    CodeEditor editor;
    EXPECT_DOUBLE_EQ(editor.textView()->font().pointSizeF(), 12 * 1.2);
}

TEST_F(CodeEditorTest, CaretIsDrawnInTheAccent)
{
    settings->setTheme(QStringLiteral("midnight"));
    settings->setAccent(QStringLiteral("#EC4899"));
    CodeEditor editor;
    editor.resize(240, 80);
    editor.show();
    // The caret depends on the focus, and a field can have it only in an active window.
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.textView()->setFocus();
    ASSERT_TRUE(editor.textView()->hasFocus());
    EXPECT_TRUE(editor.textView()->caretShown());
    EXPECT_EQ(editor.textView()->caretColor(), Theme::rgb(0xEC4899));
    const QImage img = editor.grab().toImage();
    // Searches the whole picture and stops at the first match, so the test does not depend on
    // where the caret stands.
    bool accentSeen = false;
    for (int y = 0; y < img.height() && !accentSeen; ++y)
        for (int x = 0; x < img.width() && !accentSeen; ++x)
            accentSeen = near(img.pixelColor(x, y), Theme::rgb(0xEC4899), 6);
    EXPECT_TRUE(accentSeen);
    editor.textView()->clearFocus();
    EXPECT_FALSE(editor.textView()->caretShown());
}

// A paste too large to lay out is held whole behind a bounded preview: the
// owner sees the whole text, Copy gives it back, Delete clears it and a
// later paste replaces it.
TEST_F(CodeEditorTest, AFieldThatHoldsLargeTextsKeepsAHugePasteWhole)
{
    CodeTextView view;
    view.setHoldsLargeTexts(true);
    QSignalSpy edits(&view, &CodeTextView::textEdited);
    view.setText(QStringLiteral("[1,"));
    placeCaret(view, 3);
    // 3 << 20 is 3,145,728 digits without a break, far more than the 65,536 units that the preview
    // has to stay below.
    const QString line = QString(3 << 20, u'7') + u']';
    QGuiApplication::clipboard()->setText(line);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    // The paste lands at the caret, after the three units already there, and must be reported once
    // with the joined text.
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.last().at(0).toString(), QStringLiteral("[1,") + line);
    EXPECT_EQ(view.text(), QStringLiteral("[1,") + line);
    EXPECT_TRUE(view.holding());
    EXPECT_TRUE(view.isReadOnly());
    // toPlainText gives the preview on display; text() above gave the whole content.
    EXPECT_LT(view.toPlainText().size(), 64 * 1024);

    QTest::keyClick(&view, Qt::Key_X);
    EXPECT_EQ(edits.count(), 1) << "typing does not touch a held text";
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[1,") + line);
    // The context menu's Copy of a piece of the preview also copies it whole.
    QGuiApplication::clipboard()->clear();
    placeCaret(view, 1);
    QTextCursor part = view.textCursor();
    part.setPosition(5, QTextCursor::KeepAnchor);
    view.setTextCursor(part);
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[1,") + line);

    QGuiApplication::clipboard()->setText(QStringLiteral("{}"));
    // Paste must work although the field is read-only while holding. It replaces everything, not
    // the part at the caret, and a small text makes the field editable again.
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view.text(), u"{}") << "a paste replaces the held text";
    EXPECT_FALSE(view.holding());
    EXPECT_FALSE(view.isReadOnly());
    EXPECT_EQ(edits.last().at(0).toString(), u"{}");

    view.setText(line);
    EXPECT_TRUE(view.holding());
    EXPECT_EQ(edits.last().at(0).toString(), u"{}") << "a text set by the owner is not an edit";
    // Backspace clears the held text as a whole, not one character, and this counts as an edit.
    // The typing after it shows that the field accepts keys again.
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(view.text(), QString());
    EXPECT_EQ(edits.last().at(0).toString(), QString());
    QTest::keyClicks(&view, QStringLiteral("ok"));
    EXPECT_EQ(view.text(), u"ok");

    // Without the setting, a field takes the paste as it is.
    CodeTextView plain;
    // One character more than LargeText::maxEditableLine, all on one line.
    QGuiApplication::clipboard()->setText(QString(LargeText::maxEditableLine + 1, u'a'));
    QTest::keyClick(&plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(plain.holding());
    EXPECT_EQ(plain.toPlainText().size(), LargeText::maxEditableLine + 1);
}

} // namespace mirelto::test
