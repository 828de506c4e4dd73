// Rows that delegates lay out themselves, painted right to left: the row's
// leading part moves to the right end, in the mirrored place of where it
// stands left to right.

#include "api/ApiHistoryEntry.h"
#include "api/views/ApiHistoryRow.h"
#include "api/views/ApiRequestRow.h"
#include "share/ShareLists.h"
#include "share/views/ShareRowDelegate.h"
#include "realtime/RealtimeLogModel.h"
#include "realtime/RealtimeRecords.h"
#include "app/SidebarModel.h"
#include "app/views/SidebarDelegate.h"
#include "realtime/views/RealtimeRowDelegate.h"
#include "api/StepStatus.h"
#include "e2e/TestCenter.h"
#include "e2e/TestListModel.h"
#include "e2e/views/TestListView.h"
#include "rules/NetRule.h"
#include "network/RequestTableModel.h"
#include "network/WsFramesModel.h"
#include "network/views/NetHeaderRow.h"
#include "panels/views/FindResults.h"
#include "network/views/NetRowDelegate.h"
#include "network/views/RuleRowDelegate.h"
#include "network/views/WsRowDelegates.h"
#include "panels/AnalyticsModel.h"
#include "panels/ErrorsModel.h"
#include "panels/LogsModel.h"
#include "panels/NavigationModel.h"
#include "panels/views/AnalyticsRowDelegate.h"
#include "panels/views/ErrorRowDelegate.h"
#include "panels/views/LogRowDelegate.h"
#include "panels/views/NavigationRows.h"
#include "panels/views/PanelLists.h"
#include "ui/Theme.h"
#include "../../ui/views/ViewFixture.h"

#include <QDateTime>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QUuid>

#include <functional>

using namespace mirelto;

namespace {

// Adds nothing to the view fixture and exists to group the three tests below under one name. The
// first compares painted pixels, the second compares rectangles, and the third checks a painted
// row against the header above it.
class RowDelegatesMirrorTest : public test::ViewTest {};

// A row painted by a function of the painter and the row's rectangle.
class PaintedRow : public QStyledItemDelegate {
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    // The parent owns the delegate, so a row made with the list as its parent goes away together
    // with that list.
    PaintedRow(Paint paint, QObject* parent) : QStyledItemDelegate(parent), paint_(std::move(paint)) {}
    // The index is ignored: what is painted comes wholly from the function, which must carry its
    // own content. The option's integer rectangle is widened to a QRectF on the way.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        paint_(*p, option.rect);
    }

private:
    Paint paint_;
};

// One case of the mirror test: how to get a delegate, what the single item holds, and which colour
// marks the part whose place is measured.
struct Row {
    const char* name;
    // The list is passed in to serve as parent for a delegate made on the spot. A case may instead
    // return a delegate that another view owns, since setItemDelegate does not take ownership and
    // the temporary list will not delete it.
    std::function<QAbstractItemDelegate*(QListView*)> make;
    // Item data by role. It stays empty where the delegate or the paint function has its content
    // from elsewhere, such as a request model.
    std::map<int, QVariant> data;
    // The colour only the row's leading part is painted in.
    std::function<QColor()> leading;
    // The part in that colour ends the row instead.
    bool trailing = false;
};

// Paints a single row into a picture without showing any window. The list exists to give the
// delegate a parent, a font, a palette and a direction; the delegate's paint is then called
// directly, so scrolling, selection and the list's own layout play no part in the result.
QImage paintRow(const Row& row, Qt::LayoutDirection direction, QSize size)
{
    QListView list;
    // The direction is set on the list, the painter and the option alike, so a delegate sees the
    // same one whichever of the three it asks.
    list.setLayoutDirection(direction);
    list.resize(size.width(), 200);
    QStandardItemModel model(1, 1);
    auto* item = new QStandardItem;
    for (const auto& [role, value] : row.data)
        item->setData(value, role);
    // The model takes ownership of the item here, which is why it is never deleted by hand.
    model.setItem(0, 0, item);
    list.setModel(&model);
    QAbstractItemDelegate* delegate = row.make(&list);
    list.setItemDelegate(delegate);
    // A new QImage has undefined pixels, so it has to be filled before the search for a colour
    // means anything. Its device pixel ratio is 1, which lets columns of the picture be compared
    // with layout coordinates directly.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setLayoutDirection(direction);
    QStyleOptionViewItem option;
    // This must come before the assignments below: initFrom fills in the rectangle, direction and
    // state from the list and would overwrite them. The list's rectangle is 200 high, while the
    // row gets exactly the size of the picture.
    option.initFrom(&list);
    option.rect = QRect(QPoint(0, 0), size);
    option.direction = direction;
    // Enabled and nothing else, so the row is painted without the selected, hovered or focused
    // state, whose backgrounds could disturb the colour search.
    option.state = QStyle::State_Enabled;
    delegate->paint(&p, option, model.index(0, 0));
    // Painting has to be finished before the picture is handed back, because the painter would
    // otherwise still be active on it at the return.
    p.end();
    return image;
}

// The columns where a pixel has (nearly) the colour, between `from` and `to`.
std::pair<int, int> span(const QImage& image, const QColor& color, int from = 0, int to = -1)
{
    // The pair stays {-1, -1} when no column matches, so callers check the first value before they
    // trust the second.
    int first = -1;
    int last = -1;
    // The range includes `from` and leaves out `to`; a negative `to` means the picture's full
    // width. Both ends are clamped to the picture, so a cell edge that lies outside it does no
    // harm.
    for (int x = std::max(0, from); x < (to < 0 ? image.width() : std::min(to, image.width())); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up, which lets softened edges of text and
            // shapes count too. Against pure red (255, 0, 0), a pixel of (230, 30, 30) differs by
            // 25 + 30 + 30 = 85 and matches, while (230, 35, 30) reaches 90 and does not.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) < 90) {
                if (first < 0)
                    first = x;
                last = x;
                // One matching pixel is enough for a column, so the rest of it is skipped.
                break;
            }
        }
    }
    // Gaps between the two columns are not reported. A second patch of the same colour elsewhere
    // in the range stretches the span, so a caller needs a colour found in one place or a range
    // narrow enough to hold one patch.
    return {first, last};
}

// One captured request, the only row of a request table.
struct OneRequest {
    // Declared before the model, so that the model built over it is destroyed first.
    CappedList<NetEntry> list{4};
    std::unique_ptr<RequestTableModel> model;

    OneRequest(const QString& method, const QString& url, bool failed)
    {
        NetEntry e;
        e.id = QStringLiteral("phone:1");
        e.method = method;
        e.url = url;
        e.started = QDateTime(QDate(2026, 3, 1), QTime(12, 30, 5, 250));
        // A failed request has no status at all and carries an error text instead; a good one has
        // 200 and no error.
        e.status = failed ? std::optional<qint64>() : std::optional<qint64>(200);
        if (failed)
            e.error = QStringLiteral("timed out");
        e.durationMs = 2400;
        e.size = 2 * 1024 * 1024;
        e.done = true;
        list.append(e);
        // Made after the entry is appended, so the row is there from the start. The filter accepts
        // every id it is asked about and hides nothing.
        model = std::make_unique<RequestTableModel>(list, [](const QUuid&) { return true; });
    }
};

} // namespace

// Each case is painted in both directions and the columns of its marking colour are compared. The
// left to right picture is checked first, because a colour found in the wrong half there would
// make the comparison with the mirrored one meaningless.
TEST_F(RowDelegatesMirrorTest, RowsLaidOutByDelegatesMirrorRightToLeft)
{
    const QDateTime at(QDate(2026, 3, 1), QTime(12, 30, 5, 250));
    // The request, the find results and the test list are declared before the table of cases,
    // whose functions refer to them and in two cases return a delegate that one of them holds.
    // They have to live until the last case is painted.
    const OneRequest deletion(QStringLiteral("DELETE"), QStringLiteral("https://api.shop.example/v1/cart"), false);
    FindResults find;
    // No value beside the path: the value is drawn in a colour near the path's.
    find.setHits({{1, QStringLiteral("$.cart.items[0].sku"), QString()}});
    TestCenter center;
    TestListView tests(center);
    const std::vector<Row> rows = {
        {"end-to-end tests",
         [&](QListView*) { return tests.list()->itemDelegate(); },
         {{TestListModel::StatusRole, int(StepStatus::passed)},
          {Qt::DisplayRole, QStringLiteral("Checkout")},
          {TestListModel::StepLineRole, QStringLiteral("4 steps")},
          {TestListModel::DurationRole, QStringLiteral("2.40 s")}},
         [] { return Theme::green(); }},
        {"find results",
         [&](QListView*) { return find.list()->itemDelegate(); },
         {},
         [] { return Theme::secondaryText(); }},
        {"shares",
         [](QListView* v) { return new ShareRowDelegate(v); },
         {{ShareListModel::SymbolRole, QStringLiteral("link")},
          {Qt::DisplayRole, QStringLiteral("Checkout flow")},
          {ShareListModel::DetailRole, QStringLiteral("From anna@example.com")},
          {ShareListModel::OpenableRole, true}},
         [] { return Theme::accent(); }},
        {"network requests",
         [&](QListView* v) { return new NetRowDelegate(*deletion.model, v); },
         {},
         [] { return Theme::method(QStringLiteral("DELETE")); }},
        {"realtime log",
         [](QListView* v) { return new RealtimeRowDelegate(v); },
         {{RealtimeLogModel::DirectionRole, int(RealtimeDirection::incoming)},
          {RealtimeLogModel::TimeRole, at.toMSecsSinceEpoch()},
          {RealtimeLogModel::EventRole, QStringLiteral("message")},
          {RealtimeLogModel::SizeRole, 2048},
          {RealtimeLogModel::RowTextRole, QStringLiteral("{\"cart\":3}")}},
         [] { return Theme::green(); }},
        {"logs",
         [](QListView* v) { return new LogRowDelegate(v); },
         {{Qt::DisplayRole, QStringLiteral("GET /v1/checkout took 2.40 s")},
          {LogsModel::LevelRole, QStringLiteral("warn")},
          {LogsModel::SourceRole, QStringLiteral("app")},
          {LogsModel::DateRole, at},
          {LogsModel::SerialRole, 1}},
         [] { return LogRowDelegate::levelColor(QStringLiteral("warn")); }},
        {"errors",
         [](QListView* v) { return new ErrorRowDelegate(v); },
         {{ErrorsModel::KindRole, QStringLiteral("promise")},
          {ErrorsModel::NameRole, QStringLiteral("TypeError")},
          {ErrorsModel::MessageRole, QStringLiteral("cart is undefined")},
          {ErrorsModel::DateRole, at}},
         [] { return ErrorRowDelegate::kindColor(QStringLiteral("promise")); }},
        {"analytics",
         [](QListView* v) { return new AnalyticsRowDelegate(v); },
         {{AnalyticsModel::DateRole, at},
          {AnalyticsModel::ProviderRole, QStringLiteral("segment")},
          {AnalyticsModel::ProviderIndexRole, 0},
          {AnalyticsModel::KindRole, QStringLiteral("screen")},
          {AnalyticsModel::NameRole, QStringLiteral("checkout_started")},
          {AnalyticsModel::ParamsTextRole, QStringLiteral("items: 3")}},
         [] { return AnalyticsRowDelegate::providerColor(0); }},
        {"websocket frames",
         [](QListView* v) { return new WsFrameDelegate(v); },
         {{WsFramesModel::IdRole, QUuid::createUuid()},
          {WsFramesModel::OutgoingRole, true},
          {WsFramesModel::DateRole, at},
          {WsFramesModel::SizeRole, 2048.0},
          {WsFramesModel::PreviewRole, QStringLiteral("{\"cart\":3}")}},
         [] { return Theme::text(); }},
        {"sidebar",
         [](QListView* v) { return new SidebarDelegate(v); },
         {{SidebarModel::KindRole, int(SidebarItem::Kind::tool)},
          {Qt::DisplayRole, QStringLiteral("Network")},
          {SidebarModel::IconRole, QStringLiteral("network")},
          {SidebarModel::BadgeRole, 12},
          {SidebarModel::AlertRole, true}},
         [] { return Theme::red(); },
         true},
        {"navigation routes",
         [](QListView* v) { return new RouteRowDelegate(v); },
         {{Qt::DisplayRole, QStringLiteral("/checkout/cart")},
          {NavRoutesModel::DepthRole, 0},
          {NavRoutesModel::FocusedRole, true}},
         [] { return Theme::accent(); }},
        {"API collection request",
         [](QListView* v) {
             // This row's look is drawn by a static paint function and not by a delegate, so it is
             // wrapped to go through the same steps as the others. The history row below is
             // handled alike.
             return new PaintedRow(
                 [](QPainter& p, const QRectF& r) {
                     ApiRequestRow::Look look;
                     look.method = QStringLiteral("DELETE");
                     look.title = QStringLiteral("Delete account");
                     look.mark = ApiSidebarLogic::Mark::passed;
                     ApiRequestRow::paint(p, r, look);
                 },
                 v);
         },
         {},
         [] { return Theme::method(QStringLiteral("DELETE")); }},
        {"API history",
         [&](QListView* v) {
             return new PaintedRow(
                 [&](QPainter& p, const QRectF& r) {
                     ApiHistoryEntry e;
                     e.date = at;
                     e.request = ApiRequest::make(QStringLiteral("Delete account"), QStringLiteral("DELETE"),
                                                  QStringLiteral("https://api.shop.example/v1/me"));
                     e.status = 204;
                     e.ms = 120;
                     ApiHistoryRow::paint(p, r, e, false);
                 },
                 v);
         },
         {},
         [] { return Theme::method(QStringLiteral("DELETE")); }},
        {"panel table cells",
         [](QListView* v) { return new PanelLists::CellDelegate([](const QModelIndex&) { return Theme::red(); }, v); },
         {{Qt::DisplayRole, QStringLiteral("1.2 KB")}},
         [] { return Theme::red(); }},
    };
    // The halves meet at column 450, which is the limit used in the checks below.
    const QSize size(900, 44);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QColor color = row.leading();
        const QImage ltr = paintRow(row, Qt::LeftToRight, size);
        // Pictures are written when the variable names a directory, and nothing is saved
        // otherwise. The spaces of the case name become hyphens, so "network requests" gives
        // row-ltr-network-requests.png. QImage::save does not create the directory.
        if (const QString dir = qEnvironmentVariable("MIRELTO_SCREENSHOTS"); !dir.isEmpty())
            ltr.save(dir + QStringLiteral("/row-ltr-%1.png").arg(QString::fromLatin1(row.name).replace(u' ', u'-')));
        const auto [a, b] = span(ltr, color);
        // Without this, a colour that was never painted would give b = -1 and pass the check for
        // the left half. A failed ASSERT leaves the whole test, so the cases after it are not run.
        ASSERT_GE(a, 0) << "nothing painted in the leading part's colour";
        // The whole span must lie in its half, not just its start: a trailing part is tested by
        // its first column, a leading part by its last.
        if (row.trailing)
            ASSERT_GT(a, size.width() / 2) << "the part ends the row left to right";
        else
            ASSERT_LT(b, size.width() / 2) << "the leading part starts the row left to right";
        const QImage rtl = paintRow(row, Qt::RightToLeft, size);
        if (const QString dir = qEnvironmentVariable("MIRELTO_SCREENSHOTS"); !dir.isEmpty())
            rtl.save(dir + QStringLiteral("/row-rtl-%1.png").arg(QString::fromLatin1(row.name).replace(u' ', u'-')));
        const auto [c, d] = span(rtl, color);
        ASSERT_GE(c, 0);
        if (row.trailing)
            EXPECT_LT(d, size.width() / 2) << "the part lies at the left";
        else
            EXPECT_GT(c, size.width() / 2) << "the leading part lies at the right";
        // Column x lands on 899 - x, so the edges swap: the old last column gives the new first
        // one. A part at columns 12 to 60 should reappear at 839 to 887, and a difference of up to
        // 3 columns is accepted on either edge.
        EXPECT_NEAR(c, size.width() - 1 - b, 3);
        EXPECT_NEAR(d, size.width() - 1 - a, 3);
    }
}

// The parts are compared as rectangles, with no painting, so the match can be exact instead of
// within a few pixels.
TEST_F(RowDelegatesMirrorTest, RuleRowPartsMirrorRightToLeft)
{
    NetRule rule;
    rule.name = QStringLiteral("Checkout");
    rule.url = QStringLiteral("/v1/checkout");
    // The item starts at x = 0, and the mirror formula below relies on that; with another left
    // edge it would need the offset added.
    const QRectF item(0, 0, 900, RuleRowDelegate::rowHeight);
    const RuleRowDelegate::Parts ltr = RuleRowDelegate::parts(item, rule, Qt::LeftToRight);
    const RuleRowDelegate::Parts rtl = RuleRowDelegate::parts(item, rule, Qt::RightToLeft);
    // Pointers to members let one loop check the same part in both layouts, with the name kept for
    // the failure message.
    const std::pair<const char*, QRectF RuleRowDelegate::Parts::*> parts[] = {
        {"toggle", &RuleRowDelegate::Parts::toggle}, {"badge", &RuleRowDelegate::Parts::badge},
        {"method", &RuleRowDelegate::Parts::method}, {"title", &RuleRowDelegate::Parts::title},
        {"summary", &RuleRowDelegate::Parts::summary}, {"edit", &RuleRowDelegate::Parts::edit},
        {"handle", &RuleRowDelegate::Parts::handle},
    };
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        // These are QRectF edges and not pixel columns, so no 1 is subtracted. A part from 10 to
        // 40 in a row 900 wide must start at 900 - 40 = 860.
        EXPECT_DOUBLE_EQ((rtl.*part).left(), item.width() - (ltr.*part).right());
        // Mirroring moves a part sideways and nothing else, so its width and top must come out
        // unchanged.
        EXPECT_DOUBLE_EQ((rtl.*part).width(), (ltr.*part).width());
        EXPECT_DOUBLE_EQ((rtl.*part).top(), (ltr.*part).top());
    }
    EXPECT_GT(rtl.toggle.left(), rtl.edit.right()) << "the switch leads the row, at the right";
}

// The row and the header are laid out by separate classes, so this takes the header's cell
// rectangles as the measure and looks for the row's colours inside them. A failed request is used,
// with red as the colour looked for in both its time and its path.
TEST_F(RowDelegatesMirrorTest, RequestRowsStayInLineWithTheirHeaderRightToLeft)
{
    OneRequest failed(QStringLiteral("GET"), QStringLiteral("https://api.shop.example/v1/checkout"), true);
    ASSERT_EQ(failed.model->rowCount(), 1);
    const QSize size(900, 44);
    // The item data is empty because the request lives in the table model handed to the delegate;
    // the index passed to paint comes from paintRow's own one-row model.
    const Row row{"network request", [&](QListView* v) { return new NetRowDelegate(*failed.model, v); }, {},
                  [] { return Theme::red(); }};
    NetHeaderRow header(*failed.model);
    header.resize(size.width(), NetHeaderRow::kHeight);
    // The columns share the width that is left after the row's inset at both ends, while the
    // header itself is as wide as the picture. Cell edges and picture columns can then be compared
    // without a shift.
    header.setLayoutWidth(size.width() - 2 * NetRowDelegate::inset);
    header.setLayoutDirection(Qt::RightToLeft);
    const QRectF urlCell = header.cellRect(NetColumn::url);
    const QImage rtl = paintRow(row, Qt::RightToLeft, size);
    if (const QString dir = qEnvironmentVariable("MIRELTO_SCREENSHOTS"); !dir.isEmpty())
        rtl.save(dir + QStringLiteral("/row-rtl-network-failed.png"));
    // The time leads the row at the right, in the header's time column.
    const auto [t0, t1] = span(rtl, Theme::red(), int(header.cellRect(NetColumn::started).left()));
    // The search began at the time column's left edge because the path, further left, is red too
    // and would have stretched the span.
    ASSERT_GE(t0, 0);
    EXPECT_GT(t0, urlCell.right()) << "the time lies right of the URL";
    // Cell edges may be fractional while columns are whole numbers, hence the 1 of slack here and
    // for the method.
    EXPECT_LE(t1, header.cellRect(NetColumn::started).right() + 1);
    const auto [m0, m1] = span(rtl, Theme::method(QStringLiteral("GET")));
    ASSERT_GE(m0, 0);
    EXPECT_GE(m0, header.cellRect(NetColumn::method).left() - 1) << "the method keeps to its column";
    EXPECT_LE(m1, header.cellRect(NetColumn::method).right() + 1);
    // The host and then the path, left to right, at the cell's leading end.
    const auto [h0, h1] = span(rtl, Theme::secondaryText(), int(urlCell.left()), int(urlCell.right()) + 1);
    // The path is sought inside the URL cell alone, to keep the red time out. The 1 is added
    // because `to` is left out of the range: a right edge of 612.4 becomes 613, so column 612 is
    // still searched.
    const auto [p0, p1] = span(rtl, Theme::red(), int(urlCell.left()), int(urlCell.right()) + 1);
    ASSERT_GE(h0, 0) << "the host shows";
    ASSERT_GE(p0, 0) << "the path shows";
    // Only the columns change places. The address inside its cell is still read from left to
    // right, so the host must end before the path begins.
    EXPECT_LT(h1, p0) << "the host stays before the path";
    EXPECT_NEAR(p1, urlCell.right(), 4) << "the path ends at the cell's right end";
    // The header is checked against itself too, for every column. Its cells follow the direction
    // set at the time of the call, so the left to right rectangle is stored before the direction
    // is turned back.
    for (NetColumn c : NetColumns::allCases) {
        header.setLayoutDirection(Qt::LeftToRight);
        const QRectF ltrCell = header.cellRect(c);
        header.setLayoutDirection(Qt::RightToLeft);
        EXPECT_DOUBLE_EQ(header.cellRect(c).left(), size.width() - ltrCell.right()) << int(c);
    }
}
