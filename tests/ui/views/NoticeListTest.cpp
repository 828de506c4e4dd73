// Notices shown under a page's toolbar: Tab reaches a notice's Details where
// the list stands among the page's controls, however late the notice came.

#include "ui/views/NoticeList.h"
#include "ui/views/ViewFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace mirelto;

namespace {
// The fixture's name is also the suite's name, so deriving from ViewTest keeps its settings and
// gives these tests a name of their own.
class NoticeListTest : public test::ViewTest {};
} // namespace

TEST_F(NoticeListTest, TabReachesEachDetailsWhereTheListStands)
{
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* field = new QLineEdit(&page);
    column->addWidget(field);
    // The list holds no buttons yet when "After" is made. Qt's focus chain follows the order of
    // creation, so buttons made later would come after "After" unless the list moves them.
    auto* notices = new NoticeList([] { return Theme::systemFont(11.5); }, &page);
    column->addWidget(notices);
    auto* after = new QPushButton(QStringLiteral("After"), &page);
    column->addWidget(after);
    page.show();
    page.activateWindow();
    // Key focus is only real in an active window; without one, focusWidget() could be null when
    // the keys are sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    // Set twice: the second set makes its buttons anew.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The middle notice has no details and so takes no Tab stop. Indexes count notices, not
        // buttons, hence 0 and 2 below.
        notices->setNotices({{QStringLiteral("The keyring is not available."), QStringLiteral("no Secret Service")},
                             {QStringLiteral("A file was set aside."), {}},
                             {QStringLiteral("Another keyring."), QStringLiteral("D-Bus failed")}});
        QCoreApplication::processEvents();
        QAbstractButton* first = notices->detailsButton(0);
        QAbstractButton* third = notices->detailsButton(2);
        ASSERT_TRUE(first && third);
        field->setFocus(Qt::TabFocusReason);
        // The last Tab wraps from "After" to the field, and the Backtab below wraps the other way.
        const std::vector<QWidget*> expected = {first, third, after, field};
        for (QWidget* w : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), w)
                << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), after);
    }
}
