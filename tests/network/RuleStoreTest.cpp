/*
 * Checks what becomes of saved rules that cannot be read. loadRules() takes the text under
 * mirelto.rules, keeps the rules it can read and has the whole text set aside in a file beside the
 * settings, which rulesNotice() then names. The tests share the standard defaults and the settings
 * folder, so the fixture clears both the key and those files around each test.
 */
#include "support/JSONText.h"

#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace mirelto;
using test::json;

namespace {

// The tests spoil copies of this by replacing an exact piece of text. A replacement that finds
// nothing leaves the rule readable, so the spelling here and there must agree.
const QByteArray goodRule = R"({"id":"R1","enabled":true,"name":"","method":"GET","url":"/api","action":"mock",
    "status":200,"headers":"","body":"","delayMs":0,"onRequest":true,"onResponse":false,"error":"e"})";

QDir settingsFolder()
{
    return QFileInfo(Defaults::standardPath()).absoluteDir();
}

QStringList asideFiles()
{
    return settingsFolder().entryList({QStringLiteral("mirelto.rules.unreadable-*")}, QDir::Files, QDir::Name);
}

// Gives an empty array when the file cannot be opened, which equals none of the stored texts.
QByteArray contents(const QString& name)
{
    QFile f(settingsFolder().filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct RuleStore : ::testing::Test {
    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        QDir().mkpath(settingsFolder().path());
        for (const QString& name : asideFiles())
            QFile::remove(settingsFolder().filePath(name));
        Defaults::standard().remove(QStringLiteral("mirelto.rules"));
    }
    void TearDown() override { SetUp(); }
};

TEST_F(RuleStore, UnreadableSavedRulesAreSetAsideAndTheRestKept)
{
    struct Case {
        const char* name;
        QByteArray stored;
        size_t kept;
    };
    const QByteArray broken = QByteArray(goodRule).replace(R"("error":"e")", R"("x":"e")");
    // The first case has the spoiled rule between R1 and R2, so two are kept. Text that is no
    // array of rules yields none.
    const Case cases[] = {
        {"one rule lacks a member", "[" + goodRule + "," + broken + "," + QByteArray(goodRule).replace("R1", "R2") + "]", 2},
        {"not an array", R"({"id":"R1"})", 0},
        {"not JSON", "[{\"id\":", 0},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh start, as the one before left its own file behind.
        SetUp();
        Defaults::standard().setData(QStringLiteral("mirelto.rules"), c.stored);
        const std::vector<NetRule> rules = AppStore::loadRules();
        EXPECT_EQ(rules.size(), c.kept) << c.name;
        ASSERT_EQ(asideFiles().size(), 1) << c.name;
        // The copy holds the full text, readable rules included.
        EXPECT_EQ(contents(asideFiles().front()), c.stored) << c.name;
        // Loading the same text again keeps the one copy.
        AppStore::loadRules();
        EXPECT_EQ(asideFiles().size(), 1) << c.name;
    }
}

TEST_F(RuleStore, TheNextChangeSavesWhatWasKeptPlusTheChange)
{
    // A status given as text is not converted to a number, so this rule counts as unreadable.
    const QByteArray broken = QByteArray(goodRule).replace(R"("status":200)", R"("status":"200")");
    const QByteArray stored = "[" + goodRule + "," + broken + "]";
    Defaults::standard().setData(QStringLiteral("mirelto.rules"), stored);
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    ASSERT_EQ(store.rules().size(), 1u);
    EXPECT_EQ(store.rules()[0].id, u"R1");
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_TRUE(store.rulesNotice().contains(settingsFolder().filePath(asideFiles().front())))
        << store.rulesNotice().toStdString();
    // Nothing is rewritten until the rules change.
    EXPECT_EQ(Defaults::standard().data(QStringLiteral("mirelto.rules")), stored);

    NetRule added = NetRule::make();
    std::vector<NetRule> next = store.rules();
    next.push_back(added);
    store.setRules(next);
    // The saved text is now readable throughout, so this load adds no second file and the first
    // still holds the old text.
    const std::vector<NetRule> saved = AppStore::loadRules();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].id, u"R1");
    EXPECT_EQ(saved[1], added);
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(contents(asideFiles().front()), stored);
}

TEST_F(RuleStore, ReadableOrMissingRulesSetNothingAside)
{
    EXPECT_TRUE(AppStore::loadRules().empty());
    Defaults::standard().setData(QStringLiteral("mirelto.rules"), "[" + goodRule + "]");
    EXPECT_EQ(AppStore::loadRules().size(), 1u);
    Defaults::standard().setData(QStringLiteral("mirelto.rules"), "[]");
    EXPECT_TRUE(AppStore::loadRules().empty());
    EXPECT_TRUE(asideFiles().isEmpty());
    EXPECT_TRUE(composeStore()->rulesNotice().isEmpty());
}

} // namespace
