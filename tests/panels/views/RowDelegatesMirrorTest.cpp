// Rows that delegates lay out themselves, painted right to left: the row's
// leading part moves to the right end, in the mirrored place of where it
// stands left to right.

#include "backend/RealtimeLogModel.h"
#include "backend/RealtimeRecords.h"
#include "backend/views/RealtimeRowDelegate.h"
#include "panels/AnalyticsModel.h"
#include "panels/ErrorsModel.h"
#include "panels/LogsModel.h"
#include "panels/views/AnalyticsRowDelegate.h"
#include "panels/views/ErrorRowDelegate.h"
#include "panels/views/LogRowDelegate.h"
#include "ui/Theme.h"
#include "../../ui/views/ViewFixture.h"

#include <QDateTime>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include <functional>

using namespace mirelto;

namespace {

class RowDelegatesMirrorTest : public test::ViewTest {};

struct Row {
    const char* name;
    std::function<QAbstractItemDelegate*(QListView*)> make;
    std::map<int, QVariant> data;
    // The colour only the row's leading part is painted in.
    std::function<QColor()> leading;
};

QImage paintRow(const Row& row, Qt::LayoutDirection direction, QSize size)
{
    QListView list;
    list.setLayoutDirection(direction);
    list.resize(size.width(), 200);
    QStandardItemModel model(1, 1);
    auto* item = new QStandardItem;
    for (const auto& [role, value] : row.data)
        item->setData(value, role);
    model.setItem(0, 0, item);
    list.setModel(&model);
    QAbstractItemDelegate* delegate = row.make(&list);
    list.setItemDelegate(delegate);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setLayoutDirection(direction);
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = QRect(QPoint(0, 0), size);
    option.direction = direction;
    option.state = QStyle::State_Enabled;
    delegate->paint(&p, option, model.index(0, 0));
    p.end();
    return image;
}

// The columns where a pixel has (nearly) the colour.
std::pair<int, int> span(const QImage& image, const QColor& color)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) < 90) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

TEST_F(RowDelegatesMirrorTest, RowsLaidOutByDelegatesMirrorRightToLeft)
{
    const QDateTime at(QDate(2026, 3, 1), QTime(12, 30, 5, 250));
    const std::vector<Row> rows = {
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
    };
    const QSize size(900, 44);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QColor color = row.leading();
        const QImage ltr = paintRow(row, Qt::LeftToRight, size);
        if (const QString dir = qEnvironmentVariable("MIRELTO_SCREENSHOTS"); !dir.isEmpty())
            ltr.save(dir + QStringLiteral("/row-ltr-%1.png").arg(QString::fromLatin1(row.name).replace(u' ', u'-')));
        const auto [a, b] = span(ltr, color);
        ASSERT_GE(a, 0) << "nothing painted in the leading part's colour";
        ASSERT_LT(b, size.width() / 2) << "the leading part starts the row left to right";
        const QImage rtl = paintRow(row, Qt::RightToLeft, size);
        if (const QString dir = qEnvironmentVariable("MIRELTO_SCREENSHOTS"); !dir.isEmpty())
            rtl.save(dir + QStringLiteral("/row-rtl-%1.png").arg(QString::fromLatin1(row.name).replace(u' ', u'-')));
        const auto [c, d] = span(rtl, color);
        ASSERT_GE(c, 0);
        EXPECT_GT(c, size.width() / 2) << "the leading part lies at the right";
        EXPECT_NEAR(c, size.width() - 1 - b, 3);
        EXPECT_NEAR(d, size.width() - 1 - a, 3);
    }
}
