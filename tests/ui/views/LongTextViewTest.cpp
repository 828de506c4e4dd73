// The long-text code field, offscreen: its wrapped rows against the text,
// editing with keys, mouse and clipboard, undo, and its row index kept up
// to date by edits.

#include "ViewFixture.h"

#include "support/Screenshot.h"
#include "ui/views/LongTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace mirelto::test {

using LongTextViewTest = ViewTest;

namespace {

// Every row of the view, as text.
QStringList rows(const LongTextView& view)
{
    QStringList out;
    for (int row = 0; row < view.rowCount(); ++row) {
        // A row's end is exclusive and leaves out the newline that closes its line, so the pieces
        // match expectedRows, which has no newlines in it either.
        const auto [start, end] = view.rowRange(row);
        out << view.text().mid(start, end - start);
    }
    return out;
}

// The rows a text breaks into at `columns` characters a row.
QStringList expectedRows(const QString& text, int columns)
{
    QStringList out;
    // A reckoning that owes nothing to the view's own index. Splitting keeps empty parts, so an
    // empty text gives one empty row and a trailing newline gives an empty last row.
    for (const QString& line : text.split(u'\n')) {
        if (line.isEmpty())
            out << QString();
        // With 10 columns, a line of 25 characters is cut at 0, 10 and 20 into rows of 10, 10 and
        // 5. A line of exactly 10 gives one row, with no empty row after it.
        for (int at = 0; at < line.size(); at += columns)
            out << line.mid(at, columns);
    }
    return out;
}

} // namespace

TEST_F(LongTextViewTest, BreaksLinesIntoRowsAndMapsPositionsOntoThem)
{
    LongTextView view;
    view.resize(400, 200);
    view.show();
    const int columns = view.charactersPerRow();
    // The 5-character tail below must fit in one row, or the row numbers in the cases would shift.
    ASSERT_GT(columns, 8);
    // With 50 columns this is 105 a's in rows 0 to 2, an empty line as row 3 at position 106, and
    // 50 b's in row 4 from position 107.
    const QString text = QString(columns * 2 + 5, u'a') + u'\n' + u'\n' + QString(columns, u'b');
    view.setText(text);
    EXPECT_EQ(rows(view), expectedRows(text, columns));
    struct Case {
        int position;
        int row;
    };
    // A position on a wrap belongs to the row it starts, so `columns` is on row 1. A position on a
    // newline stays with the line it ends, and the end of the text stays on the last row although
    // that row is full.
    for (const Case c : {Case {0, 0}, Case {columns - 1, 0}, Case {columns, 1}, Case {columns * 2 + 5, 2},
                         Case {columns * 2 + 6, 3}, Case {columns * 2 + 7, 4}, Case {int(text.size()), 4}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(view.rowOf(c.position), c.row);
    }

    // A narrower view breaks into more rows and keeps the top row's text on top.
    view.verticalScrollBar()->setValue(1);
    // Kept as a place in the text, because row numbers mean something else once the width changes.
    const int top = view.rowRange(view.firstShownRow()).first;
    view.resize(250, 200);
    QApplication::processEvents();
    EXPECT_LT(view.charactersPerRow(), columns);
    EXPECT_EQ(rows(view), expectedRows(text, view.charactersPerRow()));
    const auto [start, end] = view.rowRange(view.firstShownRow());
    // The new breaks fall elsewhere, so the old top position need only lie within the new top row,
    // not start it.
    EXPECT_TRUE(start <= top && top <= end) << start << " " << top << " " << end;
}

TEST_F(LongTextViewTest, KeysEditTheTextAndEveryEditIsReportedAndUndoable)
{
    LongTextView view;
    view.resize(400, 200);
    view.show();
    view.setFocus();
    // Attached before the first setText, so that a signal from it would be counted.
    QSignalSpy edits(&view, &LongTextView::textEdited);
    view.setText(QStringLiteral("hello world"));
    EXPECT_EQ(edits.count(), 0) << "text set by the owner is not an edit";
    view.setPosition(5);
    QTest::keyClicks(&view, QStringLiteral(", big"));
    EXPECT_EQ(view.text(), "hello, big world");
    // With the caret after "big", Backspace takes the "g" before it and Delete the space after it.
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(view.text(), "hello, biworld");
    // Return and Tab both insert a character here; Tab must not move the focus away.
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.text(), "hello, bi\n\tworld");
    ASSERT_GT(edits.count(), 0);
    EXPECT_EQ(edits.last().at(0).toString(), view.text());

    // The run of typed characters is one step.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    // Only the tab is gone: a tab, a line break and each deletion are steps of their own. The next
    // three undos take back Return, Delete and Backspace, and the fifth takes the whole ", big".
    EXPECT_EQ(view.text(), "hello, bi\nworld");
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view.text(), "hello, big world");
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view.text(), "hello world");
    EXPECT_FALSE(view.isUndoAvailable());
    view.redo();
    EXPECT_EQ(view.text(), "hello, big world");
    EXPECT_EQ(edits.last().at(0).toString(), view.text());

    // Selection with the keyboard, then the clipboard.
    view.setPosition(0);
    // Shift keeps the anchor at 0 while the caret moves to 5.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "hello");
    QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
    EXPECT_EQ(view.text(), ", big world");
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view.text(), ", big worldhello");
    // Typing over a selection removes and inserts in a single step, so one undo brings back all 16
    // characters.
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&view, QStringLiteral("x"));
    EXPECT_EQ(view.text(), "x");
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view.text(), ", big worldhello");

    // A new text from the owner keeps the caret where it can and drops the history.
    view.setPosition(12);
    view.setText(QStringLiteral("short"));
    // Position 12 lies past the 5 characters of the new text, so caret and anchor are both pulled
    // back to its end.
    EXPECT_EQ(view.position(), 5);
    EXPECT_EQ(view.anchor(), 5);
    EXPECT_FALSE(view.isUndoAvailable());

    // Emptied, it still paints, takes clicks and types.
    view.setText(QString());
    view.repaint();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(view.position(), 0);
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClicks(&view, QStringLiteral("z"));
    EXPECT_EQ(view.text(), "z");
}

TEST_F(LongTextViewTest, CaretMovesAcrossWrappedRowsAndFollowsClicks)
{
    LongTextView view;
    view.resize(400, 120);
    view.show();
    view.setFocus();
    const int columns = view.charactersPerRow();
    // Rows 0 to 99 are full and row 100 is "end", far more than the low view can show, so reaching
    // the end has to scroll.
    const QString text = QString(columns * 100, u'x') + QStringLiteral("\nend");
    view.setText(text);
    view.setPosition(3);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.position(), columns + 3);
    QTest::keyClick(&view, Qt::Key_End);
    // The position 2 * columns already counts as the start of the next row, so End stops one
    // character short of it.
    EXPECT_EQ(view.position(), 2 * columns - 1) << "a row followed by more of its line ends before the next row";
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.position(), columns);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.position(), text.size());
    // The last row's number less the rows that fit in the viewport is the earliest top row that
    // still shows the caret.
    EXPECT_GE(view.firstShownRow(), view.rowCount() - 1 - view.viewport()->height() / view.fontMetrics().lineSpacing())
        << "the caret is scrolled into view";
    QTest::keyClick(&view, Qt::Key_Up);
    // The caret stood at column 3, after "end". With 50 columns the row above starts at 4950, so
    // it lands on 4953.
    EXPECT_EQ(view.position(), columns * 100 - columns + 3) << "up keeps the column";

    // A click lands on the row and column under the pointer.
    view.verticalScrollBar()->setValue(0);
    const QFontMetrics metrics(view.font());
    // One pixel past the fourth character is nearest to column 4, and two line heights down is row
    // 2.
    const QPoint point(int(metrics.horizontalAdvance(QStringLiteral("xxxx")) + 1), metrics.lineSpacing() * 2 + 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(view.position(), 2 * columns + 4);
    // The shift-click puts the caret before the anchor, yet the selection's start is still the
    // smaller of the two.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 1));
    EXPECT_EQ(view.selectionStart(), 0);
    EXPECT_EQ(view.selectionEnd(), 2 * columns + 4);
    screenshot(view, "long-text-view");
}

TEST_F(LongTextViewTest, EditsKeepTheRowIndexAsAFreshViewBuildsIt)
{
    LongTextView view;
    view.resize(300, 200);
    view.show();
    view.setFocus();
    const int columns = view.charactersPerRow();
    view.setText(QString(columns * 3, u'a') + u'\n' + QString(columns, u'b') + QStringLiteral("\n\nc"));
    struct Step {
        int from;
        int to;
        const char* text;
    };
    // Line breaks typed, removed in part and joined, inside and at the ends.
    const Step steps[] = {{5, 5, "\n"},      {0, 0, "x\ny\n"}, {10, 40, ""},  {3, 9, "\n\n\n"},
                          {0, 4, ""},        {7, 7, "long\nline\n"}, {20, 26, "q"}, {0, 0, ""}};
    for (const Step& s : steps) {
        const int size = int(view.text().size());
        // The steps are written for a text whose length keeps changing, so both ends are cut to
        // its present size.
        const int from = std::min(s.from, size);
        const int to = std::min(s.to, size);
        SCOPED_TRACE(QStringLiteral("%1..%2 %3").arg(from).arg(to).arg(QString::fromUtf8(s.text)).toStdString());
        view.setPosition(from);
        // Passing true leaves the anchor at `from`, so the insert replaces from..to; an empty
        // string just deletes it.
        view.setPosition(to, true);
        view.insert(QString::fromUtf8(s.text));
        EXPECT_EQ(rows(view), expectedRows(view.text(), columns));
    }
    while (view.isUndoAvailable()) {
        view.undo();
        // Undo changes the rows too, so the index is checked after each step back and not only at
        // the end.
        EXPECT_EQ(rows(view), expectedRows(view.text(), columns));
    }
    EXPECT_EQ(view.text(), QString(columns * 3, u'a') + u'\n' + QString(columns, u'b') + QStringLiteral("\n\nc"));
}

} // namespace mirelto::test
