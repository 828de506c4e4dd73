// Where a popup or menu hangs under its button in either direction.

#include "ui/views/PopupPlace.h"
#include "ViewFixture.h"

#include <QWidget>

using namespace mirelto;
using mirelto::test::ViewTest;

TEST_F(ViewTest, APopupHangsFromItsButtonsLeadingOrTrailingEdge)
{
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        bool trailing;
        int x; // the popup's left, in the window
    };
    // A 100-wide button at x 300 and a 240-wide popup.
    const std::vector<Case> cases = {
        {"left to right, leading", Qt::LeftToRight, false, 300},
        {"right to left, leading", Qt::RightToLeft, false, 400 - 240},
        {"left to right, trailing", Qt::LeftToRight, true, 400 - 240},
        {"right to left, trailing", Qt::RightToLeft, true, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setLayoutDirection(c.direction);
        window.resize(800, 400);
        auto* button = new QWidget(&window);
        button->setGeometry(300, 50, 100, 30);
        const QPoint at = window.mapFromGlobal(PopupPlace::below(*button, QSize(240, 180), 4, c.trailing));
        EXPECT_EQ(at, QPoint(c.x, 50 + 30 + 4));
    }
}
