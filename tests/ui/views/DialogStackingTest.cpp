/*
 * Opens each sheet in a table over a real top-level window and checks that it becomes the active
 * window, stays visible and is modal to its owner. The table pairs a name and an expected modality
 * with a maker, and the makers draw on one set of stores and services. DialogStacking is installed
 * in the fixture before a test makes its windows. One test runs the table twice per sheet, over an
 * active window and from within the window's own show event; the other opens a sheet from a page
 * inside the window. Activation arrives through the event loop, so the checks wait for it.
 */
#include "ui/views/DialogStacking.h"

#include "account/Account.h"
#include "share/views/ShareComposeSheet.h"
#include "share/views/SharesSheet.h"
#include "api/ApiStoreSupport.h"
#include "api/views/ApiCurlSheet.h"
#include "api/views/ApiEnvironmentsSheet.h"
#include "api/views/ApiRenameDialog.h"
#include "api/views/ApiRunSheet.h"
#include "db/DBWorkspace.h"
#include "db/views/DBConnectionSheet.h"
#include "ui/views/NameSheet.h"
#include "guide/GuideCenter.h"
#include "guide/views/TourSheet.h"
#include "network/views/BreakpointSheet.h"
#include "network/views/ComposeSheet.h"
#include "network/views/RuleEditorSheet.h"
#include "share/views/ShareImageSheet.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"
#include "ui/views/ViewFixture.h"
#include "service/Telemetry.h"
#include "updater/Updater.h"
#include "updater/views/UpdateSheets.h"
#include "utilities/views/ModelsSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace mirelto;

namespace {

// What the sheets are made over.
struct Models {
    // Comes first because the account, the updater and the guide are built from it. Members are
    // destroyed in reverse order, so it also outlives them.
    Defaults defaults;
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    // Refers into the object owned above, so it must stay declared after it.
    AppStore& store = *owned;
    Account account {defaults};
    std::unique_ptr<ApiClient> client = test::readyClient();
    DBWorkspace workspace;
    Updater updater {defaults, QStringLiteral("2.0.0")};
    GuideCenter guide {defaults, Telemetry::shared()};
};

// The modality is what the test expects to find; it is not passed to the maker or set on the
// sheet. The maker's second argument becomes the sheet's parent.
struct Sheet {
    const char* name;
    Qt::WindowModality modality;
    std::function<QDialog*(Models&, QWidget*)> make;
};

// Built on the first call and shared afterwards. It holds only functions, so no widget exists
// until a test calls a maker.
const std::vector<Sheet>& sheets()
{
    static const std::vector<Sheet> all = {
        {"UpdateSheet", Qt::WindowModal, [](Models& m, QWidget* w) { return new UpdateSheet(m.updater, w); }},
        {"WhatsNewSheet", Qt::WindowModal, [](Models& m, QWidget* w) { return new WhatsNewSheet(m.updater, w); }},
        {"ModelsSheet", Qt::WindowModal,
         [](Models& m, QWidget* w) { return new ModelsSheet(QStringLiteral("{\"a\": 1}"), m.defaults, w); }},
        {"NameSheet", Qt::WindowModal, [](Models&, QWidget* w) { return new NameSheet(QStringLiteral("Name"), w); }},
        {"DBConnectionSheet", Qt::WindowModal,
         [](Models& m, QWidget* w) { return new DBConnectionSheet(m.workspace, DBConnection(), w); }},
        {"ShareImageSheet", Qt::WindowModal,
         [](Models& m, QWidget* w) {
             NetEntry entry;
             entry.url = QStringLiteral("https://api.test/users");
             return new ShareImageSheet(m.store, entry, w);
         }},
        {"RuleEditorSheet", Qt::WindowModal,
         [](Models& m, QWidget* w) { return new RuleEditorSheet(m.store, NetRule(), true, m.guide, w); }},
        {"BreakpointSheet", Qt::WindowModal,
         [](Models& m, QWidget* w) { return new BreakpointSheet(m.store, BreakHit(), w); }},
        {"ComposeSheet", Qt::WindowModal,
         [](Models& m, QWidget* w) {
             return new ComposeSheet(m.store, ComposeDraft {QUuid::createUuid(), QUuid::createUuid(),
                                                            QStringLiteral("GET"),
                                                            QStringLiteral("https://api.test/"), {}, {}},
                                     w);
         }},
        {"SharesSheet", Qt::WindowModal, [](Models& m, QWidget* w) { return new SharesSheet(m.store, m.account, w); }},
        {"ShareComposeSheet", Qt::WindowModal,
         [](Models& m, QWidget* w) { return new ShareComposeSheet(ShareDraft {}, m.account, w); }},
        {"ApiEnvironmentsSheet", Qt::WindowModal,
         [](Models& m, QWidget* w) { return new ApiEnvironmentsSheet(*m.client, ApiShareAction(), w); }},
        {"ApiRenameDialog", Qt::WindowModal,
         [](Models&, QWidget* w) { return new ApiRenameDialog(true, QStringLiteral("C"), w); }},
        {"ApiCurlSheet", Qt::WindowModal, [](Models& m, QWidget* w) { return new ApiCurlSheet(*m.client, w); }},
        {"ApiRunSheet", Qt::WindowModal, [](Models& m, QWidget* w) { return new ApiRunSheet(*m.client, w); }},
        {"TourSheet", Qt::WindowModal,
         [](Models& m, QWidget* w) { return new TourSheet(m.guide, m.defaults, [](Tool) {}, [](const QString&) {}, w); }},
        {"QMessageBox", Qt::WindowModal,
         [](Models&, QWidget* w) {
             // A plain Qt dialog among the application's own, so the stacking is also checked for
             // a class that knows nothing of it.
             return new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Delete?"),
                                    QMessageBox::Yes | QMessageBox::No, w);
         }},
    };
    return all;
}

// The main window's part: it may open a sheet from its own show, as the
// launch sequence does at the first start after an update.
class Window : public QMainWindow {
public:
    // Runs once, inside the next show event, and is empty again by the time it is called.
    std::function<void()> onShow;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        // The member is emptied before the call, so a second show event, even one caused by the
        // function itself, does not open another sheet. The exchanged copy lives until the call
        // returns.
        if (onShow)
            std::exchange(onShow, nullptr)();
    }
};

class DialogStackingTest : public test::ViewTest {
protected:
    // The stacking is installed after the base fixture is ready and before a test creates its
    // first window.
    void SetUp() override
    {
        ViewTest::SetUp();
        DialogStacking::install();
    }

    // The sheet is above its window, modal to it and has the focus.
    static void expectOnTop(const Sheet& kind, QDialog* sheet, Window& window, const char* when)
    {
        // Names the sheet and the situation in each failure below, since one test goes through
        // many of them.
        SCOPED_TRACE(std::string(kind.name) + " " + when);
        // The window system decides when activation happens, hence the wait of up to 10 seconds. A
        // failed assertion leaves only this helper; the calling test goes on with its next step.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, 10000))
            << "the active window is "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        EXPECT_TRUE(sheet->isVisible());
        // The handle is null until the dialog has a native window, so this must hold before the
        // next line uses it.
        ASSERT_NE(sheet->windowHandle(), nullptr);
        // The transient parent is what tells the window system which window the sheet belongs
        // above.
        EXPECT_EQ(sheet->windowHandle()->transientParent(), window.windowHandle());
        EXPECT_EQ(sheet->windowModality(), kind.modality);
        EXPECT_TRUE(sheet->isModal());
        EXPECT_TRUE(window.isVisible());
    }
};

TEST_F(DialogStackingTest, EverySheetOpensAboveItsWindowWithTheFocus)
{
    // One set serves all sheets. It is declared outside the loop because the sheets keep working
    // with it until they are deleted at the end of their block.
    Models models;
    for (const Sheet& kind : sheets()) {
        // Over a window that is up and active.
        {
            Window window;
            window.resize(900, 700);
            window.show();
            window.activateWindow();
            // Without this wait the sheet could open before its window is active, which is the
            // other case, tested further down.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 10000));
            // No central widget is set here, so the parent is the window itself. The QPointer
            // turns null if the sheet deletes itself, which makes the later delete harmless.
            QPointer<QDialog> sheet = kind.make(models, window.centralWidget() ? window.centralWidget() : &window);
            // open() shows the dialog window-modal and returns at once, so the test can go on to
            // check it; exec() would block here.
            sheet->open();
            expectOnTop(kind, sheet, window, "over a shown window");
            // A click on the blocked window gives it the focus under some
            // window managers; the sheet takes it back.
            window.activateWindow();
            expectOnTop(kind, sheet, window, "after its window was activated");
            // Deleted while its window still exists, so the next block starts with no sheet left
            // open.
            delete sheet.data();
        }
        // Opened while its window comes up: the window must not cover it.
        {
            Window window;
            window.resize(900, 700);
            QPointer<QDialog> sheet;
            // Captures by reference, so the window's show event fills the local pointer declared
            // above.
            window.onShow = [&] {
                sheet = kind.make(models, &window);
                sheet->open();
            };
            window.show();
            // show() delivers the show event before it returns, so the sheet must already exist
            // here. If it does not, the test stops before using a null pointer.
            ASSERT_TRUE(sheet);
            expectOnTop(kind, sheet, window, "opened from its window's show");
            delete sheet.data();
        }
    }
}

// A sheet of a window inside the window's own pages belongs to the window.
TEST_F(DialogStackingTest, ASheetOfAPageBelongsToThePagesWindow)
{
    Window window;
    auto* page = new QWidget;
    window.setCentralWidget(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 10000));
    // The parent is the page, not the window, so the owner has to be found by going up from the
    // page.
    auto* sheet = new NameSheet(QStringLiteral("Name"), page);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    EXPECT_EQ(DialogStacking::owner(sheet), &window);
    // The helper reads only the name and the modality, so the maker can stay empty.
    expectOnTop({"NameSheet", Qt::WindowModal, {}}, sheet, window, "of a page");
}

} // namespace
