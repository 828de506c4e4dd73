// The tables of the device data pages as they reach the screen: one
// selected row after clicks on several, and cells that hold their texts.

#include "localisation/L10n.h"
#include "panels/CacheModel.h"
#include "panels/StorageModel.h"
#include "panels/views/CacheView.h"
#include "panels/views/StorageView.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

using namespace mirelto;
using mirelto::test::msg;

namespace {

void fill(AppStore& store)
{
    const QUuid conn = QUuid::createUuid();
    store.hello(conn, msg(R"j({"app":"Shop","platform":"ios","device":"iPhone 15"})j"), false);
    store.handle(conn, msg(R"j({"t":"storage","name":"AsyncStorage","items":{"a.key":"one","b.key":"two","c.key":"three","d.key":"four"}})j"), false);
    // Sizes of three digits and more, and dates late in the day.
    store.handle(conn, msg(R"j({"t":"cache","total":4,"ts":1700000000000,
        "roots":[{"id":"img","name":"Images","path":"/data/cache/img","size":5000,"count":4}],
        "files":[{"root":"img","path":"a.png","size":900,"kind":"image","owner":"fresco","mtime":1798412399000},
                 {"root":"img","path":"b.png","size":300,"kind":"image","owner":"fresco","mtime":1790000000000},
                 {"root":"img","path":"c.png","size":100,"kind":"image","owner":"fresco","mtime":1780000000000},
                 {"root":"img","path":"d.png","size":999900000,"kind":"image","owner":"fresco","mtime":1770000000000}]})j"),
                 false);
}

struct Table {
    const char* name;
    std::function<std::unique_ptr<QWidget>(AppStore&)> make;
    std::function<QTableView*(QWidget*)> table;
    // The page choosing a row itself (a reveal, a key, a delete), by the
    // row's id in the model.
    std::function<void(QWidget*, int row)> choose;
};

const Table tables[] = {
    {"cache", [](AppStore& s) { return std::make_unique<CacheView>(s); },
     [](QWidget* w) { return static_cast<CacheView*>(w)->table(); },
     [](QWidget* w, int row) {
         auto* page = static_cast<CacheView*>(w);
         page->model()->select(page->model()->index(row, 0).data(CacheModel::IdRole).toString());
     }},
    {"storage", [](AppStore& s) { return std::make_unique<StorageView>(s); },
     [](QWidget* w) { return static_cast<StorageView*>(w)->table(); },
     [](QWidget* w, int row) {
         auto* page = static_cast<StorageView*>(w);
         page->model()->select(page->model()->index(row, 0).data().toString());
     }},
};

// The picture the window put on the screen, repaints and all: a fresh
// grab would paint every row anew and hide what the screen kept.
QImage onScreen(QWidget* window)
{
    QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).toImage();
}

} // namespace

TEST(PanelTables, OneRowShowsSelectedAfterClicksAndThePagesOwnChoice)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        std::unique_ptr<AppStore> owned = composeStore(test::freePort());
        AppStore& store = *owned;
        fill(store);
        std::unique_ptr<QWidget> page = t.make(store);
        page->resize(1100, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QTableView* table = t.table(page.get());
        ASSERT_GE(table->model()->rowCount(), 4);
        const int last = table->model()->columnCount() - 1;
        // In the last column, left of any text's end.
        const auto spot = [&](int row) {
            const QRect cell = table->visualRect(table->model()->index(row, last));
            return table->viewport()->mapTo(page.get(), QPoint(cell.right() - 3, cell.center().y()));
        };
        const QImage before = onScreen(page.get());
        const QRgb plain = before.pixel(spot(2));
        // Clicks on two rows, then the page's own choice of a third.
        for (int row : {0, 1}) {
            const QRect first = table->visualRect(table->model()->index(row, 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
            QTest::qWait(20);
        }
        t.choose(page.get(), 3);
        QTest::qWait(20);
        const QImage after = onScreen(page.get());
        EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
        EXPECT_TRUE(table->selectionModel()->isRowSelected(3, {}));
        for (int row : {0, 1})
            EXPECT_EQ(after.pixel(spot(row)), plain) << "row " << row << " still shows a highlight";
        EXPECT_NE(after.pixel(spot(3)), plain) << "the chosen row shows no highlight";
    }
}

TEST(PanelTables, TheCacheTableGivesItsNumbersAndDatesRoom)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    fill(store);
    CacheView view(store);
    view.resize(1044, 860);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTableView* table = view.table();
    const QFontMetrics fm(Theme::monoFont(12));
    ASSERT_EQ(table->model()->rowCount(), 4);
    for (int column : {int(CacheModel::sizeColumn), int(CacheModel::modifiedColumn)}) {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QString text = table->model()->index(row, column).data().toString();
            // The cell's text keeps 12 points of margin.
            EXPECT_LE(fm.horizontalAdvance(text) + 12, table->columnWidth(column))
                << text.toStdString() << " in column " << column;
        }
    }
    // Day, short month name, hour and minute.
    const QDateTime late(QDate(2026, 12, 27), QTime(20, 14));
    EXPECT_EQ(CacheModel::modifiedText(late, QLocale(QLocale::English, QLocale::UnitedStates)), u"Dec 27, 8:14 PM");
}
