// The flowing row of controls: where each control stands at a width, which
// line it takes, how tall the row is, and the mirror image right to left.

#include "ui/views/FilterBar.h"
#include "ui/views/FlowRow.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/ViewFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>

#include <map>

using namespace mirelto;

namespace {

// A control that prefers a width but can be narrowed.
class Sized : public QWidget {
public:
    // The width is only a hint and no minimum is set, so the row may give less: the control of 500
    // gets 200 in a row of that width. The height is capped at 20.
    Sized(int width, QWidget* parent) : QWidget(parent), width_(width) { setMaximumHeight(20); }
    QSize sizeHint() const override { return {width_, 20}; }

private:
    int width_;
};

struct Control {
    char name;
    int width; // 0: the filling one
};

struct Case {
    const char* what;
    std::vector<Control> controls;
    bool stretch; // empty room after the first control instead of a filling one
    int width;
    // Each control's line and left edge, by name.
    std::map<char, std::pair<int, int>> where;
    // Stays last so that the left-to-right cases can leave it out.
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

} // namespace

TEST(FlowRow, ControlsKeepTheirWidthsAndGoOnOverLines)
{
    // Controls 20 high, 8 apart, lines 6 apart; the filling one takes at least 100.
    const std::vector<Case> cases = {
        {"one line: the filler takes the rest", {{'a', 50}, {'f', 0}, {'b', 40}}, false, 300,
         {{'a', {0, 0}}, {'f', {0, 58}}, {'b', {0, 260}}}},
        {"narrow: what follows the filler ends its own line", {{'a', 50}, {'f', 0}, {'b', 40}}, false, 180,
         {{'a', {0, 0}}, {'f', {0, 58}}, {'b', {1, 140}}}},
        {"narrower: the filler alone is at its least", {{'a', 50}, {'f', 0}, {'b', 40}}, false, 120,
         {{'a', {0, 0}}, {'f', {1, 0}}, {'b', {2, 80}}}},
        {"empty room pushes the rest to the end", {{'a', 60}, {'b', 50}, {'c', 50}}, true, 300,
         {{'a', {0, 0}}, {'b', {0, 192}}, {'c', {0, 250}}}},
        {"empty room, wrapped: each line ends at the end", {{'a', 60}, {'b', 50}, {'c', 50}}, true, 150,
         {{'a', {0, 0}}, {'b', {0, 100}}, {'c', {1, 100}}}},
        {"a control wider than the row gets the row", {{'a', 500}, {'b', 40}}, false, 200,
         {{'a', {0, 0}}, {'b', {1, 0}}}},
        {"right to left: the mirror image", {{'a', 50}, {'f', 0}, {'b', 40}}, false, 180,
         {{'a', {0, 130}}, {'f', {0, 0}}, {'b', {1, 0}}}, Qt::RightToLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget host;
        host.setLayoutDirection(c.direction);
        auto* row = new FlowRow(&host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setLineSpacing(6);
        std::map<char, QWidget*> shown;
        for (size_t i = 0; i < c.controls.size(); ++i) {
            const Control& control = c.controls[i];
            auto* w = new QWidget(&host);
            if (control.width == 0) {
                w->setMinimumSize(10, 20);
                w->setMaximumHeight(20);
                w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                // The least width of 100 comes from this call, not from the widget, whose own
                // minimum is 10. The wrapping in the cases depends on it.
                row->addFill(w, 100);
            } else {
                // The plain widget made above serves only as the filler, so it is removed from the
                // host before a control with a preferred width takes its place.
                delete w;
                w = new Sized(control.width, &host);
                row->addWidget(w);
            }
            // The empty room goes between the first control and the second, so it must be added in
            // this round.
            if (i == 0 && c.stretch)
                row->addStretch();
            shown[control.name] = w;
        }
        int lines = 0;
        // Lines count from 0, so the highest index plus one is their number.
        for (const auto& [name, at] : c.where)
            lines = std::max(lines, at.first + 1);
        // Three lines give 3 * 20 + 2 * 6 = 72.
        EXPECT_EQ(row->heightForWidth(c.width), lines * 20 + (lines - 1) * 6);
        // The host is never shown, so the row is laid out by hand at exactly the height it asked
        // for.
        row->setGeometry(QRect(0, 0, c.width, row->heightForWidth(c.width)));
        for (const auto& [name, at] : c.where) {
            SCOPED_TRACE(std::string(1, name));
            const QRect r = shown[name]->geometry();
            // A line starts 20 + 6 = 26 below the one before.
            EXPECT_EQ(r.y(), at.first * 26) << "line";
            EXPECT_EQ(r.x(), at.second) << "left edge";
            EXPECT_LE(r.right(), c.width - 1) << "inside the row";
        }
    }
}

TEST(FlowRow, AHiddenControlTakesNoRoomAndTheHintIsOneLine)
{
    QWidget host;
    auto* row = new FlowRow(&host);
    row->setContentsMargins(12, 10, 12, 10);
    auto* a = new QWidget(&host);
    a->setFixedSize(100, 30);
    auto* b = new QWidget(&host);
    b->setFixedSize(100, 30);
    auto* c = new QWidget(&host);
    c->setFixedSize(60, 24);
    row->addWidget(a);
    row->addWidget(b);
    row->addWidget(c);
    EXPECT_EQ(row->sizeHint(), QSize(12 + 100 + 8 + 100 + 8 + 60 + 12, 50));
    // The widest single control plus the side margins, 124, because the others can go on lines of
    // their own.
    EXPECT_EQ(row->minimumSize(), QSize(12 + 100 + 12, 50)) << "each control alone at its least";
    // The margins leave 200 - 24 = 176. The first two need 208 and so are split; the second and
    // third need 100 + 8 + 60 = 168 and share a line.
    EXPECT_EQ(row->lines(200), (std::vector<std::vector<int>> {{0}, {1, 2}}));
    EXPECT_EQ(row->heightForWidth(200), 10 + 30 + 6 + 30 + 10);
    // None of the three is on screen, as the host is never shown. The row must therefore tell a
    // control hidden on purpose from one merely not shown yet.
    b->hide();
    // The indices still count the hidden control, so the third one stays 2.
    EXPECT_EQ(row->lines(200), (std::vector<std::vector<int>> {{0, 2}}));
    EXPECT_EQ(row->heightForWidth(200), 50);
}

// A filter bar in a narrow pane puts its controls below the field rather
// than over it, and is as tall as its lines.
using FilterBarFlow = test::ViewTest;

TEST_F(FilterBarFlow, InANarrowPaneTheControlsGoBelowTheField)
{
    FilterBar bar(QStringLiteral("Filter messages"));
    auto* wide = new QWidget;
    wide->setFixedSize(200, 30);
    bar.addTrailing(wide);
    for (const int width : {600, 300}) {
        SCOPED_TRACE(width);
        bar.resize(width, bar.sizeHint().height());
        bar.show();
        QCoreApplication::processEvents();
        // The height the bar asks for depends on the width it has, so it is read again once the
        // first layout has run at the new width.
        bar.resize(width, bar.sizeHint().height());
        QCoreApplication::processEvents();
        const QRect field = bar.searchField()->geometry();
        EXPECT_FALSE(field.intersects(wide->geometry()));
        EXPECT_GE(field.width(), bar.searchField()->leastWidth());
        QLineEdit* edit = bar.searchField()->lineEdit();
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->placeholderText())) << "the hint shows whole";
        EXPECT_EQ(wide->y() > field.y(), width == 300);
        // Two lines of 30 with 6 between and margins of 10 make 86; one line makes 50.
        EXPECT_EQ(bar.height(), width == 300 ? 10 + 30 + 6 + 30 + 10 : 50);
    }
}
