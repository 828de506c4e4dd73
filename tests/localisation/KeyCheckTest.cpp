// The key-gathering script run over a small source tree of its own, so each
// kind of fault it must name is shown by one planted mistake.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The languages that need tables; English and Russian are written at the call site. The order
// counts as well: the translations in a feature row are matched to languages by position, so the
// second one is French.
const char* const kLanguages[] = {"es", "fr", "cs", "tr", "el", "ar", "hi", "zh-Hans", "ja", "ko"};

// Creates missing folders and replaces an existing file, which lets a test overwrite part of the
// tree that SetUp made. The ASSERT returns from this helper alone, not from the calling test.
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
}

struct ScriptRun {
    int code = -1;
    QString out;
};

// Standard error is merged into `out`, so expectations find a message whichever stream the script
// used. The wait is checked with EXPECT because an ASSERT cannot be used in a function that
// returns a value.
ScriptRun runScript(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral(MIRELTO_SOURCE_DIR "/scripts/l10n-keys.py")} + args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// A tree with one call site of each form and complete tables.
class KeyCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        src_ = dir_.path() + QStringLiteral("/src");
        // These forms give six table keys: the conditional counts as two, the adjacent literals
        // join into one, and the raw string holds quotes. " copy" goes through BL::t and so
        // belongs to the backend strings. Pairs.cpp adds the other two, for a total of eight.
        write(src_ + QStringLiteral("/app/Texts.cpp"), R"cpp(
#include "localisation/L10n.h"
// L10n::tr("Commented out", "Закомментировано") is not a call site.
QString a() { return L10n::tr("Open", "Открыть"); }
QString b(int n) { return L10n::tr(L10nText::of("{1} rows", n), L10nText::of("{1} строк", n)); }
QString c(bool on) { return L10n::tr(on ? "On" : "Off", on ? "Вкл." : "Выкл."); }
QString d() { return L10n::tr("A long text that "
                              "spans two lines", "Длинный текст"); }
QString e(const QString& lang) { return BL::t(lang, " copy", " копия"); }
QString f() { return L10n::tr(R"(Say "hi")", "Скажите «привет»"); }
)cpp");
        // A table of pairs handed to the lookup through a variable.
        write(src_ + QStringLiteral("/app/Pairs.cpp"), R"cpp(
void g() {
    const std::pair<QString, QString> names[] = {{"Compact", "Плотно"}, {"Roomy", "Просторно"}};
    for (const auto& [en, ru] : names) use(L10n::tr(en, ru));
}
)cpp");
        // Keys and values are kept as they must look inside a JSON string, with quotes already
        // escaped, because writeTables() pastes them in as they are.
        table_ = {
            {"Open", "Abrir"}, {"{1} rows", "{1} filas"}, {"On", "Sí"}, {"Off", "No"},
            {"A long text that spans two lines", "Un texto largo"}, {"Say \\\"hi\\\"", "Di \\\"hola\\\""},
            {"Compact", "Compacta"}, {"Roomy", "Amplia"},
        };
        writeTables();
        // One complete row: the key and ten translations, each with the key's leading space.
        writeFeature(R"({" copy", {" c", " c", " c", " c", " c", " c", " c", " c", " c", " c"}},)");
    }

    // Writes the same rows for all ten languages, Spanish text included, since these tests look at
    // structure and not at meaning. A mistake in table_ therefore shows up in each language; the
    // tests look for the "es" line. The last row gets no comma, as JSON forbids one there.
    void writeTables()
    {
        for (const char* lang : kLanguages) {
            QByteArray json = "{\n";
            for (size_t i = 0; i < table_.size(); ++i)
                json += '"' + table_[i].first + "\": \"" + table_[i].second + '"' + (i + 1 < table_.size() ? ",\n" : "\n");
            json += "}\n";
            write(src_ + QStringLiteral("/localisation/resources/tables/") + QString::fromLatin1(lang) +
                      QStringLiteral(".json"),
                  json);
        }
    }

    // Puts the entries into the backend file alone. The other three are written with empty lists,
    // which is why the clean run reports 0 for WL, PL and ML.
    void writeFeature(const QByteArray& backendEntries)
    {
        const QByteArray head = "const std::vector<FeatureEntry>& entries()\n{\n    static const std::vector<FeatureEntry> list = {\n";
        const QByteArray tail = "    };\n    return list;\n}\n";
        write(src_ + QStringLiteral("/localisation/BackendStrings.cpp"), head + "        " + backendEntries + "\n" + tail);
        for (const char* name : {"WebStrings.cpp", "PushStrings.cpp", "ModelStrings.cpp"})
            write(src_ + QStringLiteral("/localisation/") + QString::fromLatin1(name), head + tail);
    }

    ScriptRun check() { return runScript({QStringLiteral("--check"), QStringLiteral("--src"), src_}); }

    // Removes the whole tree when the fixture is destroyed, so each test starts from a new one.
    QTemporaryDir dir_;
    QString src_;
    std::vector<std::pair<QByteArray, QByteArray>> table_;
};

} // namespace

// Guards both directions: the exact counts fail if a call site form is missed, and also if
// something extra is gathered, such as the call inside a comment.
TEST_F(KeyCheck, CompleteTablesPassAndEveryCallSiteFormIsGathered)
{
    const ScriptRun run = check();
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("0 faults; keys: tables 8, BL 1, WL 0, PL 0, ML 0"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Commented out")));
}

TEST_F(KeyCheck, MistakesInATableAreNamed)
{
    struct Case {
        const char* what;
        std::pair<QByteArray, QByteArray> row; // replaces the row of the same key, or is added
        const char* expected;
    };
    const Case cases[] = {
        {"a lost placeholder", {"{1} rows", "filas"}, "es: placeholders differ: \"{1} rows\""},
        {"an extra placeholder", {"Open", "Abrir {1}"}, "es: placeholders differ: \"Open\""},
        {"an added trailing space", {"Compact", "Compacta "}, "es: trailing space differs: \"Compact\""},
        {"an empty translation", {"Roomy", ""}, "es: empty translation: \"Roomy\""},
        {"a row no call site uses", {"Gone", "Ido"}, "es: key no call site uses: \"Gone\""},
    };
    // Kept aside so that each case plants one mistake in an otherwise complete table; without the
    // reset the faults would pile up from case to case.
    const auto complete = table_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table_ = complete;
        bool replaced = false;
        for (auto& row : table_)
            if (row.first == c.row.first) {
                row.second = c.row.second;
                replaced = true;
            }
        // Reached just for "Gone", the one key that the complete table does not hold.
        if (!replaced)
            table_.push_back(c.row);
        writeTables();
        const ScriptRun run = check();
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.expected))) << run.out.toStdString();
    }
}

TEST_F(KeyCheck, ATextWithoutRowsNamesTheKeyAndItsCallSite)
{
    write(src_ + QStringLiteral("/app/New.cpp"), R"cpp(
QString h() { return L10n::tr("Brand new", "Совсем новый"); }
QString i() { return BL::t("Disconnect", "Отключиться"); }
)cpp");
    const ScriptRun run = check();
    EXPECT_EQ(run.code, 1);
    // Checked in two parts, because the script may print more of the path between the bracket and
    // app/New.cpp. "ko" is the last language, so this also shows the check reaches the end of the
    // list.
    EXPECT_TRUE(run.out.contains(QStringLiteral("ko: missing key \"Brand new\" (")) && run.out.contains(QStringLiteral("app/New.cpp:2)")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("BackendStrings.cpp: missing key \"Disconnect\""))) << run.out.toStdString();
}

TEST_F(KeyCheck, FeatureRowsNeedTenTranslationsWithTheirMarkers)
{
    // Two mistakes in one row: nine translations, and a second one without its leading space.
    // Position two is French, hence the [fr] in the message.
    writeFeature(R"({" copy", {" c", "c", " c", " c", " c", " c", " c", " c", " c"}},)");
    const ScriptRun run = check();
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("9 translations instead of 10"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("BackendStrings.cpp[fr]: leading space differs"))) << run.out.toStdString();
}

TEST_F(KeyCheck, ATableThatDoesNotParseIsAFault)
{
    // This is well-formed JSON, but the value is a number where a text is required, and that alone
    // makes the table fail to load.
    write(src_ + QStringLiteral("/localisation/resources/tables/ja.json"), "{\"Open\": 1}\n");
    const ScriptRun run = check();
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("ja: the table does not load"))) << run.out.toStdString();
}
