#include "NetworkViewSupport.h"

#include "network/views/BodyView.h"
#include "network/views/FindResults.h"
#include "panels/views/JSONTreeView.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/EmptyState.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

struct BodyViewer : StoreViewTest {
    std::unique_ptr<BodyView> view;

    void show(const QString& text)
    {
        view = std::make_unique<BodyView>(QStringLiteral("No body"));
        view->resize(700, 520);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->setText(text);
        settle();
    }
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return view->ready(); }, 20000)); QCoreApplication::processEvents(); }
};

TEST_F(BodyViewer, ALongJsonBodyShowsItsTreeAndItsCutTextAndCopiesItAll)
{
    const QString body = QStringLiteral("{\"a\":\"") + QString(250'000, u'x') + QStringLiteral("\",\"b\":[1,2]}");
    show(body);
    EXPECT_EQ(view->shown(), view->tree());
    EXPECT_TRUE(view->modePicker()->isVisible());
    EXPECT_FALSE(view->truncatedNote()->isVisible());
    EXPECT_EQ(view->kindLabel()->text(), u"application/json · UTF-8");
    screenshot(*view, "body-tree");

    view->modePicker()->setSelection(1);
    EXPECT_EQ(view->shown(), view->textView());
    EXPECT_TRUE(view->truncatedNote()->isVisible());
    EXPECT_EQ(view->textView()->toPlainText().size(), 200'000);
    view->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->document()->displayText());
    EXPECT_GT(QGuiApplication::clipboard()->text().size(), 250'000);
    screenshot(*view, "body-text");

    // Hits replace the text; the note stays with the chosen text view.
    view->setQuery(QStringLiteral("b"));
    settle();
    EXPECT_EQ(view->shown(), view->results());
    EXPECT_TRUE(view->truncatedNote()->isVisible());
    ASSERT_GE(view->results()->hits().size(), 1);
    EXPECT_EQ(view->results()->hits()[0].path, u"$.b");
    screenshot(*view, "body-hits");

    // A new text on the same view keeps mode and query; a reset starts afresh.
    view->setText(QStringLiteral(R"({"b":true})"));
    settle();
    EXPECT_EQ(view->mode(), 1);
    EXPECT_EQ(view->query(), u"b");
    EXPECT_FALSE(view->truncatedNote()->isVisible());
    view->reset(QStringLiteral(R"({"b":true})"));
    settle();
    EXPECT_EQ(view->mode(), 0);
    EXPECT_TRUE(view->query().isEmpty());
    EXPECT_EQ(view->shown(), view->tree());
}

// The first screen comes before the whole display text is written; a copy
// asked for meanwhile is made of the whole text once it is.
TEST_F(BodyViewer, ALargeJsonBodyShowsItsFirstScreenFirstAndCopiesTheWholeText)
{
    QString body = QStringLiteral("{\"items\":[");
    for (int i = 0; body.size() < 3'000'000; ++i)
        body += QStringLiteral(R"({"id":%1,"name":"item %1"},)").arg(i);
    body += QStringLiteral("{}]}");
    view = std::make_unique<BodyView>(QStringLiteral("No body"));
    view->resize(700, 520);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->setMode(1);
    QGuiApplication::clipboard()->clear();
    view->setText(body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->firstScreenReady(); }, 20000));
    EXPECT_EQ(view->shown(), view->textView());
    EXPECT_EQ(view->textView()->toPlainText().size(), 200'000);
    EXPECT_TRUE(view->truncatedNote()->isVisible());
    const QString firstScreen = view->textView()->toPlainText();
    view->copyButton()->click();
    settle();
    ASSERT_TRUE(view->document()->complete());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->document()->displayText());
    EXPECT_GT(QGuiApplication::clipboard()->text().size(), 3'000'000);
    EXPECT_EQ(view->textView()->toPlainText(), firstScreen);

    // A find made before the whole text is written lists the tree's hits.
    view->setText(body + QStringLiteral(" "));
    view->setQuery(QStringLiteral("item 77777"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->firstScreenReady(); }, 20000));
    EXPECT_EQ(view->shown(), view->results());
    ASSERT_EQ(view->results()->hits().size(), 1);
    EXPECT_EQ(view->results()->hits()[0].path, u"$.items[77777].name");
    settle();
}

// A new view of a large body shown lately takes the document made then,
// whole, instead of reading the body again; only the latest two are kept.
TEST_F(BodyViewer, ALargeBodyShownAgainTakesTheDocumentMadeBefore)
{
    auto large = [](int variant) {
        QString body = QStringLiteral("{\"v\":%1,\"items\":[").arg(variant);
        for (int i = 0; body.size() < 600'000; ++i)
            body += QStringLiteral(R"({"id":%1},)").arg(i);
        return body + QStringLiteral("{}]}");
    };
    show(large(1));
    // The first view keeps its document, so no later one can take its place in memory.
    const std::unique_ptr<BodyView> firstView = std::move(view);
    const BodyDocument* first = firstView->document();
    ASSERT_TRUE(first->complete());
    show(large(1));
    EXPECT_EQ(view->document(), first);
    EXPECT_EQ(view->shown(), view->tree());
    view->setMode(1);
    EXPECT_EQ(view->textView()->toPlainText(), first->shownText().toString());
    view->setQuery(QStringLiteral("777"));
    settle();
    EXPECT_EQ(view->shown(), view->results());
    EXPECT_FALSE(view->results()->hits().isEmpty()) << "a kept document is searched";

    show(large(2));
    show(large(3));
    show(large(1));
    EXPECT_NE(view->document(), first) << "pushed out by two later bodies";
    EXPECT_EQ(view->document()->displayText(), first->displayText());
}

TEST_F(BodyViewer, TextBodiesAreFoundByLineAndTheMenusCopyPathAndValue)
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QStringLiteral("GET /item/%1").arg(i);
    show(lines.join(QStringLiteral("\r\n")));
    EXPECT_FALSE(view->modePicker()->isVisible());
    EXPECT_EQ(view->kindLabel()->text(), u"text · UTF-8");
    EXPECT_EQ(view->shown(), view->textView());
    view->findField()->setFocus();
    QTest::keyClicks(view->findField(), "item");
    settle();
    ASSERT_EQ(view->results()->hits().size(), 300);
    EXPECT_EQ(view->results()->hits()[299].path, u"300");
    EXPECT_EQ(view->results()->hits()[299].value, u"GET /item/299");
    std::unique_ptr<QMenu> menu(view->results()->menuFor(4, nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"5");
    menu->actions()[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"GET /item/4");

    view->findField()->setText(QStringLiteral("nothing like it"));
    settle();
    EXPECT_EQ(view->shown(), view->results());
    EXPECT_TRUE(view->results()->notFound()->isVisible());
    view->findField()->clear();
    settle();
    EXPECT_EQ(view->shown(), view->textView());

    view->setText(QString());
    settle();
    EXPECT_EQ(view->shown(), view->emptyNote());
}

TEST_F(BodyViewer, HostileBodiesAreShownAsText)
{
    const QString deep = QString(100'000, u'[') + QString(100'000, u']');
    const QString cases[] = {deep, QStringLiteral("{\"a\":"), QStringLiteral("{\"a\":\"\xD800\"}"),
                             QString(QChar(0)) + QStringLiteral("{}"), QString(1 << 22, u'z')};
    show(QString());
    for (const QString& body : cases) {
        view->setText(body);
        settle();
        EXPECT_NE(view->shown(), nullptr);
        EXPECT_LE(view->textView()->toPlainText().size(), 200'000);
    }
}

// While a large body is read the view says so; it never claims the body is
// empty, neither after an empty one nor on a new identity.
TEST_F(BodyViewer, ALargeBodyShowsItIsLoadingNotThatItIsEmpty)
{
    QString body = QStringLiteral("{\"items\":[");
    for (int i = 0; body.size() < 2'000'000; ++i)
        body += QStringLiteral(R"({"id":%1},)").arg(i);
    body += QStringLiteral("{}]}");
    show(QString());
    ASSERT_EQ(view->shown(), view->emptyNote());

    const auto neverEmptyUntilShown = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(view->shown(), view->loadingPage());
        bool empty = false;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            empty = empty || view->shown() == view->emptyNote();
            return view->firstScreenReady();
        }, 20000));
        EXPECT_FALSE(empty) << "the empty note showed while the body was read";
        EXPECT_EQ(view->shown(), view->tree());
        settle();
    };
    view->setText(body);
    neverEmptyUntilShown("after an empty body");
    view->reset(body + QStringLiteral(" "));
    neverEmptyUntilShown("on a new identity");

    // The same view given a small body after a large one shows the large one
    // until the small one is ready, and an empty text shows the note at once.
    view->setText(QStringLiteral("{}"));
    EXPECT_NE(view->shown(), view->loadingPage());
    settle();
    view->setText(QString());
    settle();
    EXPECT_EQ(view->shown(), view->emptyNote());
}

// The cut note, the kind and Copy keep apart however narrow the pane: side by
// side, 8 apart, while a line holds them, else on lines of their own, each
// whole; a part given less than its text elides, whole in the tooltip.
TEST_F(BodyViewer, TheStatusRowKeepsItsPartsApartInANarrowPane)
{
    show(QStringLiteral("a line of the body\n").repeated(15'000));
    ASSERT_TRUE(view->truncatedNote()->isVisible());
    const auto* note = static_cast<ElidedLabel*>(view->truncatedNote());
    const auto* kind = static_cast<ElidedLabel*>(view->kindLabel());
    for (int width : {700, 420, 300}) {
        SCOPED_TRACE(width);
        view->resize(width, 400);
        QCoreApplication::processEvents();
        const std::vector<QRect> parts = {note->geometry(), kind->geometry(), view->copyButton()->geometry()};
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_GE(parts[i].left(), 14);
            EXPECT_LE(parts[i].right(), view->width() - 14);
            for (size_t j = i + 1; j < parts.size(); ++j) {
                EXPECT_FALSE(parts[i].intersects(parts[j])) << i << " runs into " << j;
                const bool sameLine = parts[i].top() < parts[j].bottom() && parts[j].top() < parts[i].bottom();
                if (sameLine)
                    EXPECT_GE(parts[j].left() - parts[i].right() - 1, 8) << i << " is close to " << j;
            }
        }
        for (const ElidedLabel* part : {note, kind}) {
            if (part->width() >= part->sizeHint().width()) {
                EXPECT_EQ(part->shownText(), part->text());
                EXPECT_TRUE(part->toolTip().isEmpty());
            } else {
                EXPECT_NE(part->shownText(), part->text());
                EXPECT_EQ(part->toolTip(), part->text());
            }
        }
        if (width == 300)
            EXPECT_EQ(note->shownText(), note->text()) << "a line of its own holds the note";
    }
    screenshot(*view, "body-status-narrow");
}

} // namespace
