#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "store/views/SessionFilePanel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

JSONValue msg(const char* json)
{
    return *JSONValue::parseUtf8(QByteArray(json)).value;
}

struct Panel : ::testing::Test {
    AppStore store;
    QTemporaryDir dir;

    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        ASSERT_TRUE(dir.isValid());
        const QUuid conn = QUuid::createUuid();
        for (const char* m : {R"({"t":"hello","app":"My Shop","platform":"ios"})", R"({"t":"log","msg":"one"})"}) {
            store.handle(conn, msg(m), true);
            store.record(conn, msg(m));
        }
    }
};

TEST_F(Panel, SaveProposesTheNameWritesTheChosenFileOrShowsWhyNot)
{
    QString proposed;
    int asked = 0;
    SessionFilePanel::save(nullptr, store, [&](QWidget*, const QString& name) {
        ++asked;
        proposed = name;
        return QString();
    });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(proposed.startsWith(u"My_Shop-")) << proposed.toStdString();
    EXPECT_TRUE(proposed.endsWith(u".mirelto"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    const QString path = dir.filePath(QStringLiteral("a.mirelto"));
    SessionFilePanel::save(nullptr, store, [&](QWidget*, const QString&) { return path; });
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(store.sessionError().isEmpty());

    SessionFilePanel::save(nullptr, store, [&](QWidget*, const QString&) { return QStringLiteral("/proc/a.mirelto"); });
    EXPECT_FALSE(store.sessionError().isEmpty());
}

TEST_F(Panel, OpenReplaysTheChosenFileAndCancelChangesNothing)
{
    const QString path = dir.filePath(QStringLiteral("b.mirelto"));
    SessionFilePanel::save(nullptr, store, [&](QWidget*, const QString&) { return path; });

    SessionFilePanel::open(nullptr, store, [](QWidget*, const QString&) { return QString(); });
    EXPECT_FALSE(store.session());
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_TRUE(store.devices()[0].connected);

    SessionFilePanel::open(nullptr, store, [&](QWidget*, const QString& proposed) {
        EXPECT_TRUE(proposed.isEmpty());
        return path;
    });
    ASSERT_TRUE(store.session());
    EXPECT_EQ(store.session()->name, u"b.mirelto");
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_FALSE(store.devices()[0].connected);

    SessionFilePanel::open(nullptr, store, [&](QWidget*, const QString&) { return dir.filePath("missing.mirelto"); });
    EXPECT_FALSE(store.sessionError().isEmpty());
    EXPECT_EQ(store.session()->name, u"b.mirelto");
}

} // namespace
