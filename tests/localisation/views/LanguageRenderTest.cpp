// The interface in the table languages whose scripts and lengths try the
// layouts most: Arabic (right to left), Hindi (Devanagari), Japanese (CJK)
// and Greek (long words). The interface language is fixed once per process,
// and CTest runs each test here in a process of its own.
#include "navigation/Page.h"
#include "app/PageRouter.h"
#include "app/views/DesktopSetup.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/SettingsView.h"
#include "app/views/SettingsWindow.h"
#include "localisation/L10n.h"
#include "localisation/L10nStrings.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/SegmentButton.h"

#include "app/views/ShellViewTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QRawFont>
#include <QTest>

#include <simdjson.h>

#include <set>

using namespace mirelto;

namespace {

// Every character a table shows, for the glyph check.
std::set<char32_t> charactersOf(const QString& lang)
{
    std::set<char32_t> out;
    const auto json = L10nStrings::json(lang);
    if (!json)
        return out;
    simdjson::dom::parser parser;
    simdjson::padded_string padded(json->constData(), size_t(json->size()));
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS)
        return out;
    for (auto field : simdjson::dom::object(root)) {
        std::string_view v;
        if (field.value.get_string().get(v) != simdjson::SUCCESS)
            continue;
        for (char32_t c : QString::fromUtf8(v.data(), qsizetype(v.size())).toUcs4())
            if (c > 0x7f)
                out.insert(c);
    }
    return out;
}

// A label that shows one line of text and is narrower than that line cuts it;
// so does a segment narrower than its title.
QStringList cutLabels(QWidget& root)
{
    QStringList cut;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->wordWrap() || label->text().isEmpty() ||
            label->textFormat() == Qt::RichText || label->text().contains(QLatin1Char('<')) ||
            label->text().contains(QLatin1Char('\n')))
            continue;
        const int need = label->fontMetrics().horizontalAdvance(label->text());
        if (need > label->contentsRect().width() + 1)
            cut << QStringLiteral("%1 (%2 of %3 px)").arg(label->text()).arg(label->contentsRect().width()).arg(need);
    }
    // A pill asks for its title and 10 px a side, and elides the title only
    // below 5 px a side.
    for (SegmentButton* pill : root.findChildren<SegmentButton*>()) {
        if (pill->isVisibleTo(&root) && !pill->text().isEmpty() && pill->width() < pill->sizeHint().width() - 10)
            cut << QStringLiteral("%1 (%2 of %3 px)").arg(pill->text()).arg(pill->width()).arg(pill->sizeHint().width());
    }
    return cut;
}

class LanguageRender : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        lang_ = QString::fromLatin1(GetParam());
        L10n::setLanguageForTesting(lang_);
        ASSERT_EQ(L10n::lang(), lang_) << "another test of this process fixed the language first";
        Defaults::standard().remove(QStringLiteral("app.mode"));
        Defaults::standard().remove(QString::fromLatin1(SettingsView::key));
        DesktopSetup::apply();
    }
    void TearDown() override { QApplication::setLayoutDirection(Qt::LeftToRight); }

    QString name(const char* what) const { return QStringLiteral("%1-%2").arg(QString::fromLatin1(what), lang_); }

    QString lang_;
};

} // namespace

TEST_P(LanguageRender, EveryCharacterOfTheTableHasAGlyph)
{
    const std::set<char32_t> chars = charactersOf(lang_);
    ASSERT_FALSE(chars.empty());
    // Fonts the system falls back to for the scripts of the tables.
    QList<QRawFont> fonts;
    for (auto ws : {QFontDatabase::Latin, QFontDatabase::Greek, QFontDatabase::Arabic, QFontDatabase::Devanagari,
                    QFontDatabase::SimplifiedChinese, QFontDatabase::Japanese, QFontDatabase::Korean})
        for (const QString& family : QFontDatabase::families(ws))
            fonts << QRawFont::fromFont(QFont(family), ws);
    QStringList missing;
    for (char32_t c : chars) {
        bool found = false;
        for (const QRawFont& f : fonts)
            if (f.isValid() && f.supportsCharacter(c)) {
                found = true;
                break;
            }
        if (!found)
            missing << QString::fromUcs4(&c, 1) + QStringLiteral(" U+") + QString::number(uint(c), 16).toUpper();
    }
    EXPECT_TRUE(missing.isEmpty()) << "no installed font draws: " << missing.join(", ").toStdString();
}

TEST_P(LanguageRender, MainWindowToolPageAndSettingsShowTheLanguageWithoutCutTexts)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    MainWindow window(store);
    window.resize(1280, 820);
    window.show();
    test::connectApp(store, R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15","os":"17.4","sdk":"rn","rn":"0.74"})");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const bool rtl = lang_ == u"ar";
    EXPECT_EQ(window.layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    test::screenshot(window, name("main"));
    EXPECT_TRUE(cutLabels(window).isEmpty()) << cutLabels(window).join("; ").toStdString();

    window.router().setPage(Page::tool(Tool::network));
    QCoreApplication::processEvents();
    test::screenshot(window, name("network"));
    EXPECT_TRUE(cutLabels(window).isEmpty()) << cutLabels(window).join("; ").toStdString();

    QWidget* settings = SettingsWindow::show();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    EXPECT_EQ(settings->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Code keeps reading left to right inside the mirrored window.
    for (CodeTextView* code : settings->findChildren<CodeTextView*>())
        EXPECT_EQ(code->layoutDirection(), Qt::LeftToRight);
    test::screenshot(*settings, name("settings"));
    EXPECT_TRUE(cutLabels(*settings).isEmpty()) << cutLabels(*settings).join("; ").toStdString();
    settings->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageRender, ::testing::Values("ar", "hi", "ja", "el"),
                         [](const auto& info) { return std::string(info.param); });
