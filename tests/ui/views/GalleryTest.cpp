/*
 * Builds a window backdrop filled with the interface's components and uses it, next to the
 * appearance settings page, for two tests. The first walks all child widgets and asks that the
 * controls among them have an accessible name and can be reached with the Tab key. The second sets
 * a theme, builds both again, shows them, checks a few properties of the pictures and keeps the
 * renders. The theme is set before the widgets are built, so they are created with that theme's
 * colours.
 */
#include "ViewFixture.h"

#include "ui/views/AppIconView.h"
#include "ui/views/AppearanceSettingsView.h"
#include "ui/views/Box.h"
#include "ui/views/Card.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CopyButton.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassBackdrop.h"
#include "ui/views/GlassCard.h"
#include "ui/views/GlassControl.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/InfoTip.h"
#include "ui/views/InsetBox.h"
#include "ui/views/Keycap.h"
#include "ui/views/MiniTag.h"
#include "ui/views/PaneHeader.h"
#include "ui/views/Pill.h"
#include "ui/views/Row.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/SelectionPlate.h"
#include "ui/views/StatusDot.h"
#include "ui/views/StyledButton.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace mirelto::test {

namespace {

// Puts the items in one row. Adding them to the layout makes the new widget their parent, whatever
// parent they were created with, so they live and die with the row.
QWidget* hbox(QWidget* parent, std::initializer_list<QWidget*> items, int spacing = 8)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (QWidget* i : items)
        h->addWidget(i);
    // Takes the spare width, so the items keep to the leading side instead of being spread out.
    h->addStretch(1);
    return w;
}

// Every component of the kit on one window backdrop.
std::unique_ptr<QWidget> gallery()
{
    // The only owning pointer here. The card and the widgets laid out in it become its
    // descendants, so they are destroyed together with it.
    auto root = std::make_unique<GlassBackdrop>(GlassMaterial::underWindowBackground, true);
    auto* outer = new QVBoxLayout(root.get());
    outer->setContentsMargins(24, 24, 24, 24);
    auto* card = new GlassCard(14, true, root.get());
    outer->addWidget(card);
    auto* v = new QVBoxLayout(card);
    // No margin at the sides, so the header, the filter bar and the divider reach the card's
    // edges. The body below brings its own side margins of 14.
    v->setContentsMargins(0, 0, 0, 14);
    v->setSpacing(10);

    auto* header = new PaneHeader(QStringLiteral("Requests"), card);
    header->addTrailing(new MiniTag(QStringLiteral("live"), Theme::green(), header));
    header->addTrailing(new StatusDot(Theme::green(), header));
    v->addWidget(header);
    auto* bar = new FilterBar(QStringLiteral("Filter requests"), card);
    bar->setQuery(QStringLiteral("api/v1"));
    auto* more = new GlassIconMenu(QStringLiteral("ellipsis"), 30, 10, std::nullopt, new QMenu, bar);
    // An icon gives a screen reader no text, so the name is set by hand. The keyboard test fails
    // for a control whose name is empty.
    more->setAccessibleName(QStringLiteral("More"));
    bar->addTrailing(more);
    auto* pause = new StyledButton(QString(), QStringLiteral("pause.fill"), GlassIconButtonStyle{30, true}, bar);
    pause->setAccessibleName(QStringLiteral("Pause"));
    bar->addTrailing(pause);
    v->addWidget(bar);
    v->addWidget(new GlassDivider(card));

    auto* body = new QWidget(card);
    auto* b = new QVBoxLayout(body);
    b->setContentsMargins(14, 0, 14, 0);
    b->setSpacing(12);
    v->addWidget(body);
    b->addWidget(new GlassTabs({QStringLiteral("Headers"), QStringLiteral("Body"), QStringLiteral("Timing")}, 1, body));
    b->addWidget(hbox(body, {new SegmentedPills({{0, QStringLiteral("All")}, {1, QStringLiteral("XHR")},
                                                 {2, QStringLiteral("Images")}},
                                                1, body),
                             new Keycap(QStringLiteral("⌘"), body), new Keycap(QStringLiteral("K"), body),
                             new InfoTip(QStringLiteral("Press `⌘K` to search"), body),
                             new CopyButton(QStringLiteral("x"), body)}));
    b->addWidget(hbox(body, {new StyledButton(QStringLiteral("Repeat"), QStringLiteral("arrow.clockwise"),
                                              GlassButtonStyle{28}, body),
                             new StyledButton(QStringLiteral("Send"), QStringLiteral("paperplane.fill"),
                                              AccentGlassButtonStyle{28}, body),
                             new StyledButton(QStringLiteral("Save"), QString(), PrimaryButtonStyle{}, body),
                             new StyledButton(QStringLiteral("Cancel"), QString(), OutlineButtonStyle{}, body),
                             new StyledButton(QStringLiteral("Delete"), QString(), OutlineButtonStyle{Theme::red()}, body),
                             [body] {
                                 // Made in a lambda that is called on the spot: the list takes
                                 // only expressions, and this button needs a second statement to
                                 // set its name.
                                 auto* add = new StyledButton(QString(), QStringLiteral("plus"),
                                                              GlassIconButtonStyle{28, false}, body);
                                 add->setAccessibleName(QStringLiteral("Add"));
                                 return add;
                             }()}));
    b->addWidget(hbox(body, {new Pill(QStringLiteral("GET"), Theme::method(QStringLiteral("GET")), 48, body),
                             new Pill(QStringLiteral("POST"), Theme::method(QStringLiteral("POST")), 48, body),
                             new Pill(QStringLiteral("DELETE"), Theme::method(QStringLiteral("DELETE")), 48, body),
                             new Pill(QStringLiteral("204"), Theme::status(204, false), std::nullopt, body),
                             new MiniTag(QStringLiteral("mock"), Theme::rule(QStringLiteral("mock")), body),
                             new SectionLabel(QStringLiteral("Section label"), body)}));
    b->addWidget(hbox(body, {new GlassField(QStringLiteral("Name"), false, false, body),
                             new GlassField(QStringLiteral("Token"), true, true, body)}));
    auto* editor = new CodeEditor(nullptr, body);
    editor->setText(QStringLiteral("{\n  \"id\": 42,\n  \"name\": \"Ada\"\n}"));
    // The same fixed height as the code box beside it, so the two line up and the length of their
    // text does not change the gallery's height.
    editor->setFixedHeight(90);
    auto* codeBox = new CodeBox(nullptr, QStringLiteral("query { … }"), body);
    codeBox->setFixedHeight(90);
    auto* pair = hbox(body, {editor, codeBox});
    b->addWidget(pair);

    auto* box = new Box(body);
    // The check box is created with neither text nor name, yet the keyboard test wants one, so it
    // has to receive its name while it is put into the row.
    box->addRow(new Row(QStringLiteral("Port"), QStringLiteral("Where apps connect"), new QCheckBox(box), box), true);
    box->addRow(new Row(QStringLiteral("Advertise"), QString(), new QCheckBox(box), box), true);
    auto* surfaces = new QWidget(body);
    auto* sh = new QHBoxLayout(surfaces);
    sh->setContentsMargins(0, 0, 0, 0);
    // The three columns share the width 2 : 1 : 1 through their stretch factors, as far as their
    // minimum widths allow.
    sh->addWidget(box, 2);
    auto* plates = new QWidget(surfaces);
    auto* pv = new QVBoxLayout(plates);
    pv->setContentsMargins(0, 0, 0, 0);
    // This plate and the next swap their two flags, so both states are drawn one above the other.
    auto* selected = new SelectionPlate(true, false, 6, plates);
    selected->setFixedHeight(24);
    auto* hover = new SelectionPlate(false, true, 6, plates);
    hover->setFixedHeight(24);
    pv->addWidget(selected);
    pv->addWidget(hover);
    auto* chip = new GlassControl(10, true, plates);
    chip->setFixedHeight(24);
    pv->addWidget(chip);
    sh->addWidget(plates, 1);
    auto* inset = new InsetBox(10, surfaces);
    auto* il = new QVBoxLayout(inset);
    il->addWidget(new AppIconView(48, true, inset), 0, Qt::AlignCenter);
    sh->addWidget(inset, 1);
    b->addWidget(surfaces);

    auto* cardRow = new Card(12, body);
    // Created without a parent and filled first; the card receives it whole through setContent.
    auto* cl = new QHBoxLayout;
    cl->addWidget(new EmptyState(QStringLiteral("tray"), QStringLiteral("No requests yet"),
                                 QStringLiteral("Connect an app to see its traffic."), std::nullopt, cardRow));
    cardRow->setContent(cl);
    b->addWidget(cardRow);
    // The render test expects exactly this size, so the two places must change together.
    root->resize(760, 980);
    return root;
}

} // namespace

using GalleryTest = ViewTest;

// Neither root is shown: names and focus policies can be read without a window on screen.
TEST_F(GalleryTest, EveryControlIsNamedAndReachableFromTheKeyboard)
{
    auto g = gallery();
    AppearanceSettingsView page(*settings);
    // The casts give both entries one type, which the list in a range-based loop needs.
    for (QWidget* root : {static_cast<QWidget*>(g.get()), static_cast<QWidget*>(&page)}) {
        // Finds children at all depths but not the root itself. Controls nested inside the
        // components, such as the line edit of a field, are therefore checked as well.
        for (QWidget* w : root->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w);
            // Scroll bars are sliders to Qt and would match the list above, but they belong to the
            // area they scroll and are not Tab stops of their own.
            if (!control || qobject_cast<QScrollBar*>(w))
                continue;
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
            // Tests the Tab bit alone. StrongFocus contains it and passes; ClickFocus does not and
            // fails.
            EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << w->metaObject()->className();
        }
    }
}

TEST_F(GalleryTest, EveryComponentRendersInADarkAndALightPalette)
{
    for (const char* theme : {"midnight", "daylight", "paper", "fjord"}) {
        settings->setTheme(QString::fromLatin1(theme));
        // Built anew for each theme and shown before the grab, so no picture depends on widgets
        // made under the theme before it.
        auto g = gallery();
        g->show();
        const QImage img = g->grab().toImage();
        // The image is in device pixels: at a ratio of 2 the size is 1520 by 1960.
        EXPECT_EQ(img.size(), QSize(760, 980) * img.devicePixelRatio());
        // This point lies in the margin of 24 around the card, so it shows the backdrop itself,
        // which has to be fully opaque.
        EXPECT_EQ(img.pixelColor(1, 1).alpha(), 255);
        keepRender(img, QStringLiteral("gallery-") + QString::fromLatin1(theme));

        AppearanceSettingsView page(*settings);
        page.resize(860, 2000);
        page.show();
        // Grabs the inner widget rather than the page, so the picture holds the whole content and
        // not just the part the page has in view.
        const QImage pageImg = page.widget()->grab().toImage();
        // Guards against a page that comes up empty or collapsed, which would still give a
        // picture.
        EXPECT_GT(page.widget()->sizeHint().height(), 900);
        keepRender(pageImg, QStringLiteral("appearance-") + QString::fromLatin1(theme));
    }
}

} // namespace mirelto::test
