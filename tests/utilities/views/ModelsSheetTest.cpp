/*
 * Drives the sheet that turns a JSON body into model code through its own controls and keys, then
 * reads the code, the stored choices and the clipboard. The fixture holds one Defaults and one
 * parent window, so sheets opened in the same test share their stored choices. The first code is
 * read only after generation has ended, while later changes on small bodies are checked straight
 * after the control is set. A fake file panel answers in place of the save dialog, and the body
 * viewer's button is tested as the way into the sheet.
 */
#include "panels/views/BodyView.h"
#include "platform/Defaults.h"
#include "platform/FilePanels.h"
#include "support/Screenshot.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "utilities/views/ModelCodeView.h"
#include "utilities/views/ModelsButton.h"
#include "utilities/views/ModelsSheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Brings together a snake_case key, a null, a nested object and an array whose items disagree: the
// second has no "name", and its id is 2.5 where the first has 1.
const QString worked = QStringLiteral(R"({"id": 7, "first_name": "Ann", "email": null, "address": {"city": "Oslo"},
                                          "items": [{"id": 1, "name": "a"}, {"id": 2.5}]})");

// Records each save request and answers at once with the path the test has set, which is empty
// until then. No dialog is opened, so a click on Save returns without anyone at the screen.
struct FakePanels : FilePanels {
    QString answer;
    std::vector<Save> asked;
    QStringList open(const Open&) override { return {}; }
    QString save(const Save& request) override
    {
        asked.push_back(request);
        return answer;
    }
    void reveal(const QString&) override { }
};

// Sheets are given the window but belong to the test's own pointers. Those go before the fixture's
// members, so a sheet is gone by the time the window is destroyed and is not deleted a second time
// as its child.
struct Sheet : ::testing::Test {
    Defaults defaults;
    QWidget window;

    // Returns after generation has ended, so a caller can read the code at once. The checks are
    // EXPECT because ASSERT cannot leave a function that returns a value; after a timeout the
    // failure is recorded and the sheet is still handed back.
    std::unique_ptr<ModelsSheet> open(const QString& json)
    {
        auto sheet = std::make_unique<ModelsSheet>(json, defaults, &window);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->generating(); }, 60000));
        return sheet;
    }
};

} // namespace

TEST_F(Sheet, StoredChoicesDriveTheCodeAndUnknownValuesFallBack)
{
    // No such language is offered, so the picker has to show Kotlin.
    defaults.setString(QStringLiteral("models.language"), QStringLiteral("cobol"));
    auto sheet = open(worked);
    EXPECT_EQ(sheet->languagePicker()->selection().toString(), u"kotlin");
    EXPECT_TRUE(sheet->code().startsWith(QStringLiteral("import kotlinx.serialization.SerialName\n")));
    EXPECT_TRUE(sheet->stylePicker()->isVisible());

    // Gson chosen, then Swift: Codable output, the stored style left alone.
    sheet->stylePicker()->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it itself.
    Q_EMIT sheet->stylePicker()->activated(1);
    EXPECT_EQ(defaults.string(QStringLiteral("models.style")), u"gson");
    EXPECT_TRUE(sheet->code().startsWith(QStringLiteral("import com.google.gson.annotations.SerializedName\n")));
    sheet->languagePicker()->setSelection(QStringLiteral("swift"));
    EXPECT_EQ(defaults.string(QStringLiteral("models.language")), u"swift");
    // The style in effect and the stored one part here: Swift yields Codable and hides the picker,
    // while "gson" stays stored and applies again on the return to Kotlin below.
    EXPECT_EQ(sheet->style(), ModelStyle::codable);
    EXPECT_FALSE(sheet->stylePicker()->isVisible());
    EXPECT_TRUE(sheet->code().contains(QStringLiteral("struct Root: Codable {")));
    EXPECT_EQ(defaults.string(QStringLiteral("models.style")), u"gson");
    sheet->languagePicker()->setSelection(QStringLiteral("kotlin"));
    EXPECT_TRUE(sheet->code().contains(QStringLiteral("@SerializedName(\"first_name\")")));

    // In the body id has a value, so its type becomes nullable with a null default through this
    // option alone.
    sheet->optionalBox()->setChecked(true);
    EXPECT_EQ(defaults.boolean(QStringLiteral("models.allOptional")), true);
    EXPECT_TRUE(sheet->code().contains(QStringLiteral("    val id: Int? = null,\n")));

    // The root name follows typing; an empty one is Root again.
    sheet->languagePicker()->setSelection(QStringLiteral("typescript"));
    EXPECT_EQ(sheet->footNote()->text(), u"TypeScript keeps the keys exactly as they arrive.");
    sheet->rootField()->clear();
    // The words are joined with capitals for the type, while the TypeScript file name starts with
    // a small letter: "my order" gives MyOrder and myOrder.ts.
    QTest::keyClicks(sheet->rootField(), QStringLiteral("my order"));
    EXPECT_TRUE(sheet->code().startsWith(QStringLiteral("export interface MyOrder {\n")));
    EXPECT_EQ(sheet->fileName(), u"myOrder.ts");
    sheet->rootField()->clear();
    EXPECT_TRUE(sheet->code().startsWith(QStringLiteral("export interface Root {\n")));
    EXPECT_EQ(sheet->fileName(), u"root.ts");

    // A new sheet starts at "Root" with the stored choices.
    sheet->rootField()->setText(QStringLiteral("Order"));
    // The first sheet is still open with "Order" in its field. The root name therefore stays with
    // its sheet, while the language and the option pass to the new one through the defaults.
    auto again = open(worked);
    EXPECT_EQ(again->rootField()->text(), u"Root");
    EXPECT_EQ(again->languagePicker()->selection().toString(), u"typescript");
    EXPECT_TRUE(again->optionalBox()->isChecked());
}

TEST_F(Sheet, AFailureShowsItsNoteAndHidesSaveAndCopy)
{
    // The first body is valid JSON without an object to model, the second breaks off after the
    // colon, and the two need different notes.
    const struct {
        const char* body;
        const char* text;
    } rows[] = {{"[1, 2]", "Models need a JSON object or an array of objects."},
                {"{\"a\": ", "This body is not valid JSON."}};
    for (const auto& r : rows) {
        auto sheet = open(QString::fromUtf8(r.body));
        EXPECT_EQ(sheet->failureNote()->titleLabel()->text(), QString::fromUtf8(r.text));
        EXPECT_TRUE(sheet->failureNote()->isVisible());
        EXPECT_FALSE(sheet->saveButton()->isVisible());
        EXPECT_FALSE(sheet->copyButton()->isVisible());
        // A known text goes into the clipboard first, so a copy made by Return in spite of the
        // failure would show.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), u"kept");
        // The inputs stay usable and a change is generated again.
        sheet->languagePicker()->setSelection(QStringLiteral("java"));
        EXPECT_TRUE(sheet->failureNote()->isVisible());
    }
}

TEST_F(Sheet, ReturnCopiesEscapeClosesAndSaveProposesTheFileName)
{
    auto sheet = open(worked);
    // Return goes to the name field rather than to the sheet, so copying has to work while that
    // field has the focus.
    sheet->rootField()->setFocus();
    QTest::keyClick(sheet->rootField(), Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet->code());
    EXPECT_TRUE(sheet->copied());
    EXPECT_EQ(sheet->copyButton()->text(), u"Copied");
    // The "Copied" state ends by itself after a while, so its end is awaited with the event loop
    // running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->copied(); }, 10000));
    EXPECT_EQ(sheet->copyButton()->text(), u"Copy");

    auto panels = std::make_shared<FakePanels>();
    // This replaces the panels for the whole process, hence the reset further down. The test keeps
    // its own pointer to read the recorded requests.
    FilePanels::setShared(panels);
    QTemporaryDir dir;
    panels->answer = dir.filePath(QStringLiteral("Root.kt"));
    sheet->saveButton()->click();
    ASSERT_EQ(panels->asked.size(), 1u);
    EXPECT_EQ(panels->asked[0].proposedName, u"Root.kt");
    QFile saved(panels->answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), sheet->code());
    sheet->languagePicker()->setSelection(QStringLiteral("java"));
    // Without a path in the answer only the request matters here: the proposed name has to follow
    // the new language.
    panels->answer.clear();
    sheet->saveButton()->click();
    EXPECT_EQ(panels->asked.back().proposedName, u"Root.java");
    FilePanels::setShared(nullptr);

    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
}

TEST_F(Sheet, ALargeBodyGeneratesOffTheUIThreadAndLongCodeIsPlain)
{
    // 20,000 objects of distinct shapes: a model of some 100,000 lines.
    QString json = QStringLiteral("{");
    // The key a%1 is different in every object, so no two shapes are equal and none can share a
    // model. Each object ends in a comma, and the "end" member after the loop closes the list
    // properly.
    for (int i = 0; i < 20000; ++i)
        json += QStringLiteral(R"("k%1": {"a%1": 1, "b": "x", "c": true, "d": null},)").arg(i);
    json += QStringLiteral(R"("end": 1})");
    // Built here instead of through open(), which would wait for the end of generation. No event
    // loop has run when the flag is checked below, so the constructor itself must have raised it.
    auto sheet = std::make_unique<ModelsSheet>(json, defaults, &window);
    EXPECT_TRUE(sheet->generating());
    sheet->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->generating(); }, 120000));
    EXPECT_GT(sheet->code().count(u'\n'), 100000);
    EXPECT_FALSE(sheet->codeView()->highlighted());
    EXPECT_TRUE(sheet->copyButton()->isVisible());

    ModelCodeView view;
    const QString lines = QStringLiteral("val x = 1\n");
    // The line has ten characters with its newline, so 40,000 characters in 4,000 lines are still
    // coloured and one line more turns colouring off.
    view.setCode(lines.repeated(4000));
    EXPECT_TRUE(view.highlighted());
    view.setCode(lines.repeated(4001));
    EXPECT_FALSE(view.highlighted());
    EXPECT_EQ(view.lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(Sheet, TheBodyViewerOffersModelsForObjectsAndArraysOnly)
{
    BodyView body(QStringLiteral("No body"));
    body.resize(640, 400);
    body.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&body));
    // Scalars are JSON but hold nothing to model, and broken text is no JSON, so neither gets the
    // button. [1, 2] does get it: the offer goes by the outer kind alone, and the sheet then shows
    // its note about missing objects.
    const struct {
        const char* text;
        bool offered;
    } rows[] = {{"{\"a\": 1}", true}, {"  [1, 2]\n", true}, {"42", false}, {"\"text\"", false},
                {"{\"a\": ", false},  {"hello", false}};
    for (const auto& r : rows) {
        body.setText(QString::fromUtf8(r.text));
        // The text may be worked on after setText returns, so the button's state counts only once
        // the view is ready.
        ASSERT_TRUE(QTest::qWaitFor([&] { return body.ready(); }, 20000));
        EXPECT_EQ(body.modelsButton()->isVisible(), r.offered) << r.text;
        if (r.offered)
            EXPECT_EQ(body.modelsButton()->json(), QString::fromUtf8(r.text));
    }
    body.setText(worked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.ready(); }, 20000));
    body.modelsButton()->click();
    ASSERT_TRUE(body.modelsButton()->sheet());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(body.modelsButton()->sheet()));
    EXPECT_EQ(body.modelsButton()->sheet()->parentWidget(), body.window());
    EXPECT_TRUE(body.modelsButton()->sheet()->code().contains(QStringLiteral("Root")));
    body.modelsButton()->sheet()->reject();
    // After reject() the sheet may live on until the event loop has run, so the test waits for the
    // button to let go of it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !body.modelsButton()->sheet(); }, 10000));
}

TEST_F(Sheet, RendersInBothPalettes)
{
    AppearanceSettings& settings = Theme::settings();
    // The theme is one setting shared by the process, so it is remembered here and put back after
    // the loop.
    const QString theme = settings.theme();
    for (const char* palette : {"midnight", "paper"}) {
        settings.setTheme(QString::fromLatin1(palette));
        auto sheet = open(worked);
        screenshot(*sheet, QStringLiteral("models-sheet-") + palette);
        // [1] parses but contains no object, which brings up the failure note for the second
        // picture.
        auto failed = open(QStringLiteral("[1]"));
        screenshot(*failed, QStringLiteral("models-sheet-failure-") + palette);
    }
    settings.setTheme(theme);
}
