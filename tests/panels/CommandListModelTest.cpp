/*
 * Gives a command list model several lists in turn and checks that a typed argument belongs to the
 * command's name rather than to its row, so it outlives a repeated list and a shorter one alike.
 */
#include "panels/CommandListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace mirelto;

TEST(CommandListModel, ArgumentsAreKeptByNameAcrossListsAndSharedByEqualNames)
{
    CommandListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setCommands({{"logout", "Log out", true}, {"reload", "Reload", false}, {"logout", "Sign out", true}});
    EXPECT_EQ(m.index(0).data(CommandListModel::ArgRole).toString(), u"");
    EXPECT_TRUE(m.flags(m.index(0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(m.flags(m.index(1)).testFlag(Qt::ItemIsEditable));

    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(m.setData(m.index(0), QStringLiteral("  now ")));
    // Rows 0 and 2 are both named logout, so one edit through row 0 announces a change for each of
    // them.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(m.index(2).data(CommandListModel::ArgRole).toString(), u"  now ");

    // The same list again resets nothing; a new list keeps what was typed.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    m.setCommands({{"logout", "Log out", true}, {"reload", "Reload", false}, {"logout", "Sign out", true}});
    EXPECT_EQ(resets.count(), 0);
    m.setCommands({{"logout", "Log out", true}});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m.arg("logout"), u"  now ");
    // A name that never had an argument reads as empty.
    EXPECT_EQ(m.arg("never"), u"");
}
